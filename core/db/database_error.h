#pragma once
// The one exception type of the data-access layer. Errors of the engine
// carry its SQLCODE, the first GDS code of the status vector and the
// engine's own formatted message; errors found here before the engine is
// asked (a parameter that does not convert, an unknown field) carry the
// codes the engine uses for the same fault.
//
// The kind of fault is read once, from the engine's codes, where the error
// is made: callers ask the predicates below instead of matching codes or
// message texts. sqlCode() and gdsCode() stay for the log.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kvt::core::db {

// Why a statement was cancelled from another thread: the request's time
// limit ran out, its client went away, or the server is stopping. None: the
// engine cancelled it for a reason of its own.
enum class MotivoCancelamento : std::uint8_t { Nenhum, TempoLimite, ClienteSaiu, Parada };

class DatabaseError : public std::runtime_error {
 public:
  enum class Natureza : std::uint8_t {
    Outra,
    ChaveUnica,
    ChaveEstrangeira,
    ConflitoBloqueio,
    NomeIndefinido,
    ConexaoPerdida,
    TextoLongo,
    ValorForaDaFaixa,
    Cancelada,
    BancoEmUso,
    SemVaga,
  };

  // The kind follows from the codes given.
  explicit DatabaseError(const std::string& message, int sqlCode = 0, long gdsCode = 0);
  // An error of the engine, whose kind was read from its whole status vector.
  DatabaseError(const std::string& message, int sqlCode, long gdsCode, Natureza natureza)
      : std::runtime_error(message), sqlCode_(sqlCode), gdsCode_(gdsCode), natureza_(natureza) {}

  int sqlCode() const { return sqlCode_; }
  long gdsCode() const { return gdsCode_; }

  // A PRIMARY KEY, UNIQUE constraint or unique index already holds the value.
  bool ViolacaoChaveUnica() const { return natureza_ == Natureza::ChaveUnica; }
  // A row names a parent that does not exist, or a parent still has rows
  // that name it.
  bool ViolacaoChaveEstrangeira() const { return natureza_ == Natureza::ChaveEstrangeira; }
  // Another transaction holds the row: a lock conflict of a transaction
  // that does not wait, an update conflict, a deadlock or a lock timeout.
  bool ConflitoBloqueio() const { return natureza_ == Natureza::ConflitoBloqueio; }
  // The statement names a table, view, column, procedure, generator or
  // other object that does not exist.
  bool NomeIndefinido() const { return natureza_ == Natureza::NomeIndefinido; }
  // The connection itself is gone (network failure, database shut down):
  // it must not go back to a pool.
  bool ConnectionLost() const { return natureza_ == Natureza::ConexaoPerdida; }
  // A text longer than its column or parameter takes.
  bool TextoLongo() const { return natureza_ == Natureza::TextoLongo; }
  // A number or date outside what its column holds, or a value that does
  // not convert to the column's kind.
  bool ValorForaDaFaixa() const { return natureza_ == Natureza::ValorForaDaFaixa; }
  // The statement was cancelled (Connection::Cancelar, or the engine's own
  // cancel): nothing of it is kept, and the connection stays usable.
  bool Cancelada() const { return natureza_ == Natureza::Cancelada; }
  // The embedded engine would not open the database file because another
  // process (another kvtserver, most often) holds it open.
  bool BancoEmUso() const { return natureza_ == Natureza::BancoEmUso; }
  // No place among the connections or the calls on the database was free
  // in time (a bound of the server's, or the caller's own): nothing ran,
  // and the same call may pass a moment later.
  bool SemVaga() const { return natureza_ == Natureza::SemVaga; }
  MotivoCancelamento motivoCancelamento() const { return motivo_; }
  // The limit that ran out, for MotivoCancelamento::TempoLimite.
  int segundosLimite() const { return segundosLimite_; }
  void DefinirCancelamento(MotivoCancelamento motivo, int segundosLimite) {
    motivo_ = motivo;
    segundosLimite_ = segundosLimite;
  }
  Natureza natureza() const { return natureza_; }

  // The message is the engine's own text (English, with its internal
  // names), not one of ours: clients are shown a message of ours instead
  // (core/db/mensagem_erro_banco.h) and the log keeps this one.
  bool DoMotor() const { return doMotor_; }
  void MarcarDoMotor() { doMotor_ = true; }

  // The engine refused the statement's text itself, before running it (a
  // syntax error, an unknown column): callers answer with their own message
  // and keep this one for the log.
  bool NaPreparacao() const { return naPreparacao_; }
  void MarcarNaPreparacao() { naPreparacao_ = true; }

 private:
  int sqlCode_;
  long gdsCode_;
  Natureza natureza_;
  bool naPreparacao_ = false;
  bool doMotor_ = false;
  MotivoCancelamento motivo_ = MotivoCancelamento::Nenhum;
  int segundosLimite_ = 0;
};

}  // namespace kvt::core::db
