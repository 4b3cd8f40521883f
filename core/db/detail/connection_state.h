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
