#pragma once
// One attachment to the database and the transaction open on it.
//
// A connection is used by one thread at a time (the pool hands it out
// through a lease). It holds at most one transaction: the transaction that
// server methods join ("the transaction open on the request's connection").
// Statements run without an open transaction commit by themselves.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db/connection_config.h"
#include "core/db/database_error.h"
#include "core/db/row_set.h"
#include "core/params/parametros.h"

namespace kvt::core::db {

namespace detail {
struct ConnectionState;
class ConnectionAccess;
}  // namespace detail

enum class TransactionMode : std::uint8_t { ReadWrite, ReadOnly };
// AutoCommitted: a statement that may write ran without an open transaction
// and committed by itself.
enum class TransactionEvent : std::uint8_t { Started, Committed, RolledBack, AutoCommitted };

class Connection {
 public:
  // Attaches at once; DatabaseError with the engine's message when it cannot.
  explicit Connection(const ConnectionConfig& config);
  // Rolls back a transaction still open and detaches; errors are swallowed.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const ConnectionConfig& config() const { return config_; }

  // ---- transactions ----
  bool InTransaction() const;
  TransactionMode transactionMode() const { return mode_; }
  // DatabaseError when one is already open.
  void StartTransaction(TransactionMode mode = TransactionMode::ReadWrite);
  // Both do nothing when no transaction is open. A failed commit rolls back
  // and raises the engine's error.
  void Commit();
  void Rollback();
  // Told of every start, commit and rollback (the server logs them), and
  // of every statement that committed by itself.
  void SetTransactionObserver(std::function<void(TransactionEvent)> observer) { observer_ = std::move(observer); }

  // ---- statements (":NAME" placeholders, bound from params) ----
  RowSet Query(std::string_view sql, const Parametros* params = nullptr);
  void Query(std::string_view sql, const Parametros* params, RowSet& into);
  // The fields the query returns, with no rows, without running it: a
  // parameterised text already prepared on this connection costs no call to
  // the engine.
  RowSet Describe(std::string_view sql, const Parametros* params = nullptr);
  // True when the engine reads the text as a plain select (prepared, not
  // run; kept prepared for the run that follows).
  bool IsPlainSelect(std::string_view sql, const Parametros* params = nullptr);
  // The rows of a text the engine reads as a plain select, read by the very
  // statement that was checked (one preparation, one look-up); false, and
  // nothing run, for any other statement.
  bool QueryPlainSelect(std::string_view sql, const Parametros* params, RowSet& into);
  // Answers the number of rows changed.
  std::uint64_t Execute(std::string_view sql, const Parametros* params = nullptr);

  // Field 0 of the first row; NULL or no row gives 0, 0.0, "" or false.
  std::int64_t ScalarInteger(std::string_view sql, const Parametros* params = nullptr);
  double ScalarReal(std::string_view sql, const Parametros* params = nullptr);
  std::string ScalarText(std::string_view sql, const Parametros* params = nullptr);
  // True when the value is the text "T" or "1", a true flag or a number other than zero.
  bool ScalarBoolean(std::string_view sql, const Parametros* params = nullptr);

  // ---- health ----
  // Set once an error showed that the attachment is gone.
  bool IsBroken() const { return broken_; }
  // Asks the engine whether the attachment is alive; marks it broken if not.
  bool Ping();

  // ---- cancelling, from any thread ----
  // Cancels the statement running now (the engine's cancel of the
  // attachment) and makes every later one fail at once, until Retomar(): a
  // request whose time ran out, whose client left or whose server stops
  // has nothing more to do on the database. A commit then rolls back. The
  // error is a DatabaseError that is Cancelada() with `motivo` (and the
  // limit that ran out, for the time limit).
  void Cancelar(MotivoCancelamento motivo, int segundosLimite = 0);
  // The same, only while the statement that began at `inicio` still runs:
  // false when it has ended (the next one is left alone).
  bool CancelarInstrucao(std::chrono::steady_clock::time_point inicio, MotivoCancelamento motivo,
                         int segundosLimite = 0);
  // A cancelled connection's statement still running is cancelled again:
  // the engine may drop a cancel asked for just before the statement
  // entered it, so the one who cancels asks again until it ends.
  void RepetirCancelamento();
  // When the statement running now began; nothing between statements.
  std::optional<std::chrono::steady_clock::time_point> InstrucaoEmCursoDesde() const;
  // On the thread that uses the connection, between statements: later
  // statements run again (the connection goes to another request). True
  // when it had been cancelled.
  bool Retomar();
  // Raises the cancel's error when the connection was cancelled (until
  // Retomar()), without asking the engine anything.
  void ExigirNaoCancelada() const;

  // ---- rows the open transaction locked (trava_linha.h) ----
  // A lock lasts until the transaction ends: a check that needs a row this
  // transaction already locked asks the engine nothing more.
  bool LinhaTravada(std::string_view tabela, std::int64_t chave) const;
  void AnotarLinhaTravada(std::string_view tabela, std::int64_t chave);

 private:
  friend class detail::ConnectionAccess;

  template <typename Work>
  auto Run(Work&& work, bool escreve);
  void Notify(TransactionEvent event);
  void NoteFailure(const std::exception& error);
  DatabaseError ErroCancelamento() const;

  ConnectionConfig config_;
  TransactionMode mode_ = TransactionMode::ReadWrite;
  std::function<void(TransactionEvent)> observer_;
  bool broken_ = false;
  // Upper-case table and key, forgotten when the transaction ends.
  std::vector<std::pair<std::string, std::int64_t>> travadas_;
  // The attachment, the open transaction and the prepared statements: the
  // engine's side, which no other area sees.
  std::unique_ptr<detail::ConnectionState> state_;
};

}  // namespace kvt::core::db
