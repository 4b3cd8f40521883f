#pragma once
// Internal: one SQL text with named parameters, prepared, bound, run and
// freed on a given attachment and transaction.
//
// Parameterised statements stay prepared in the connection's cache: the
// generic writes and the named SQL run the same few texts over and over,
// and preparing costs far more than running them. Statements without
// parameters (schema scripts among them) are prepared for the one run.

#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/db/detail/firebird_api.h"
#include "core/db/row_set.h"
#include "core/params/parametros.h"

namespace kvt::core::db {

struct PreparedStatement {
  Firebird::IStatement* statement = nullptr;
  std::deque<std::string> names;
  bool cursor = false;
};

class StatementCache {
 public:
  static constexpr std::size_t kDefaultCapacity = 64;

  explicit StatementCache(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}
  ~StatementCache() { Clear(); }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The prepared statement of the text, prepared now when it is not cached.
  const PreparedStatement* Find(std::string_view sql);
  const PreparedStatement& Add(std::string sql, PreparedStatement prepared);
  // Frees every statement (before the schema changes, and at close).
  void Clear();
  std::size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string sql;
    PreparedStatement prepared;
  };
  std::size_t capacity_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

// Loads every row the statement returns into `out` (a statement that
// returns no cursor gives its output row, if any).
void RunQuery(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view sql,
              const Parametros* params, RowSet& out, StatementCache* cache = nullptr);

// Runs a statement and answers the number of rows it changed.
std::uint64_t RunExecute(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                         std::string_view sql, const Parametros* params, StatementCache* cache = nullptr);

}  // namespace kvt::core::db
