// A statement cancelled from another thread: it ends with a message of
// ours naming why, nothing of its transaction is kept, the rest of the
// cancelled request does not run, and the connection serves the next one.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "core/db/connection.h"
#include "core/db/database_error.h"
#include "core/db/mensagem_erro_banco.h"
#include "core/tests/db_test_schema.h"
#include "testing/espera.h"

namespace kvt::core::db {
namespace {

// Hours of work for the engine: only a cancel ends it.
constexpr const char* kLenta =
    "SELECT COUNT(*) FROM RDB$RELATION_FIELDS A, RDB$RELATION_FIELDS B, RDB$RELATION_FIELDS C, "
    "RDB$RELATION_FIELDS D";

class CancelamentoTest : public kvt::teste::DatabaseTest {
 protected:
  kvt::teste::TestSchema Schema() const override { return DbTestSchema(); }

  // Runs the slow statement on `c` in a thread, cancels it once it runs
  // with `cancelar`, and answers the error it ended with.
  template <class Cancelar>
  static std::optional<DatabaseError> CancelarLenta(Connection& c, Cancelar&& cancelar) {
    std::optional<DatabaseError> erro;
    std::atomic<bool> terminou{false};
    std::thread lenta([&] {
      try {
        c.ScalarInteger(kLenta);
      } catch (const DatabaseError& e) {
        erro = e;
      }
      terminou = true;
    });
    std::optional<std::chrono::steady_clock::time_point> inicio;
    EXPECT_TRUE(kvt::teste::EsperarAte([&] { return (inicio = c.InstrucaoEmCursoDesde()).has_value(); }));
    if (inicio) cancelar(*inicio);
    // As the server's watcher does: a cancel that met the statement before
    // the engine ran it is asked for again.
    EXPECT_TRUE(kvt::teste::EsperarAte([&] {
      c.RepetirCancelamento();
      return terminou.load();
    }));
    lenta.join();
    return erro;
  }
};

TEST_F(CancelamentoTest, ACancelledStatementEndsWithItsReasonAndTheConnectionServesAgain) {
  struct Caso {
    MotivoCancelamento motivo;
    int segundos;
    const char* mensagem;
  };
  const Caso casos[] = {
      {MotivoCancelamento::TempoLimite, 60, "A consulta excedeu o tempo limite de 60 segundos e foi cancelada."},
      {MotivoCancelamento::ClienteSaiu, 0, "A consulta foi cancelada porque o cliente encerrou a conexão."},
      {MotivoCancelamento::Parada, 0, "A consulta foi cancelada porque o servidor está sendo encerrado."},
  };
  auto c = pool().Acquire();
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.mensagem);
    c->StartTransaction();
    c->Execute("INSERT INTO TEMPRESAS (NCHAVE, CNOME) VALUES (50, 'Cancelada')");
    const std::optional<DatabaseError> erro = CancelarLenta(*c, [&](auto inicio) {
      EXPECT_TRUE(c->CancelarInstrucao(inicio, caso.motivo, caso.segundos));
    });
    ASSERT_TRUE(erro.has_value());
    EXPECT_TRUE(erro->Cancelada()) << erro->what();
    EXPECT_EQ(MensagemParaCliente(*erro).texto, caso.mensagem);

    // The rest of the request does not run, and nothing of it is kept.
    try {
      c->ScalarInteger("SELECT 1 FROM RDB$DATABASE");
      ADD_FAILURE() << "a statement ran after the cancel";
    } catch (const DatabaseError& e) {
      EXPECT_TRUE(e.Cancelada());
      EXPECT_EQ(std::string(e.what()), caso.mensagem);
    }
    EXPECT_THROW(c->Commit(), DatabaseError);
    EXPECT_FALSE(c->InTransaction());

    EXPECT_TRUE(c->Retomar());
    EXPECT_FALSE(c->IsBroken());
    EXPECT_EQ(c->ScalarInteger("SELECT COUNT(*) FROM TEMPRESAS WHERE NCHAVE = 50"), 0);
    EXPECT_FALSE(c->Retomar());
  }
}

