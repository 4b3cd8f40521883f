#pragma once
// Internal: the engine's side of a Connection, kept out of its public
// header so that no other area sees the Firebird API.

#include <chrono>
#include <mutex>

#include "core/db/connection.h"
#include "core/db/detail/firebird_api.h"
#include "core/db/detail/statement.h"

namespace kvt::core::db::detail {

// What a cancel from another thread needs to know of the connection: the
// statement running now and whether the request was cancelled. Held under
// `mutex` for a few instructions at each statement's start and end, so that
// the engine is never asked to cancel once the statement is over (its cancel
// would wait for the next call on the attachment, another request's maybe).
struct Cancelamento {
  mutable std::mutex mutex;
  bool emCurso = false;
  std::chrono::steady_clock::time_point inicio{};
  // Set by a cancel; later statements fail at once until Retomar().
  MotivoCancelamento motivo = MotivoCancelamento::Nenhum;
  bool cancelada = false;
  int segundosLimite = 0;
  // The engine was asked to cancel while this statement ran.
  bool pedidoAoMotor = false;
};

struct ConnectionState {
  Firebird::IAttachment* attachment = nullptr;
  Firebird::ITransaction* transaction = nullptr;  // the one open, if any
  // A read-only read-committed transaction kept open between reads: each
  // statement in it sees what was committed when it runs, the engine keeps
  // no old versions back for it, and a read saves the begin and commit
  // round trips. `transaction` points to it while a read uses it.
  Firebird::ITransaction* keptRead = nullptr;
  // The engine takes the monitoring tables' (MON$) snapshot when a
  // transaction first reads them and keeps it until that transaction ends:
  // after such a read the kept transaction ends with the read, or every
  // later read on the connection would see the server as it was then.
  bool keptReadSawMonitoring = false;
  // Parameterised statements stay prepared for the life of the connection.
  StatementCache statements;
  Cancelamento cancelamento;
};

// For this layer's own code that talks to the engine directly on a
// connection (the benchmark references, the confirming read of a decisive
// read).
class ConnectionAccess {
 public:
  static ConnectionState& Of(Connection& connection) { return *connection.state_; }
  static TransactionMode& Mode(Connection& connection) { return connection.mode_; }
};

}  // namespace kvt::core::db::detail
