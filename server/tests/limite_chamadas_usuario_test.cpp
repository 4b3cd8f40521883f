// The places among the database calls that one user may hold: however many
// calls he starts, another user (and the master) still finds a place.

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
  // Another user takes the place left; once it is back, the master takes it.
  auto outro = limite.Conexao(banco, 21);
  EXPECT_EQ(outro->ScalarInteger("SELECT 1 FROM RDB$DATABASE"), 1);
  outro.reset();
  auto mestre = limite.Conexao(banco, core::TBD_Usuario::kChaveMestre);
  // With every place taken, nobody gets one until one goes back.
  EXPECT_THROW(limite.Conexao(banco, 21), core::db::DatabaseError);
  primeira.reset();
  auto denovo = limite.Conexao(banco, 20);
  EXPECT_EQ(denovo->ScalarInteger("SELECT 2 FROM RDB$DATABASE"), 2);
}

}  // namespace
}  // namespace kvt::server::testes