// A write of `c` that waits on the row another connection holds: it is
// seen running until the holder lets the row go.
class EscritaNaTrava {
 public:
  EscritaNaTrava(Connection& c, Connection& dono, const std::string& nome) : dono_(dono) {
    dono_.StartTransaction();
    dono_.Execute("UPDATE TEMPRESAS SET CNOME = 'Dono' WHERE NCHAVE = 1");
    escrita_ = std::thread([this, &c, nome] {
      try {
        c.Execute("UPDATE TEMPRESAS SET CNOME = '" + nome + "' WHERE NCHAVE = 1");
      } catch (const DatabaseError& e) {
        erro_ = e;
      }
    });
    EXPECT_TRUE(kvt::teste::EsperarAte([&] { return (inicio_ = c.InstrucaoEmCursoDesde()).has_value(); }));
  }
  ~EscritaNaTrava() {
    if (escrita_.joinable()) Terminar();
  }
  // When the write began.
  std::optional<std::chrono::steady_clock::time_point> Inicio() const { return inicio_; }
  // Lets the row go; how the write ended.
  std::optional<DatabaseError> Terminar() {
    dono_.Rollback();
    escrita_.join();
    return erro_;
  }

 private:
  Connection& dono_;
  std::thread escrita_;
  std::optional<std::chrono::steady_clock::time_point> inicio_;
  std::optional<DatabaseError> erro_;
};

TEST_F(CancelamentoTest, ACancelOfAStatementThatEndedLeavesTheNextOneAlone) {
  auto c = pool().Acquire();
  auto dono = pool().Acquire();
  EXPECT_FALSE(c->InstrucaoEmCursoDesde().has_value());
  std::optional<std::chrono::steady_clock::time_point> primeira;
  {
    EscritaNaTrava escrita(*c, *dono, "Primeira");
    primeira = escrita.Inicio();
    EXPECT_FALSE(escrita.Terminar().has_value());
  }
  ASSERT_TRUE(primeira.has_value());

  // The time limit's look at the first statement comes while the next one
  // runs: the next one is left alone and ends as it would.
  {
    EscritaNaTrava segunda(*c, *dono, "Segunda");
    ASSERT_TRUE(segunda.Inicio().has_value());
    EXPECT_NE(*segunda.Inicio(), *primeira);
    EXPECT_FALSE(c->CancelarInstrucao(*primeira, MotivoCancelamento::TempoLimite, 1));
    const std::optional<DatabaseError> erro = segunda.Terminar();
    EXPECT_FALSE(erro.has_value()) << erro->what();
  }
  EXPECT_EQ(c->ScalarText("SELECT CNOME FROM TEMPRESAS WHERE NCHAVE = 1"), "Segunda");
  EXPECT_FALSE(c->Retomar());

  // A request cancelled between its statements does not start another.
  c->Cancelar(MotivoCancelamento::ClienteSaiu);
  EXPECT_THROW(c->ScalarInteger("SELECT COUNT(*) FROM TEMPRESAS"), DatabaseError);
  EXPECT_TRUE(c->Retomar());
  EXPECT_EQ(c->ScalarInteger("SELECT COUNT(*) FROM TEMPRESAS"), 2);

  // A cancel of a statement running outside a transaction, then a commit of
  // nothing, leaves the connection as it was.
  const std::optional<DatabaseError> erro =
      CancelarLenta(*c, [&](auto) { c->Cancelar(MotivoCancelamento::Parada); });
  ASSERT_TRUE(erro.has_value());
  EXPECT_TRUE(erro->Cancelada());
  EXPECT_TRUE(c->Retomar());
  c->StartTransaction(TransactionMode::ReadOnly);
  EXPECT_EQ(c->ScalarInteger("SELECT COUNT(*) FROM TEMPRESAS"), 2);
  c->Commit();
}

}  // namespace
}  // namespace kvt::core::db
