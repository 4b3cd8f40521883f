// The places among the database calls that ordinary users may hold: however
// many calls they start, the master, a total-control user and a log-in
// check still find a place.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/db/connection_pool.h"
#include "core/db/database_error.h"
#include "core/system_tables/usuario.h"
#include "server/http/limite_chamadas_banco.h"
#include "server/tests/api_teste.h"

namespace kvt::server::testes {
namespace {

class LimiteChamadasUsuarioTest : public ApiTest {};

TEST_F(LimiteChamadasUsuarioTest, OneUserLeavesAPlaceForTheOthers) {
  core::db::PoolConfig config = pool().config();
  config.acquireTimeout = std::chrono::milliseconds(300);  // only the refused call waits it out
  core::db::ConnectionPool banco(config);
  http::LimiteChamadasBanco limite(3);
  ASSERT_EQ(limite.VagasPorUsuario(), 2u);

  auto primeira = limite.Conexao(banco, 20);
  auto segunda = limite.Conexao(banco, 20);
  try {
    limite.Conexao(banco, 20);
    ADD_FAILURE() << "a third place for one user";
  } catch (const core::db::DatabaseError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Nenhuma conexão livre com o banco de dados para este usuário (limite de 2 chamadas simultâneas por "
              "usuário).");
  }
  // The place left is not an ordinary user's: the master, a total-control
  // user and a log-in check (no user yet) each take it in turn.
  try {
    limite.Conexao(banco, 21);
    ADD_FAILURE() << "an ordinary user took the last place";
  } catch (const core::db::DatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "Nenhuma conexão livre com o banco de dados (limite de 3 chamadas simultâneas).");
  }
  struct Caso {
    int usuario;
    bool semLimite;
  };
  for (const Caso caso : {Caso{core::TBD_Usuario::kChaveMestre, false}, Caso{22, true}, Caso{0, false}}) {
    SCOPED_TRACE(caso.usuario);
    auto terceira = limite.Conexao(banco, caso.usuario, -1, caso.semLimite);
    EXPECT_EQ(terceira->ScalarInteger("SELECT 1 FROM RDB$DATABASE"), 1);
  }
  // With every place taken, nobody gets one until one goes back.
  auto mestre = limite.Conexao(banco, core::TBD_Usuario::kChaveMestre);
  EXPECT_THROW(limite.Conexao(banco, core::TBD_Usuario::kChaveMestre), core::db::DatabaseError);
  primeira.reset();
  auto outro = limite.Conexao(banco, 21);
  EXPECT_EQ(outro->ScalarInteger("SELECT 2 FROM RDB$DATABASE"), 2);
}

}  // namespace
}  // namespace kvt::server::testes
