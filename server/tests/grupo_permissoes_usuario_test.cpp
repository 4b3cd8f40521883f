// A user's permission group must exist: a group still in use is not deleted
// through the generic delete until its users move, a user cannot be given a
// group that does not exist, and a database whose users still point at
// groups long deleted upgrades, those users left without a group.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/db/database_error.h"
#include "core/progress/progresso.h"
#include "core/schema/atualizador.h"
#include "server/tests/api_teste.h"
#include "testing/test_database.h"
#include "testing/usuarios_teste.h"

namespace kvt::server::testes {
namespace {

using nlohmann::ordered_json;

// The first script that knows the rule; the databases of the field are older.
constexpr std::string_view kPrimeiroScriptDaRegra = "00081_usuarios_grupo_inexistente.sql";

class GrupoPermissoesUsuarioTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (5, 'caixa', 'F')");
    Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (6, 'gerência', 'T')");
    Executar(teste::SqlInserirUsuario("caixa", "CHAVE, NCHGRUPOPERMISSOES", "40, 5"));
  }
  void Executar(const std::string& sql) { ctx().Conexao().Execute(sql); }
};

TEST_F(GrupoPermissoesUsuarioTest, AGroupInUseStaysUntilItsUsersMoveToAnother) {
  EXPECT_EQ(Chamar(VerboHttp::Delete, "ExcluirDados", {"TBD_GruposPermissoes", "5"}), "[false]");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TGRUPOSPERMISSOES WHERE CHAVE = 5"), 1);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TAUDITORIAGERAL"), 0);
  // Below the generic delete the database refuses it as well.
  EXPECT_THROW(Executar("DELETE FROM TGRUPOSPERMISSOES WHERE CHAVE = 5"), core::db::DatabaseError);

  EXPECT_EQ(Get("ControlarExclusao", {"TGRUPOSPERMISSOES", "5", "false", "6"}), "[true]");
  EXPECT_EQ(Contar("SELECT NCHGRUPOPERMISSOES FROM TUSUARIOS WHERE CHAVE = 40"), 6);
  EXPECT_EQ(Chamar(VerboHttp::Delete, "ExcluirDados", {"TBD_GruposPermissoes", "5"}), "[true]");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TGRUPOSPERMISSOES WHERE CHAVE = 5"), 0);
}

TEST_F(GrupoPermissoesUsuarioTest, AUserIsGivenOnlyAGroupThatExists) {
  auto delta = [](const ordered_json& grupo) {
    return ordered_json::array({{{"ClasseServidor", "TBD_Usuario"}}, {{"NCHGRUPOPERMISSOES", {grupo, 0, 0}}}}).dump();
  };
  EXPECT_ANY_THROW(Chamar(VerboHttp::Post, "AtualizarDados", {"40"}, delta(99)));
  EXPECT_EQ(Contar("SELECT NCHGRUPOPERMISSOES FROM TUSUARIOS WHERE CHAVE = 40"), 5);
  EXPECT_EQ(Chamar(VerboHttp::Post, "AtualizarDados", {"40"}, delta(6)), "[true]");
  EXPECT_EQ(Chamar(VerboHttp::Post, "AtualizarDados", {"40"}, delta(nullptr)), "[true]");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS WHERE CHAVE = 40 AND NCHGRUPOPERMISSOES IS NULL"), 1);
}

// A database as the field has it: every script before the rule applied.
class BancoAnteriorTest : public teste::DatabaseTest {
 protected:
  teste::TestSchema Schema() const override {
    return {"anterior-ao-grupo-obrigatorio", [](core::db::Connection& conexao) {
              std::vector<core::SchemaScript> anteriores;
              for (const core::SchemaScript& s : core::SchemaScripts()) {
                if (s.fileName == kPrimeiroScriptDaRegra) break;
                anteriores.push_back(s);
              }
              core::Progresso progresso;
              const core::ResultadoAtualizacao r = core::AtualizarBancoDados(conexao, "teste", progresso, anteriores);
              if (!r.sucesso) throw std::runtime_error(r.erro);
            }};
  }
};

TEST_F(BancoAnteriorTest, UsersOfGroupsLongGoneAreLeftWithoutAGroupAndTheDatabaseUpgrades) {
  auto conexao = pool().Acquire();
  conexao->Execute("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (5, 'caixa', 'F')");
  conexao->Execute("INSERT INTO TUSUARIOS (CHAVE, TDESCRICAO, NCHGRUPOPERMISSOES) VALUES (40, 'caixa', 5)");
  conexao->Execute("INSERT INTO TUSUARIOS (CHAVE, TDESCRICAO, NCHGRUPOPERMISSOES) VALUES (41, 'órfão', 77)");
  conexao->Execute("INSERT INTO TUSUARIOS (CHAVE, TDESCRICAO, NCHGRUPOPERMISSOES) VALUES (42, 'sem grupo', NULL)");

  core::Progresso progresso;
  const core::ResultadoAtualizacao r = core::AtualizarBancoDados(*conexao, "teste", progresso);
  ASSERT_TRUE(r.sucesso) << r.erro;
  EXPECT_EQ(r.versaoFinal, static_cast<int>(core::SchemaScripts().size()));

  // An unknown group gave no rights before; no group gives none now.
  const core::db::RowSet usuarios =
      conexao->Query("SELECT CHAVE, COALESCE(NCHGRUPOPERMISSOES, 0) FROM TUSUARIOS WHERE CHAVE >= 40 ORDER BY CHAVE");
  ASSERT_EQ(usuarios.RecordCount(), 3u);
  EXPECT_EQ(usuarios.AsInteger(0, 1), 5);
  EXPECT_EQ(usuarios.AsInteger(1, 1), 0);
  EXPECT_EQ(usuarios.AsInteger(2, 1), 0);
  EXPECT_THROW(conexao->Execute("UPDATE TUSUARIOS SET NCHGRUPOPERMISSOES = 77 WHERE CHAVE = 41"),
               core::db::DatabaseError);
}

}  // namespace
}  // namespace kvt::server::testes
