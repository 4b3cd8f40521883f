#pragma once
// The transaction pattern of every server method: join the transaction
// open on the connection, or open one and own it. Only the owner ever
// commits or rolls back; a scope that joined leaves the decision to the
// outer code that opened the transaction.
//
//   TransactionScope scope(connection);
//   ... work ...
//   scope.Commit();   // success; without it the destructor rolls back
//
// An exception that leaves the scope before Commit() rolls back what the
// scope opened.

#include "core/db/connection.h"

namespace kvt::core::db {

class TransactionScope {
 public:
  // A read-write scope cannot join a read-only transaction: the first write
  // would fail anyway, so it fails here with a clear message.
  explicit TransactionScope(Connection& connection, TransactionMode mode = TransactionMode::ReadWrite);
  ~TransactionScope();
  TransactionScope(const TransactionScope&) = delete;
  TransactionScope& operator=(const TransactionScope&) = delete;

  // True when this scope opened the transaction.
  bool OwnsTransaction() const { return owns_; }
  // Success: commits when this scope owns the transaction.
  void Commit() { Finish(true); }
  // Failure: rolls back when this scope owns the transaction.
  void Rollback() { Finish(false); }
  // Commits on true, rolls back on false (owner only); later calls do nothing.
  void Finish(bool success);

 private:
  Connection& connection_;
  bool owns_ = false;
  bool finished_ = false;
};

}  // namespace kvt::core::db
