#include "core/db/connection.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "core/db/detail/attach_params.h"
#include "core/db/detail/connection_state.h"
#include "core/db/detail/firebird_api.h"
#include "core/db/mensagem_erro_banco.h"
#include "core/sql/lexico_sql.h"
#include "core/text/ascii.h"
#include "core/types/logico.h"

namespace kvt::core::db {
namespace {

// Read committed, seeing the last committed version of a row, as the
// client programs' data access did.
std::string TransactionParams(TransactionMode mode, int lockTimeoutSeconds) {
  return fb::ParameterBlock(Firebird::IXpbBuilder::TPB, [&](fb::Status& status, Firebird::IXpbBuilder& tpb) {
    tpb.insertTag(&status, mode == TransactionMode::ReadOnly ? isc_tpb_read : isc_tpb_write);
    tpb.insertTag(&status, isc_tpb_read_committed);
    tpb.insertTag(&status, isc_tpb_rec_version);
    if (lockTimeoutSeconds == 0) {
      tpb.insertTag(&status, isc_tpb_nowait);
    } else {
      tpb.insertTag(&status, isc_tpb_wait);
      if (lockTimeoutSeconds > 0) tpb.insertInt(&status, isc_tpb_lock_timeout, lockTimeoutSeconds);
    }
  });
}

// Rolls back and lets go of a transaction, swallowing errors: used on paths
// that already carry an error of their own.
void Abandon(Firebird::ITransaction* transaction) noexcept {
  if (!transaction) return;
  try {
    fb::Status status;
    transaction->rollback(&status);  // releases it on success
  } catch (...) {
    transaction->release();
  }
}

// The statement names a monitoring table (MON$...), in any case.
bool ReadsMonitoring(std::string_view sql) {
  for (const TokenSql& t : LerTokensSql(sql)) {
    if (t.ComecaCom("MON$")) return true;
  }
  return false;
}

// A query that only reads: a SELECT, or a WITH ... SELECT, read as the
// engine reads it (past comments of either form).
// Anything else run outside a transaction may have written when it commits.
bool PlainRead(std::string_view sql) {
  if (TrimView(sql).empty()) return true;
  const std::string palavra = PrimeiraPalavraSql(sql);
  return palavra == "SELECT" || palavra == "WITH";
}

Firebird::ITransaction* Begin(Firebird::IAttachment* attachment, TransactionMode mode, int lockTimeoutSeconds) {
  fb::Status status;
  const std::string tpb = TransactionParams(mode, lockTimeoutSeconds);
  return attachment->startTransaction(&status, static_cast<unsigned>(tpb.size()),
                                      reinterpret_cast<const unsigned char*>(tpb.data()));
}

// Drops a cancel the engine may still hold for the attachment: one asked
// for as the statement ended would otherwise fail the next call on it.
void EsquecerCancelamento(Firebird::IAttachment* attachment) noexcept {
  try {
    fb::Status status;
    attachment->cancelOperation(&status, fb_cancel_disable);
    attachment->cancelOperation(&status, fb_cancel_enable);
  } catch (...) {
    // An attachment that cannot take this is gone: its next call says so.
  }
}

// Marks a statement as running while it runs, so that another thread may
// cancel it; a statement of a cancelled request does not begin.
class MarcaInstrucao {
 public:
  explicit MarcaInstrucao(detail::ConnectionState& state) : state_(state) {
    detail::Cancelamento& c = state_.cancelamento;
    std::lock_guard lock(c.mutex);
    cancelada_ = c.cancelada;
    if (cancelada_) return;
    c.emCurso = true;
    c.inicio = std::chrono::steady_clock::now();
  }
  ~MarcaInstrucao() {
    if (cancelada_) return;
    detail::Cancelamento& c = state_.cancelamento;
    std::lock_guard lock(c.mutex);
    c.emCurso = false;
    if (std::exchange(c.pedidoAoMotor, false)) EsquecerCancelamento(state_.attachment);
  }
  MarcaInstrucao(const MarcaInstrucao&) = delete;
  MarcaInstrucao& operator=(const MarcaInstrucao&) = delete;

