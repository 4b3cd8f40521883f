/*
 * Runs one SQL text from preparation to release, either loading its rows into a row set or
 * counting the rows it changed. Both entry points prepare the statement, bind the parameters
 * through an InputMessage, and then let the statement's type choose between a cursor and a single
 * execute. The statement is freed last, after the cursor is closed or the affected count is read.
 * The caller supplies the attachment and transaction, and nothing here commits or rolls back.
 */
#include "core/db/statement.h"

#include "core/db/input_message.h"
#include "core/db/result_reader.h"

namespace kvt::core::db {
namespace {

struct Prepared {
  fb::Ref<Firebird::IStatement> statement;
  std::deque<std::string> names;
};

// A statement without parameters runs as written: a procedure body's
// ":VARIABLE" and text inside comments are the engine's business, not
// placeholders.
Prepared Prepare(fb::Status& status, Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                 std::string_view sql, const Parametros* params) {
  // The test is for a null pointer: an empty but non-null Parametros still has its placeholders
  // parsed.
  ParsedSql parsed = params ? ParseSqlPlaceholders(sql) : ParsedSql{std::string(sql), {}};
  Prepared p;
  p.statement.reset(attachment->prepare(&status, transaction, static_cast<unsigned>(parsed.sql.size()),
                                        parsed.sql.c_str(), SQL_DIALECT_V6,
                                        Firebird::IStatement::PREPARE_PREFETCH_METADATA));
  p.names = std::move(parsed.names);
  return p;
}

bool ReturnsCursor(fb::Status& status, Firebird::IStatement* statement) {
  const unsigned type = statement->getType(&status);
  return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
}

}  // namespace

void RunQuery(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view sql,
              const Parametros* params, RowSet& out) {
  fb::Status status;
  Prepared p = Prepare(status, attachment, transaction, sql, params);
  InputMessage input(status, attachment, transaction, p.statement.get(), p.names, params);
  fb::Ref<Firebird::IMessageMetadata> output(p.statement->getOutputMetadata(&status));
  RowSetFiller filler(status, attachment, transaction, output.get(), out);
  try {
    if (ReturnsCursor(status, p.statement.get())) {
      // The cursor is opened with the same output metadata the filler was built on, so each
      // fetched row has the layout it reads.
      fb::Ref<Firebird::IResultSet> cursor(
          p.statement->openCursor(&status, transaction, input.metadata(), input.buffer(), output.get(), 0));
      filler.ReadAll(cursor.get());
      cursor->close(&status);
      cursor.release();  // close released it
    } else {
      p.statement->execute(&status, transaction, input.metadata(), input.buffer(), output.get(), filler.buffer());
      // A statement with no output columns adds no row, so the result stays empty.
      if (out.FieldCount() > 0) filler.AppendBufferRow();
      out.First();
    }
  } catch (...) {
    // Only the rows go; the field definitions stay in `out`.
    out.ClearRows();  // never half a result
    throw;
  }
  p.statement->free(&status);
  p.statement.release();  // free released it
}

std::uint64_t RunExecute(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                         std::string_view sql, const Parametros* params) {
  fb::Status status;
  Prepared p = Prepare(status, attachment, transaction, sql, params);
  InputMessage input(status, attachment, transaction, p.statement.get(), p.names, params);
  // Stays 0 when the statement opens a cursor.
  std::uint64_t changed = 0;
  if (ReturnsCursor(status, p.statement.get())) {
    // A select run for its side effects: open and close it.
    fb::Ref<Firebird::IResultSet> cursor(
        p.statement->openCursor(&status, transaction, input.metadata(), input.buffer(), nullptr, 0));
    cursor->close(&status);
    cursor.release();
  } else {
    fb::Ref<Firebird::IMessageMetadata> output(p.statement->getOutputMetadata(&status));
    // Whole 64-bit words keep the buffer aligned: a 10-byte message gives (10 + 7) / 8 + 1 = 3
    // words, and an empty one still gets 1, so the pointer is never null.
    std::vector<std::uint64_t> outBuffer((output->getMessageLength(&status) + 7) / 8 + 1, 0);
    p.statement->execute(&status, transaction, input.metadata(), input.buffer(), output.get(),
                         reinterpret_cast<unsigned char*>(outBuffer.data()));
    // Must be read before free, which ends the statement.
    changed = p.statement->getAffectedRecords(&status);
  }
  p.statement->free(&status);
  p.statement.release();
  return changed;
}

}  // namespace kvt::core::db
