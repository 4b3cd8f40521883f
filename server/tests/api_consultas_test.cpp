// The table services of the generic data API: repeated descriptions, next
// keys, dependants before a delete, a class's table and free audit entries.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "server/tests/api_teste.h"
#include "testing/usuarios_teste.h"

namespace kvt::server::testes {
namespace {

// Drives the table services over REST and checks both the JSON reply and the rows left behind.
// Executar prepares data on the test's own connection, Get or Chamar makes the call, and Contar or
// a query reads the result, so that a refusal is tested together with the data it must leave
// alone. Get throws when the server refuses; tests that need the status or the error text use
// rest().Get, which returns them. The calls run as user 1, whose key shows up in the audit and
// permission tests.
class ApiConsultasTest : public ApiTest {
 protected:
  void Executar(const std::string& sql) { ctx().Conexao().Execute(sql); }
};

TEST_F(ApiConsultasTest, RepeatedDescriptionIgnoresCaseAndTheRowItself) {
  // The key is fixed at 10 so that a case below can name this very row as the one being edited.
  Executar(teste::SqlInserirUsuario("D'Ávila", "CHAVE, LATIVO", "10, 'T'"));
  struct Caso {
    const char* chave;
    const char* descricao;
    const char* resposta;
  };
  // [false] means the description is taken. Case is ignored but accents count, so D'AVILA is free
  // beside D'Ávila. Key 10 leaves its own row out of the search, while key 0 leaves out none. The
  // quotes in the last case are compared as plain text and match nothing.
  const Caso casos[] = {
      {"0", "D'Ávila", "[false]"}, {"0", "d'Ávila", "[false]"}, {"0", "D'AVILA", "[true]"},
      {"10", "D'Ávila", "[true]"}, {"0", "TOLVIN", "[false]"},  {"0", "x' OR '1'='1", "[true]"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(Get("ValidarDescricaoRepetida", {"TUSUARIOS", c.chave, c.descricao, "TDESCRICAO"}), c.resposta)
        << c.descricao;
  }
}

TEST_F(ApiConsultasTest, NamesFromTheClientMustBeInTheCatalogue) {
  // Each entry holds the method name first and its path segments after it; the loop splits them.
  const std::vector<std::vector<std::string>> chamadas = {
      {"ValidarDescricaoRepetida", "TUSUARIOS U; DELETE FROM TUSUARIOS", "0", "x", "TDESCRICAO"},
      {"ValidarDescricaoRepetida", "TUSUARIOS", "0", "x", "TDESCRICAO) OR (1=1"},
      {"ValidarDescricaoRepetida", "TINEXISTENTE", "0", "x", "TDESCRICAO"},
      {"ObterChave", "TINEXISTENTE"},
      {"ObterChave", "TUSUARIOS, 1) FROM RDB$DATABASE --"},
      {"ControlarExclusao", "TINEXISTENTE", "1", "true", "0"},
      {"ObterNomeTabelaClasse", "TBD_Inexistente"},
  };
  for (const auto& chamada : chamadas) {
    const std::vector<std::string> args(chamada.begin() + 1, chamada.end());
    EXPECT_ANY_THROW(Get(chamada[0], args)) << chamada[0] << " " << chamada[1];
  }
  // The two users are the one the schema brings besides the master, or whatever it starts with:
  // the refused calls must leave their number as it was.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS"), 2);
  EXPECT_EQ(Get("ObterNomeTabelaClasse", {"tbd_usuario"}), "[\"TUSUARIOS\"]");
}

// A refused name is repeated as a user can read it: cut after sixty
// characters, a NUL or a line break shown rather than ending or breaking
// the message.
TEST_F(ApiConsultasTest, ARefusedNameIsRepeatedCutAndVisible) {
  // The fields are std::string because a const char* would end at the NUL that two of the cases
  // carry.
  struct Caso {
    std::string tabela;
    std::string campo;
    std::string erro;
  };
  // The explicit lengths keep the NUL inside the text: 4 + 1 + 8 = 13 and 5 + 1 + 5 = 11. In the
  // raw literal, \x0A is four visible characters, not a line break.
  const Caso casos[] = {
      {std::string(10000, 'T'), "TDESCRICAO", "A tabela " + std::string(60, 'T') + "… não existe no banco de dados."},
      {std::string("nome\0quebrado", 13), "TDESCRICAO",
       "A tabela nome[caractere nulo]quebrado não existe no banco de dados."},
      {"linha\nnova", "TDESCRICAO", R"(A tabela linha\x0Anova não existe no banco de dados.)"},
      {"TUSUARIOS", std::string("TDESC\0RICAO", 11),
       "O campo TDESC[caractere nulo]RICAO não pertence à tabela TUSUARIOS."},
  };
  for (const Caso& c : casos) {
    const teste::RespostaRest r =
        rest().Get("TServerMethods", "ValidarDescricaoRepetida", {c.tabela, "0", "x", c.campo});
    EXPECT_EQ(r.status, 500) << c.erro;
    // The body is cut in the failure output because one case sends a name of 10000 characters.
    EXPECT_EQ(r.Erro(), c.erro) << r.corpo.substr(0, 200);
  }
}

// A comparison with a secret column would tell whether a guess is right.
TEST_F(ApiConsultasTest, SecretColumnsAnswerNoComparison) {
  RegistrarEmpresaTeste();
  // A known value makes the first guess below a correct one, so the refusal is shown to hold even
  // then.
  Executar("UPDATE TEMPRESAS SET TSENHA_CERTIFICADO = 'segredo' WHERE CHAVE = 1");
  struct Caso {
    const char* tabela;
    const char* palpite;
    const char* campo;
  };
  // The column is refused whatever the case of the names, the spaces around them or the guess, an
  // empty one included.
  const Caso casos[] = {
      {"TEMPRESAS", "segredo", "TSENHA_CERTIFICADO"},
      {"tempresas", "SEGREDO", "tsenha_certificado"},
      {"TUSUARIOS", "", "TCHAVEACESSO"},
      {"TUSUARIOS", "$argon2id$", " TCHAVEACESSO "},
  };
  for (const Caso& c : casos) {
    const teste::RespostaRest r =
        rest().Get("TServerMethods", "ValidarDescricaoRepetida", {c.tabela, "0", c.palpite, c.campo});
    EXPECT_EQ(r.status, 500) << c.campo;
    EXPECT_NE(r.Erro().find("é secreto"), std::string::npos) << c.campo << " " << r.corpo;
  }
  // An ordinary column of the same table still answers, so the refusal belongs to the column and
  // not to the table.
  EXPECT_EQ(Get("ValidarDescricaoRepetida", {"TEMPRESAS", "0", "cadastrar empresa", "TDESCRICAO"}), "[false]");
}

TEST_F(ApiConsultasTest, NextKeyComesFromTheTableGenerator) {
  // The reply has the form [12]: substr drops the bracket and stoi stops at the closing one.
  // Asking uses the key up though no row is inserted, so the next call, in lower case, must give
  // 13.
  const int primeira = std::stoi(Get("ObterChave", {"TUSUARIOS"}).substr(1));
  EXPECT_EQ(Get("ObterChave", {"tusuarios"}), "[" + std::to_string(primeira + 1) + "]");
}

TEST_F(ApiConsultasTest, DependantsAreRefusedDeletedOrMovedAllOrNothing) {
  // This table exists only in this test, so the service can learn of it only through the foreign
  // key declared in the database.
  Executar(
      "CREATE TABLE TTESTE_DEPENDENTE (CHAVE INTEGER NOT NULL PRIMARY KEY, NCHUSUARIO INTEGER REFERENCES "
      "TUSUARIOS (CHAVE))");
  Executar(teste::SqlInserirUsuario("a", "CHAVE", "20"));
  Executar(teste::SqlInserirUsuario("b", "CHAVE", "21"));
  Executar("INSERT INTO TTESTE_DEPENDENTE VALUES (1, 20)");
  Executar("INSERT INTO TTESTE_DEPENDENTE VALUES (2, 20)");
  const std::string porUsuario = "SELECT COUNT(*) FROM TTESTE_DEPENDENTE WHERE NCHUSUARIO = ";

  // The last two segments say whether to delete the dependants and which key to move them to, 0
  // for none. User 20 has two dependants and is refused, 21 has none and passes; the two rows then
  // move to 21 and are finally deleted there.
  EXPECT_EQ(Get("ControlarExclusao", {"TUSUARIOS", "20", "false", "0"}), "[false]");
  EXPECT_EQ(Get("ControlarExclusao", {"TUSUARIOS", "21", "false", "0"}), "[true]");
  EXPECT_EQ(Get("ControlarExclusao", {"TUSUARIOS", "20", "false", "21"}), "[true]");
  EXPECT_EQ(Contar(porUsuario + "21"), 2);
  EXPECT_EQ(Get("ControlarExclusao", {"TUSUARIOS", "21", "true", "0"}), "[true]");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TTESTE_DEPENDENTE"), 0);
  EXPECT_FALSE(ctx().Conexao().InTransaction());
}

TEST_F(ApiConsultasTest, TheAuditTrailIsNeitherDeletedNorMoved) {
  // User 30 exists so that the move below has a real target and cannot be refused for lack of one.
  Executar(teste::SqlInserirUsuario("c", "CHAVE", "30"));
  EXPECT_EQ(Get("GravarAuditoria", {"estação 7", "1", "30", "entrou"}), "[]");
  const std::string auditoriaDoMestre = "SELECT COUNT(*) FROM TAUDITORIAGERAL WHERE NCHUSUARIO = 1";
  ASSERT_EQ(Contar(auditoriaDoMestre), 1);
  // Asking to delete or move the trail is an error, while asking for neither gives the plain
  // [false] of a record with dependants.
  EXPECT_ANY_THROW(Get("ControlarExclusao", {"TUSUARIOS", "1", "true", "0"}));
  EXPECT_ANY_THROW(Get("ControlarExclusao", {"TUSUARIOS", "1", "false", "30"}));
  EXPECT_EQ(Get("ControlarExclusao", {"TUSUARIOS", "1", "false", "0"}), "[false]");
  EXPECT_EQ(Contar(auditoriaDoMestre), 1);

  // Nor the details of an audit row.
  Chamar(VerboHttp::Put, "InserirDados", {},
         R"([{"ClasseServidor":"TBD_Usuario"},{"CHAVE":[null,0,0],"TDESCRICAO":["d",1,20]}])");
  const std::int64_t detalhes = Contar("SELECT COUNT(*) FROM TDETALHES_AUDITORIA");
  // Without details the refusal below would prove nothing; the insert above is what wrote them.
  ASSERT_GT(detalhes, 0);
  const std::string auditoria = std::to_string(Contar("SELECT MAX(NCHAUDITORIAGERAL) FROM TDETALHES_AUDITORIA"));
  EXPECT_ANY_THROW(Get("ControlarExclusao", {"TAUDITORIAGERAL", auditoria, "true", "0"}));
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TDETALHES_AUDITORIA"), detalhes);
}

TEST_F(ApiConsultasTest, FreeAuditEntriesCarryTheCallerAndTheStation) {
  EXPECT_EQ(Get("GravarAuditoria", {"estação 7", "0", "42", "detalhe"}), "[]");
  const core::db::RowSet linha =
      ctx().Conexao().Query("SELECT NCHUSUARIO, TESTACAO, NTIPOLOG, TTABELA, NCHAVETABELA FROM TAUDITORIAGERAL");
  ASSERT_EQ(linha.RecordCount(), 1u);
  EXPECT_EQ(linha.AsInteger(0, 0), 1);
  EXPECT_EQ(linha.AsText(0, 1), "estação 7");
  EXPECT_EQ(linha.AsInteger(0, 2), 0);
  EXPECT_EQ(linha.AsText(0, 3), "");
  EXPECT_EQ(linha.AsInteger(0, 4), 42);
  // Types outside the accepted range are refused before anything is stored, as the count of 1
  // afterwards shows.
  for (const char* tipo : {"-1", "15"}) EXPECT_ANY_THROW(Get("GravarAuditoria", {"e", tipo, "1", "x"})) << tipo;
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TAUDITORIAGERAL"), 1);
}

// The station column holds 40 characters: a longer station is cut there, at
// a whole character, whatever its bytes, and kept on one line.
TEST_F(ApiConsultasTest, ALongStationIsCutAtItsColumnsLengthOnAWholeCharacter) {
  // In UTF-8 each ç takes two bytes, so 40 of them are 80 bytes: a cut made by bytes would keep
  // only 20.
  std::string cedilhas;
  for (int i = 0; i < 3000; ++i) cedilhas += "ç";
  std::string cedilhas40;
  for (int i = 0; i < 40; ++i) cedilhas40 += "ç";
  // The emoji is four bytes but one character, so 38 + 1 + 1 reaches 40 and only the c is lost;
  // its literal is split because \x80 would otherwise swallow the hex digits b and c. In the last
  // case the first 40 characters end at the tab, then the line break becomes one space and the tab
  // another, leaving 39.
  const std::pair<std::string, std::string> casos[] = {
      {std::string(10000, 'a'), std::string(40, 'a')},
      {cedilhas, cedilhas40},
      {std::string(39, 'a') + "ção", std::string(39, 'a') + "ç"},
      {std::string(38, 'a') + "\xf0\x9f\x98\x80" + "bc", std::string(38, 'a') + "\xf0\x9f\x98\x80" + "b"},
      {std::string(36, 'a') + "\r\nb\tcdef", std::string(36, 'a') + " b "},
  };
  // Each case writes under its own key, by which its row is found again.
  int chave = 0;
  for (const auto& [estacao, gravada] : casos) {
    SCOPED_TRACE(gravada);
    EXPECT_EQ(Get("GravarAuditoria", {estacao, "0", std::to_string(++chave), "detalhe"}), "[]");
    EXPECT_EQ(ctx().Conexao().ScalarText("SELECT TESTACAO FROM TAUDITORIAGERAL WHERE NCHAVETABELA = " +
                                         std::to_string(chave)),
              gravada);
  }
}

TEST_F(ApiConsultasTest, PermissionsComeFromTheGroupOrTheMasterKey) {
  // Full control is off, so the answers for this group have to come from its row in
  // TPERMISSOES_FINANCEIRO, where only LCONTASPAG_ACESSAR is set.
  Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (5, 'caixa', 'F')");
  Executar("INSERT INTO TPERMISSOES_FINANCEIRO (CHAVE, NCHGRUPOPERMISSOES, LCONTASPAG_ACESSAR) VALUES (1, 5, 1)");
  Executar(teste::SqlInserirUsuario("caixa", "CHAVE, NCHGRUPOPERMISSOES", "40, 5"));
  Executar(teste::SqlInserirUsuario("sem grupo", "CHAVE", "41"));
  struct Caso {
    const char* campo;
    const char* usuario;
    const char* resposta;
  };
  // User 40 gets exactly what group 5 grants, 41 has no group and 999 does not exist, so both are
  // denied. User 1 is granted even the column that group 5 lacks.
  const Caso casos[] = {
      {"LCONTASPAG_ACESSAR", "40", "[true]"},  {"LCONTASPAG_EXCLUIR", "40", "[false]"},
      {"LCONTASPAG_ACESSAR", "41", "[false]"}, {"LCONTASPAG_EXCLUIR", "1", "[true]"},
      {"LCONTASPAG_ACESSAR", "999", "[false]"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(Get("Permissoes", {"TPERMISSOES_FINANCEIRO", c.campo, c.usuario}), c.resposta)
        << c.campo << " " << c.usuario;
  }
  EXPECT_EQ(Get("PermissoesFinanceiro", {"LCONTASREC_QUITAR"}), "[true]");  // the caller is the master user
  // CHAVE is a real column of the table and is refused all the same: being in the catalogue is not
  // enough to be read as a permission.
  for (const char* campo : {"TDESCRICAO", "1) FROM TUSUARIOS --", "CHAVE"}) {
    EXPECT_ANY_THROW(Get("Permissoes", {"TPERMISSOES_FINANCEIRO", campo, "40"})) << campo;
  }
  // Here the column does belong to the table, so it is the table that is refused.
  EXPECT_ANY_THROW(Get("Permissoes", {"TUSUARIOS", "TDESCRICAO", "40"}));
}

}  // namespace
}  // namespace kvt::server::testes
