#pragma once
// Where a connection goes and as whom.

#include <string>

namespace kvt::core::db {

struct ConnectionConfig {
  // A plain file path opens the file with the embedded engine; "host:path"
  // or "host/port:path" reaches a Firebird server.
  std::string database;
  std::string user = "sysdba";
  // A deployment setting: there is no built-in password. The embedded
  // engine does not check it.
  std::string password;
  std::string role;
  // How long a statement waits for a row locked by another transaction:
  // below zero waits without limit, zero fails at once.
  int lockTimeoutSeconds = -1;

  bool IsServerDatabase() const;
};

}  // namespace kvt::core::db
