/*
 * Checks how a user's rights are worked out against a real database: the user leads to a group,
 * and the group either has full control or is judged by the flags of its row in the area's table.
 * SetUp writes groups, area rows and users that cover those combinations, and the tests ask for
 * rights by table and flag name. The list of areas and flags in the code is compared with the
 * database's own columns, because table and flag names are accepted only from it. The last test
 * follows a group's rows through reading and deletion.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors/excecoes_web_service.h"
#include "core/system_tables/permissoes.h"
#include "core/system_tables/usuario.h"
#include "core/tables/escrita_generica.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "testing/banco_real.h"
#include "testing/usuarios_teste.h"

namespace kvt::core {
namespace {

class PermissoesTest : public teste::TesteBancoReal {
 protected:
  void SetUp() override {
    TesteBancoReal::SetUp();
    // Groups: 1 full control without area rows, 2 flags, 3 neither.
    Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (1, 'Gerência', 'T')");
    Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (2, 'Caixa', 'F')");
    Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (3, 'Visitas', NULL)");
    // The three flags of group 2 hold 1, 0 and NULL, so one row covers a right granted, one denied
    // and one never filled in. Group 2 gets no TPERMISSOES_FROTA row here, which is the case of an
    // area without a row.
    Executar(
        "INSERT INTO TPERMISSOES_FINANCEIRO (NCHGRUPOPERMISSOES, LCONTASPAG_ACESSAR, LCONTASPAG_EXCLUIR, "
        "LCONTASPAG_QUITAR) VALUES (2, 1, 0, NULL)");
    Executar("INSERT INTO TPERMISSOES_FROTA (NCHGRUPOPERMISSOES, LMAPA) VALUES (3, 1)");
    // The second text holds the values for CHAVE and NCHGRUPOPERMISSOES, in that order: "21, 2" is
    // user 21 in group 2.
    const std::pair<const char*, const char*> usuarios[] = {
        {"gerente", "20, 1"},      {"caixa", "21, 2"},           {"visita", "22, 3"},
        {"sem grupo", "23, NULL"}, {"Tolvin Filho", "24, NULL"},  // a name like the master's gives nothing: rights
                                                                  // follow his key
    };
    for (const auto& [nome, valores] : usuarios) {
      Executar(teste::SqlInserirUsuario(nome, "CHAVE, NCHGRUPOPERMISSOES", valores));
    }
  }
  void Executar(const std::string& sql) { ctx().Conexao().Execute(sql); }
};

// Each row goes through the user's key, then the group's full control, then the flag. User 20 is
// in group 1 and gets LFROTA_EXCLUIR although that group has no area row; user 21 is in group 2
// and gets only the flag stored as 1. An unknown user, a user without a group, a NULL flag and an
// absent row all answer false and raise nothing.
TEST_F(PermissoesTest, RightsFollowTheMasterKeyFullControlAndTheGroupsFlags) {
  const struct {
    int usuario;
    const char* tabela;
    const char* campo;
    bool esperado;
  } casos[] = {
      {TBD_Usuario::kChaveMestre, "TPERMISSOES_FISCAL", "LNOTA_FISCAL_EXCLUIR", true},
      {20, "TPERMISSOES_FROTA", "LFROTA_EXCLUIR", true},  // full control, no area row
      {20, "TPERMISSOES_VIAGENS", "LGUIAS_ACESSAR", true},
      {21, "TPERMISSOES_FINANCEIRO", "LCONTASPAG_ACESSAR", true},
      {21, "TPERMISSOES_FINANCEIRO", "LCONTASPAG_EXCLUIR", false},
      {21, "TPERMISSOES_FINANCEIRO", "LCONTASPAG_QUITAR", false},  // NULL flag
      {21, "TPERMISSOES_FROTA", "LMAPA", false},                   // no row in the area
      {22, "TPERMISSOES_FROTA", "LMAPA", true},                    // NULL full control: flags decide
      {22, "TPERMISSOES_FROTA", "LFROTA_ACESSAR", false},
      {23, "TPERMISSOES_FROTA", "LMAPA", false},
      {24, "TPERMISSOES_CONFIG", "LCONFIG_ACESSAR", false},
      {999, "TPERMISSOES_CONFIG", "LCONFIG_ACESSAR", false},  // no such user
      {21, "tpermissoes_financeiro", " lcontaspag_acessar ", true},  // names as clients may write them
  };
  for (const auto& c : casos) {
    EXPECT_EQ(Permissoes(ctx(), c.tabela, c.campo, c.usuario), c.esperado)
        << c.usuario << " " << c.tabela << "." << c.campo;
  }
}

// The request is made with the master key, which is granted rights without any flag, so the
// exception can only come from the check of the names. That check must therefore run before the
// user is looked at, and must match a flag to its own table.
TEST_F(PermissoesTest, OnlyPermissionTablesAndTheirFlagsAreAccepted) {
  const struct {
    const char* tabela;
    const char* campo;
  } casos[] = {
      {"TUSUARIOS", "TCHAVEACESSO"},
      {"TPERMISSOES_FROTA P; DELETE FROM TUSUARIOS", "LMAPA"},
      {"TPERMISSOES_FROTA", "LCONTASPAG_ACESSAR"},  // a flag of another area
      {"TPERMISSOES_FROTA", "NCHGRUPOPERMISSOES"},  // a column, not a flag
      {"TPERMISSOES_FROTA", "CHAVE"},
      {"TPERMISSOES_FROTA", "LMAPA, 1) FROM RDB$DATABASE --"},
      {"TPERMISSOES_FROTA", ""},
  };
  for (const auto& c : casos) {
    EXPECT_THROW(Permissoes(ctx(), c.tabela, c.campo, TBD_Usuario::kChaveMestre), TExcecoesWebService)
        << c.tabela << " / " << c.campo;
  }
  // SetUp adds five users to the one already there. A count still at 6 shows that the DELETE
  // carried in a table name did not run.
  EXPECT_EQ(ctx().Conexao().ScalarInteger("SELECT COUNT(*) FROM TUSUARIOS WHERE CHAVE > 0"), 6);
}

// Whole lists are compared, so a flag added, removed or moved on one side only fails here. A new
// flag column has to be entered in AreasPermissao() at the same position as in the table, after
// the key and the group column.
TEST_F(PermissoesTest, TheSchemaHasExactlyTheListedFlagsInOrder) {
  for (const AreaPermissao& area : AreasPermissao()) {
    Parametros p;
    p.ParamByName("TABELA").SetText(std::string(area.tabela));
    // The system tables pad names with blanks, hence the TRIM; without it no name would equal the
    // listed one.
    const db::RowSet colunas = ctx().Conexao().Query(
        "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :TABELA "
        "ORDER BY RDB$FIELD_POSITION",
        &p);
    std::vector<std::string> noBanco;
    for (std::size_t r = 0; r < colunas.RecordCount(); ++r) noBanco.push_back(colunas.AsText(r, 0));
    std::vector<std::string> esperadas = {"CHAVE", "NCHGRUPOPERMISSOES"};
    for (std::string_view f : area.flags) esperadas.emplace_back(f);
    EXPECT_EQ(noBanco, esperadas) << area.tabela;
    EXPECT_NE(Tabelas().Encontrar(area.classe), nullptr) << area.classe;
  }
}

TEST_F(PermissoesTest, AGroupsRowsAreReadByAreaAndGoWithTheGroup) {
  // One row in every area for group 2.
  for (const AreaPermissao& area : AreasPermissao()) {
    // SetUp already wrote group 2's row in this area, so skipping it leaves exactly one per area.
    if (area.tabela != "TPERMISSOES_FINANCEIRO") {
      Executar("INSERT INTO " + std::string(area.tabela) + " (NCHGRUPOPERMISSOES) VALUES (2)");
    }
  }
  Parametros grupo;
  grupo.ParamByName("GRUPO").SetInteger(3);
  const TKVTClientDataSet frota = ConsultarClasseMetodo(ctx(), "TBD_PermissoesFrota.SQLObterPermissoesGrupo", &grupo);
  ASSERT_EQ(frota.Linhas().RecordCount(), 1u);
  EXPECT_EQ(frota.Linhas().AsInteger(0, frota.Linhas().FieldIndex("LMAPA")), 1);
  // Without the GRUPO parameter the query is not narrowed to a group: it gives group 3's row from
  // SetUp and group 2's from the loop above.
  EXPECT_EQ(ConsultarClasseMetodo(ctx(), "TBD_PermissoesFrota.SQLObterPermissoesGrupo").Linhas().RecordCount(), 2u);
  EXPECT_EQ(ConsultarClasseMetodo(ctx(), "TBD_GruposPermissoes.SQLListaGrupoPermissoes").Linhas().RecordCount(), 3u);

  // A group still given to a user stays; once its users have left it,
  // deleting it through the generic delete takes its area rows along.
  EXPECT_FALSE(ControlarExclusaoRelacionados(ctx(), "TGRUPOSPERMISSOES", 2, false, 0));
  // User 21 is the one who holds group 2. Clearing the column, without deleting the user, is
  // enough for the check below to let the group go.
  Executar("UPDATE TUSUARIOS SET NCHGRUPOPERMISSOES = NULL WHERE NCHGRUPOPERMISSOES = 2");
  ASSERT_TRUE(ControlarExclusaoRelacionados(ctx(), "TGRUPOSPERMISSOES", 2, false, 0));
  ASSERT_TRUE(ExcluirDados(ctx(), "TBD_GruposPermissoes", 2, false));
  for (const AreaPermissao& area : AreasPermissao()) {
    EXPECT_EQ(ctx().Conexao().ScalarInteger("SELECT COUNT(*) FROM " + std::string(area.tabela) +
                                            " WHERE NCHGRUPOPERMISSOES = 2"),
              0)
        << area.tabela;
  }
  // User 21 had this right through group 2's flag; with the group gone the answer is false, not an
  // error.
  EXPECT_FALSE(Permissoes(ctx(), "TPERMISSOES_FINANCEIRO", "LCONTASPAG_ACESSAR", 21));
}

}  // namespace
}  // namespace kvt::core
