#pragma once
// The one exception type of the data-access layer. Errors of the engine
// carry its SQLCODE, the first GDS code of the status vector and the
// engine's own formatted message; errors found here before the engine is
// asked (a parameter that does not convert, an unknown field) carry the
// codes the engine uses for the same fault.

#include <stdexcept>
#include <string>

namespace kvt::core::db {

class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& message, int sqlCode = 0, long gdsCode = 0)
      : std::runtime_error(message), sqlCode_(sqlCode), gdsCode_(gdsCode) {}

  int sqlCode() const { return sqlCode_; }
  long gdsCode() const { return gdsCode_; }
  // The connection itself is gone (network failure, database shut down):
  // it must not go back to a pool.
  bool ConnectionLost() const;

 private:
  int sqlCode_;
  long gdsCode_;
};

}  // namespace kvt::core::db
