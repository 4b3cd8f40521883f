/*
 * Turns SQL text into a bound, executed statement and carries its rows or affected count back to
 * the caller. The public functions hand their work to WithStatement as a lambda; it gets the
 * prepared statement through StatementUse, from the connection's cache or prepared for this run,
 * and may run the lambda a second time. Caches notice schema changes by comparing their own number
 * with the process-wide generation. The cache owns the statements it holds and frees them, while
 * StatementUse frees only the one it prepared outside it.
 */
#include "core/db/detail/statement.h"

#include "core/db/detail/input_message.h"
#include "core/db/detail/result_reader.h"

namespace kvt::core::db {
namespace {

// Null is accepted, so ~StatementUse can pass own_.statement even when the cache's statement was
// used. When free fails the interface reference is still held, so release drops it; noexcept lets
// destructors call this.
void Free(Firebird::IStatement* statement) noexcept {
  if (!statement) return;
  try {
    fb::Status status;
    statement->free(&status);  // releases it on success
  } catch (...) {
    statement->release();
  }
}

bool ChangesSchema(fb::Status& status, Firebird::IStatement* statement) {
  return statement->getType(&status) == isc_info_sql_stmt_ddl;
}

// A statement without parameters runs as written: a procedure body's
// ":VARIABLE" and text inside comments are the engine's business, not
// placeholders.
PreparedStatement Prepare(fb::Status& status, Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                          std::string_view sql, const Parametros* params) {
  // Null `params` and an empty set differ: null leaves the text untouched with no names, an empty
  // set still goes through the placeholder parser.
  ParsedSql parsed = params ? ParseSqlPlaceholders(sql) : ParsedSql{std::string(sql), {}};
  PreparedStatement p;
  try {
    p.statement =
        attachment->prepare(&status, transaction, static_cast<unsigned>(parsed.sql.size()), parsed.sql.c_str(),
                            SQL_DIALECT_V6, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  } catch (DatabaseError& e) {
    // A lost connection says nothing about the text, so that error goes up without the mark.
    if (!e.ConnectionLost()) e.MarcarNaPreparacao();
    throw;
  }
  p.names = std::move(parsed.names);
  // PreparedStatement holds a raw pointer and has no destructor, so a failure here has to free the
  // statement before the error leaves.
  try {
    const unsigned type = p.statement->getType(&status);
    p.cursor = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
    p.plainSelect = type == isc_info_sql_stmt_select;
  } catch (...) {
    Free(p.statement);
    throw;
  }
  return p;
}

// Either a statement of the cache or one owned for this run alone.
class StatementUse {
 public:
  StatementUse(fb::Status& status, Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
               std::string_view sql, const Parametros* params, StatementCache* cache) {
    // Both are needed for caching: a run with null `params` is prepared for itself even when the
    // connection has a cache.
    if (cache && params) {
      if (const PreparedStatement* found = cache->Find(sql)) {
        shared_ = found;
        kept_ = true;
        return;
      }
      PreparedStatement p = Prepare(status, attachment, transaction, sql, params);
      // The cache takes ownership here and own_ stays empty, so the destructor frees nothing.
      // kept_ stays false: a statement prepared a moment ago gains nothing from being prepared
      // again.
      shared_ = &cache->Add(std::string(sql), std::move(p));
      return;
    }
    own_ = Prepare(status, attachment, transaction, sql, params);
    // The schema cannot change under statements the connection keeps prepared.
    changesSchema_ = ChangesSchema(status, own_.statement);
    if (cache && changesSchema_) cache->Clear();
  }
  // After the change ran, the other connections drop what they kept.
  ~StatementUse() {
    Free(own_.statement);
    // Runs after the work, so a statement another connection prepared while the change was running
    // carries the older number and is dropped at its next Find. This connection's cache, emptied
    // before the run, also meets the new number there and adopts it.
    if (changesSchema_) ++SchemaGeneration();
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

  const PreparedStatement& get() const { return shared_ ? *shared_ : own_; }
  // Prepared before this use, kept by the cache.
  bool Kept() const { return kept_; }

 private:
  const PreparedStatement* shared_ = nullptr;
  bool kept_ = false;
  bool changesSchema_ = false;
  PreparedStatement own_;
};

// Runs `work` with the statement of the text; a kept statement that fails
// on a name the engine no longer knows is dropped and the text prepared and
// run again, once (a failed statement changed nothing: the engine undoes it).
template <typename Work>
auto WithStatement(fb::Status& status, Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                   std::string_view sql, const Parametros* params, StatementCache* cache, Work&& work) {
  {
    // The inner block ends this use before Remove frees the statement it points to. Going past the
    // block means Kept() was true, which needs a cache, so `cache` is not null below.
    StatementUse use(status, attachment, transaction, sql, params, cache);
    try {
      return work(use.get());
    } catch (const DatabaseError& e) {
      if (!use.Kept() || !e.NomeIndefinido()) throw;
    }
  }
  cache->Remove(sql);
  // Find now misses, so the text is prepared anew. An error from this second attempt goes to the
  // caller. Since `work` may run twice, it must start from scratch each time, as ReadRows does by
  // building a new filler.
  StatementUse fresh(status, attachment, transaction, sql, params, cache);
  return work(fresh.get());
}

}  // namespace

std::atomic<std::uint64_t>& SchemaGeneration() {
  // Built on first call, so a cache constructed during static initialization can already read it.
  static std::atomic<std::uint64_t> generation{0};
  return generation;
}

const PreparedStatement* StatementCache::Find(std::string_view sql) {
  // One differing number empties the whole cache, as it doesn't tell which tables changed. With
  // generation_ 3 and a current 5, the statements are freed, 5 is stored and the caller prepares
  // again.
  if (const std::uint64_t now = SchemaGeneration().load(); now != generation_) {
    Clear();
    generation_ = now;
    return nullptr;
  }
  const auto it = index_.find(sql);
  if (it == index_.end()) return nullptr;
  // Splicing moves the list node without copying it, so the iterators in index_ and the pointers
  // to the entry stay valid.
  entries_.splice(entries_.begin(), entries_, it->second);
  return &it->second->prepared;
}

const PreparedStatement& StatementCache::Add(std::string sql, PreparedStatement prepared) {
  // Evicts the least recently used entry: at capacity 256, the 257th text pushes out the back one.
  // The empty check matters for a capacity of 0, where back() would have no element; such a cache
  // holds one statement.
  if (entries_.size() >= capacity_ && !entries_.empty()) {
    Entry& oldest = entries_.back();
    index_.erase(oldest.sql);
    Free(oldest.prepared.statement);
    entries_.pop_back();
  }
  entries_.push_front(Entry{std::move(sql), std::move(prepared)});
  // The key is a view of the string inside the list node, not of the moved-from argument, so it
  // lives as long as its entry. An index entry must therefore be erased before its node.
  index_[entries_.front().sql] = entries_.begin();
  return entries_.front().prepared;
}

void StatementCache::Remove(std::string_view sql) {
  const auto it = index_.find(sql);
  if (it == index_.end()) return;
  // Copied out because erasing `it` from the index invalidates it.
  const auto entry = it->second;
  index_.erase(it);
  Free(entry->prepared.statement);
  entries_.erase(entry);
}

void StatementCache::Clear() {
  index_.clear();
  for (Entry& e : entries_) Free(e.prepared.statement);
  entries_.clear();
}

namespace {

// Loads every row the prepared statement returns into `out`.
void ReadRows(fb::Status& status, Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
              const PreparedStatement& p, const Parametros* params, RowSet& out) {
  InputMessage input(status, attachment, transaction, p.statement, p.names, params);
  fb::Ref<Firebird::IMessageMetadata> output(p.statement->getOutputMetadata(&status));
  // Building the filler defines the fields of `out` and clears it, so rows left by an earlier
  // attempt do not mix with these.
  RowSetFiller filler(status, attachment, transaction, output.get(), out);
  try {
    if (p.cursor) {
      fb::Ref<Firebird::IResultSet> cursor(
          p.statement->openCursor(&status, transaction, input.metadata(), input.buffer(), output.get(), 0));
      filler.ReadAll(cursor.get());
      cursor->close(&status);
      cursor.release();  // close released it
    } else {
      // Without a cursor the engine writes its single output row straight into the filler's
      // buffer; a statement with no output fields appends nothing.
      p.statement->execute(&status, transaction, input.metadata(), input.buffer(), output.get(), filler.buffer());
      if (out.FieldCount() > 0) filler.AppendBufferRow();
      out.First();
    }
  } catch (...) {
    out.ClearRows();  // never half a result
    throw;
  }
}

}  // namespace

void RunQuery(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view sql,
              const Parametros* params, RowSet& out, StatementCache* cache) {
  fb::Status status;
  WithStatement(status, attachment, transaction, sql, params, cache, [&](const PreparedStatement& p) {
    ReadRows(status, attachment, transaction, p, params, out);
    return 0;
  });
}

bool RunPlainSelect(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view sql,
                    const Parametros* params, RowSet& out, StatementCache* cache) {
  fb::Status status;
  return WithStatement(status, attachment, transaction, sql, params, cache, [&](const PreparedStatement& p) {
    // Decided from the prepared type, before parameters are bound or `out` is touched.
    if (!p.plainSelect) return false;
    ReadRows(status, attachment, transaction, p, params, out);
    return true;
  });
}

void DescribeQuery(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view sql,
                   const Parametros* params, RowSet& out, StatementCache* cache) {
  fb::Status status;
  WithStatement(status, attachment, transaction, sql, params, cache, [&](const PreparedStatement& p) {
    fb::Ref<Firebird::IMessageMetadata> output(p.statement->getOutputMetadata(&status));
    // Only the constructor's effect is wanted: it defines the fields, and no row is read.
    RowSetFiller filler(status, attachment, transaction, output.get(), out);
    out.First();
    return 0;
  });
}

bool IsPlainSelect(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view sql,
                   const Parametros* params, StatementCache* cache) {
  fb::Status status;
  return WithStatement(status, attachment, transaction, sql, params, cache,
                       [](const PreparedStatement& p) { return p.plainSelect; });
}

std::uint64_t RunExecute(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                         std::string_view sql, const Parametros* params, StatementCache* cache) {
  fb::Status status;
  return WithStatement(status, attachment, transaction, sql, params, cache,
                       [&](const PreparedStatement& p) -> std::uint64_t {
    InputMessage input(status, attachment, transaction, p.statement, p.names, params);
    if (p.cursor) {
      // A select run for its side effects: open and close it.
      fb::Ref<Firebird::IResultSet> cursor(
          p.statement->openCursor(&status, transaction, input.metadata(), input.buffer(), nullptr, 0));
      cursor->close(&status);
      cursor.release();
      return 0;
    }
    fb::Ref<Firebird::IMessageMetadata> output(p.statement->getOutputMetadata(&status));
    // Whole 8-byte words keep the buffer aligned: a 10-byte message gives (10 + 7) / 8 + 1 = 3
    // words. The extra word keeps the vector non-empty when the message has length 0.
    std::vector<std::uint64_t> outBuffer((output->getMessageLength(&status) + 7) / 8 + 1, 0);
    p.statement->execute(&status, transaction, input.metadata(), input.buffer(), output.get(),
                         reinterpret_cast<unsigned char*>(outBuffer.data()));
    return p.statement->getAffectedRecords(&status);
  });
}

}  // namespace kvt::core::db
