#include "core/db/transaction_scope.h"

#include "core/db/database_error.h"

namespace kvt::core::db {

TransactionScope::TransactionScope(Connection& connection, TransactionMode mode) : connection_(connection) {
  if (connection_.InTransaction()) {
    if (mode == TransactionMode::ReadWrite && connection_.transactionMode() == TransactionMode::ReadOnly) {
      throw DatabaseError("Não é possível gravar dentro de uma transação somente de leitura.");
    }
    return;
  }
  connection_.StartTransaction(mode);
  owns_ = true;
}

TransactionScope::~TransactionScope() {
  if (!owns_ || finished_) return;
  try {
    connection_.Rollback();
  } catch (...) {
    // Nothing more can be done here; the connection reports itself broken
    // if the rollback failed because it is gone.
  }
}

void TransactionScope::Finish(bool success) {
  if (finished_) return;
  finished_ = true;
  if (!owns_) return;
  if (success) {
    connection_.Commit();
  } else {
    connection_.Rollback();
  }
}

}  // namespace kvt::core::db
