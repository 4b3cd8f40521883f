#pragma once
// Internal: one SQL text with named parameters, prepared, bound, run and
// freed on a given attachment and transaction.
//
// Parameterised statements stay prepared in the connection's cache: the
// generic writes and the named SQL run the same few texts over and over,
// and preparing costs far more than running them. Statements without
// parameters (schema scripts among them) are prepared for the one run.
//
// A kept statement is compiled against the tables as they were: after a
// schema change it may read a dropped column as NULL without a word. So
// every schema change this process makes, on any connection, starts a new
// schema generation, and a cache from an older one drops its statements
// before it serves one. A kept statement that fails on a name the engine no
// longer knows (a change made by another process) is prepared again, once.

#include <atomic>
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
  bool plainSelect = false;  // the engine's own word: a select, not "for update", not a procedure
};

// The schema generation of this process: bumped after each schema change.
std::atomic<std::uint64_t>& SchemaGeneration();

class StatementCache {
 public:
  static constexpr std::size_t kDefaultCapacity = 256;

  explicit StatementCache(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}
  ~StatementCache() { Clear(); }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The kept statement of the text, or nullptr (also when the schema changed
  // since it was kept).
  const PreparedStatement* Find(std::string_view sql);
  const PreparedStatement& Add(std::string sql, PreparedStatement prepared);
  // Frees the statement of the text, if cached.
  void Remove(std::string_view sql);
  // Frees every statement (before the schema changes, and at close).
  void Clear();
  std::size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string sql;
    PreparedStatement prepared;
  };
  std::size_t capacity_;
  std::uint64_t generation_ = SchemaGeneration().load();
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

// Loads every row the statement returns into `out` (a statement that
// returns no cursor gives its output row, if any).
void RunQuery(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view sql,
              const Parametros* params, RowSet& out, StatementCache* cache = nullptr);

// As RunQuery, when the engine prepares the text as a plain select (see
// IsPlainSelect): the statement that decided it reads the rows. False,
// nothing run, for any other statement.
bool RunPlainSelect(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view sql,
                    const Parametros* params, RowSet& out, StatementCache* cache = nullptr);

// Defines `out`'s fields as the statement would return them, with no rows,
// without running it (a kept statement costs no call to the engine).
void DescribeQuery(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view sql,
                   const Parametros* params, RowSet& out, StatementCache* cache = nullptr);

// True when the engine prepares the text as a plain select (a select for
// update, a procedure or block call, any other statement: false).
bool IsPlainSelect(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view sql,
                   const Parametros* params, StatementCache* cache = nullptr);

// Runs a statement and answers the number of rows it changed.
std::uint64_t RunExecute(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                         std::string_view sql, const Parametros* params, StatementCache* cache = nullptr);

}  // namespace kvt::core::db
