#pragma once
// Internal: the engine's side of a Connection, kept out of its public
// header so that no other area sees the Firebird API.

#include "core/db/connection.h"
#include "core/db/detail/firebird_api.h"
#include "core/db/detail/statement.h"

namespace kvt::core::db::detail {

struct ConnectionState {
  Firebird::IAttachment* attachment = nullptr;
  Firebird::ITransaction* transaction = nullptr;  // the one open, if any
  // A read-only read-committed transaction kept open between reads: each
  // statement in it sees what was committed when it runs, the engine keeps
  // no old versions back for it, and a read saves the begin and commit
  // round trips. `transaction` points to it while a read uses it.
  Firebird::ITransaction* keptRead = nullptr;
  // Parameterised statements stay prepared for the life of the connection.
  StatementCache statements;
};

// For this layer's own code that talks to the engine directly on a
// connection (the benchmark references).
class ConnectionAccess {
 public:
  static ConnectionState& Of(Connection& connection) { return *connection.state_; }
};

}  // namespace kvt::core::db::detail