  bool Cancelada() const { return cancelada_; }

 private:
  detail::ConnectionState& state_;
  bool cancelada_ = false;
};

// Under the lock of `c`: the request is cancelled, and the statement running
// now, if any, is cancelled by the engine.
void CancelarSobTrava(detail::Cancelamento& c, Firebird::IAttachment* attachment, MotivoCancelamento motivo,
                      int segundosLimite) {
  if (!c.cancelada) {
    c.cancelada = true;
    c.motivo = motivo;
    c.segundosLimite = segundosLimite;
  }
  if (!c.emCurso) return;
  c.pedidoAoMotor = true;
  try {
    fb::Status status;
    attachment->cancelOperation(&status, fb_cancel_raise);
  } catch (const DatabaseError&) {
    // Nothing running in the engine any more: the statement ends by itself.
  }
}

}  // namespace

Connection::Connection(const ConnectionConfig& config)
    : config_(config), state_(std::make_unique<detail::ConnectionState>()) {
  fb::Status status;
  AttachParams params(config_, /*creating=*/false);
  state_->attachment =
      fb::Provider()->attachDatabase(&status, config_.database.c_str(), params.length(), params.data());
}

Connection::~Connection() {
  state_->statements.Clear();  // freed before the attachment goes
  if (state_->transaction) {
    if (state_->transaction == state_->keptRead) state_->keptRead = nullptr;
    Abandon(state_->transaction);
    state_->transaction = nullptr;
    Notify(TransactionEvent::RolledBack);
  }
  Abandon(std::exchange(state_->keptRead, nullptr));
  if (Firebird::IAttachment* attachment = state_->attachment) {
    try {
      fb::Status status;
      attachment->detach(&status);  // releases it on success
    } catch (...) {
      attachment->release();
    }
  }
}

bool Connection::InTransaction() const { return state_->transaction != nullptr; }

void Connection::Notify(TransactionEvent event) {
  // Started, committed or rolled back: no lock of the one before is held.
  if (event != TransactionEvent::AutoCommitted) travadas_.clear();
  if (observer_) observer_(event);
}

bool Connection::LinhaTravada(std::string_view tabela, std::int64_t chave) const {
  if (!InTransaction()) return false;
  const std::string nome = UpperAscii(tabela);
  for (const auto& [t, k] : travadas_) {
    if (k == chave && t == nome) return true;
  }
  return false;
}

void Connection::AnotarLinhaTravada(std::string_view tabela, std::int64_t chave) {
  if (InTransaction() && !LinhaTravada(tabela, chave)) travadas_.emplace_back(UpperAscii(tabela), chave);
}

void Connection::NoteFailure(const std::exception& error) {
  if (const auto* db = dynamic_cast<const DatabaseError*>(&error); db && db->ConnectionLost()) broken_ = true;
}

void Connection::StartTransaction(TransactionMode mode) {
  if (state_->transaction) throw DatabaseError("Já existe uma transação aberta nesta conexão.");
  try {
    if (mode == TransactionMode::ReadOnly) {
      if (!state_->keptRead) {
        state_->keptRead = Begin(state_->attachment, mode, config_.lockTimeoutSeconds);
        state_->keptReadSawMonitoring = false;
      }
      state_->transaction = state_->keptRead;
    } else {
      state_->transaction = Begin(state_->attachment, mode, config_.lockTimeoutSeconds);
    }
  } catch (const DatabaseError& e) {
    NoteFailure(e);
    throw;
  }
  mode_ = mode;
  Notify(TransactionEvent::Started);
}

void Connection::Commit() {
  if (!state_->transaction) return;
  {
    std::unique_lock lock(state_->cancelamento.mutex);
    if (state_->cancelamento.cancelada) {
      // Nothing of a cancelled request is kept.
      lock.unlock();
      Rollback();
      throw ErroCancelamento();
    }
  }
  if (state_->transaction == state_->keptRead) {
    // Nothing to make durable: the transaction stays open for the next read,
    // unless it holds a snapshot of the monitoring tables.
    state_->transaction = nullptr;
    if (std::exchange(state_->keptReadSawMonitoring, false)) Abandon(std::exchange(state_->keptRead, nullptr));
    Notify(TransactionEvent::Committed);
    return;
  }
  Firebird::ITransaction* t = state_->transaction;
  try {
    fb::Status status;
    t->commit(&status);  // releases it on success
  } catch (const DatabaseError& e) {
    state_->transaction = nullptr;
    NoteFailure(e);
    Abandon(t);
    Notify(TransactionEvent::RolledBack);
    throw;
  }
  state_->transaction = nullptr;
  Notify(TransactionEvent::Committed);
}

void Connection::Rollback() {
  if (!state_->transaction) return;
  // A read given up ends the kept transaction too: the next one starts afresh.
  if (state_->transaction == state_->keptRead) state_->keptRead = nullptr;
  Firebird::ITransaction* t = std::exchange(state_->transaction, nullptr);
  try {
    fb::Status status;
    t->rollback(&status);
  } catch (const DatabaseError& e) {
    NoteFailure(e);
    t->release();
    Notify(TransactionEvent::RolledBack);
    throw;
  }
  Notify(TransactionEvent::RolledBack);
}

template <typename Work>
auto Connection::Run(Work&& work, bool escreve) {
  try {
    const MarcaInstrucao marca(*state_);
    if (marca.Cancelada()) throw ErroCancelamento();
    if (state_->transaction) return work(state_->transaction);
    // No transaction open: the statement commits by itself.
    Firebird::ITransaction* own = Begin(state_->attachment, TransactionMode::ReadWrite, config_.lockTimeoutSeconds);
    try {
      auto result = work(own);
      fb::Status status;
      own->commit(&status);
      if (escreve) Notify(TransactionEvent::AutoCommitted);
      return result;
    } catch (...) {
      Abandon(own);
      throw;
    }
  } catch (DatabaseError& e) {
    // A failed read ends the kept transaction with the read's own end.
    if (state_->transaction == state_->keptRead) state_->keptRead = nullptr;
    if (e.Cancelada() && e.motivoCancelamento() == MotivoCancelamento::Nenhum) {
      const std::lock_guard lock(state_->cancelamento.mutex);
      e.DefinirCancelamento(state_->cancelamento.motivo, state_->cancelamento.segundosLimite);
    }
    NoteFailure(e);
    throw;
  }
}

void Connection::Query(std::string_view sql, const Parametros* params, RowSet& into) {
  if (state_->transaction && state_->transaction == state_->keptRead && ReadsMonitoring(sql)) {
    state_->keptReadSawMonitoring = true;
  }
  Run(
      [&](Firebird::ITransaction* t) {
        RunQuery(state_->attachment, t, sql, params, into, &state_->statements);
        return 0;
      },
      !PlainRead(sql));
}

RowSet Connection::Query(std::string_view sql, const Parametros* params) {
  RowSet rows;
  Query(sql, params, rows);
  return rows;
}

RowSet Connection::Describe(std::string_view sql, const Parametros* params) {
  RowSet rows;
  Run(
      [&](Firebird::ITransaction* t) {
        DescribeQuery(state_->attachment, t, sql, params, rows, &state_->statements);
        return 0;
      },
      false);
  return rows;
}

bool Connection::QueryPlainSelect(std::string_view sql, const Parametros* params, RowSet& into) {
  if (state_->transaction && state_->transaction == state_->keptRead && ReadsMonitoring(sql)) {
    state_->keptReadSawMonitoring = true;
  }
  return Run(
      [&](Firebird::ITransaction* t) {
        return RunPlainSelect(state_->attachment, t, sql, params, into, &state_->statements);
      },
      false);
}

bool Connection::IsPlainSelect(std::string_view sql, const Parametros* params) {
  return Run(
      [&](Firebird::ITransaction* t) {
        return db::IsPlainSelect(state_->attachment, t, sql, params, &state_->statements);
      },
      false);
}

std::uint64_t Connection::Execute(std::string_view sql, const Parametros* params) {
  return Run(
      [&](Firebird::ITransaction* t) { return RunExecute(state_->attachment, t, sql, params, &state_->statements); },
      true);
}

std::int64_t Connection::ScalarInteger(std::string_view sql, const Parametros* params) {
  const RowSet rows = Query(sql, params);
  return rows.IsEmpty() || rows.FieldCount() == 0 ? 0 : rows.AsInteger(0, 0);
}

double Connection::ScalarReal(std::string_view sql, const Parametros* params) {
  const RowSet rows = Query(sql, params);
  return rows.IsEmpty() || rows.FieldCount() == 0 ? 0.0 : rows.AsReal(0, 0);
}

std::string Connection::ScalarText(std::string_view sql, const Parametros* params) {
  const RowSet rows = Query(sql, params);
  return rows.IsEmpty() || rows.FieldCount() == 0 ? std::string() : rows.AsText(0, 0);
}

bool Connection::ScalarBoolean(std::string_view sql, const Parametros* params) {
  const RowSet rows = Query(sql, params);
  if (rows.IsEmpty() || rows.FieldCount() == 0 || rows.IsNull(0, 0)) return false;
  switch (rows.Field(0).type) {
    case DataType::Text:
    case DataType::Memo: {
      return LerLogico(rows.TextView(0, 0)).value_or(false);
    }
    default: return rows.AsReal(0, 0) != 0.0;
  }
}

bool Connection::Ping() {
  try {
    fb::Status status;
    state_->attachment->ping(&status);
    return true;
  } catch (const DatabaseError&) {
    broken_ = true;
    return false;
  }
}

DatabaseError Connection::ErroCancelamento() const {
  DatabaseError erro("", 0, 0, DatabaseError::Natureza::Cancelada);
  {
    const std::lock_guard lock(state_->cancelamento.mutex);
    erro.DefinirCancelamento(state_->cancelamento.motivo, state_->cancelamento.segundosLimite);
  }
  DatabaseError comTexto(MensagemParaCliente(erro).texto, 0, 0, DatabaseError::Natureza::Cancelada);
  comTexto.DefinirCancelamento(erro.motivoCancelamento(), erro.segundosLimite());
  return comTexto;
}

void Connection::Cancelar(MotivoCancelamento motivo, int segundosLimite) {
  detail::Cancelamento& c = state_->cancelamento;
  const std::lock_guard lock(c.mutex);
  CancelarSobTrava(c, state_->attachment, motivo, segundosLimite);
}

bool Connection::CancelarInstrucao(std::chrono::steady_clock::time_point inicio, MotivoCancelamento motivo,
                                   int segundosLimite) {
  detail::Cancelamento& c = state_->cancelamento;
  const std::lock_guard lock(c.mutex);
  if (!c.emCurso || c.inicio != inicio) return false;
  CancelarSobTrava(c, state_->attachment, motivo, segundosLimite);
  return true;
}

void Connection::RepetirCancelamento() {
  detail::Cancelamento& c = state_->cancelamento;
  const std::lock_guard lock(c.mutex);
  if (c.cancelada) CancelarSobTrava(c, state_->attachment, c.motivo, c.segundosLimite);
}

std::optional<std::chrono::steady_clock::time_point> Connection::InstrucaoEmCursoDesde() const {
  const detail::Cancelamento& c = state_->cancelamento;
  const std::lock_guard lock(c.mutex);
  if (!c.emCurso) return std::nullopt;
  return c.inicio;
}

void Connection::ExigirNaoCancelada() const {
  bool cancelada = false;
  {
    const std::lock_guard lock(state_->cancelamento.mutex);
    cancelada = state_->cancelamento.cancelada;
  }
  if (cancelada) throw ErroCancelamento();
}

bool Connection::Retomar() {
  detail::Cancelamento& c = state_->cancelamento;
  const std::lock_guard lock(c.mutex);
  c.motivo = MotivoCancelamento::Nenhum;
  c.segundosLimite = 0;
  return std::exchange(c.cancelada, false);
}

}  // namespace kvt::core::db
