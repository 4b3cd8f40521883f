// The connections the server opens outside its pool (the console's reload
// of the fixed tables, the command line's operations): a row another client
// holds is waited for at most the lock time-out, and a statement past the
// time limit is cancelled, instead of either holding them for ever.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "core/db/connection.h"
#include "core/db/database_error.h"
#include "core/db/mensagem_erro_banco.h"
#include "server/service/conexao_avulsa.h"
#include "server/settings/configuracoes.h"
#include "testing/banco_real.h"
#include "testing/espera.h"

namespace kvt::server::testes {
namespace {

class ConexaoAvulsaTest : public teste::TesteBancoReal {
 protected:
  // The two limits far apart, so that the one a case is about always ends
  // it first, however busy the machine.
  TINIWS Configuracao(int esperaTrava, int tempoLimite) const {
    TINIWS ini;
    ini.CaminhoBancoDados = databaseFile().string();
    ini.EsperaTravaSegundos = esperaTrava;
    ini.TempoLimiteConsulta = tempoLimite;
    return ini;
  }
};

TEST_F(ConexaoAvulsaTest, ALockedRowOrASlowStatementEndsWithItsError) {
  struct Caso {
    const char* nome;
    int esperaTrava;
    int tempoLimite;
    std::function<void(core::db::Connection&)> instrucao;
    std::function<bool(const core::db::DatabaseError&)> esperado;
  };
  const Caso casos[] = {
      {"linha presa", 1, 30, [](core::db::Connection& c) { c.Execute("UPDATE TEMPRESAS SET CHAVE = CHAVE"); },
       [](const core::db::DatabaseError& e) { return e.ConflitoBloqueio(); }},
      {"consulta lenta", 30, 1,
       [](core::db::Connection& c) {
         c.ScalarInteger(
             "SELECT COUNT(*) FROM RDB$RELATION_FIELDS A, RDB$RELATION_FIELDS B, RDB$RELATION_FIELDS C, "
             "RDB$RELATION_FIELDS D");
       },
       [](const core::db::DatabaseError& e) {
         return e.Cancelada() && core::db::MensagemParaCliente(e).texto ==
                                     "A consulta excedeu o tempo limite de 1 segundos e foi cancelada.";
       }},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    auto dono = pool().Acquire();
    dono->StartTransaction();
    dono->Execute("UPDATE TEMPRESAS SET CHAVE = CHAVE");
    std::future<std::optional<core::db::DatabaseError>> fim = std::async(std::launch::async, [&] {
      ConexaoAvulsa conexao(Configuracao(caso.esperaTrava, caso.tempoLimite));
      try {
        caso.instrucao(*conexao);
      } catch (const core::db::DatabaseError& e) {
        return std::optional<core::db::DatabaseError>(e);
      }
      return std::optional<core::db::DatabaseError>();
    });
    const bool terminou =
        teste::EsperarAte([&] { return fim.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    dono->Rollback();
    const std::optional<core::db::DatabaseError> erro = fim.get();
    EXPECT_TRUE(terminou);
    ASSERT_TRUE(erro.has_value());
    EXPECT_TRUE(caso.esperado(*erro)) << erro->what();
  }
}

}  // namespace
}  // namespace kvt::server::testes
