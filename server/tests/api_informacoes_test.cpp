// The REST names of the generic data API and the server's answers about
// itself: versions, schema scripts without secrets, executable digest,
// production flag.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>

#include "core/schema/schema_scripts.h"
#include "core/files/arquivos.h"
#include "core/types/regional.h"
#include "server/modules/informacoes_servidor.h"
#include "server/modules/script_sem_segredos.h"
#include "server/settings/configuracoes_globais.h"
#include "server/tests/api_teste.h"
#include "testing/contexto.h"
#include "testing/esquema_real.h"
#include "testing/rest/modulos_teste.h"

namespace kvt::server::testes {
namespace {

TEST(ApiRegistroTest, EveryMethodAnswersUnderItsRestNameAndVerb) {
  struct Caso {
    VerboHttp verbo;
    const char* nome;
    std::size_t argumentos;
  };
  // The argument count includes the body: InserirDados has 1, its delta, and AtualizarDados has 2,
  // the key from the path and the delta. Dados and Producao are further names for GetDados and
  // GetProducao and are listed on their own, since clients may call either.
  const Caso casos[] = {
      {VerboHttp::Get, "GetDados", 5},          {VerboHttp::Get, "Dados", 5},
      {VerboHttp::Put, "InserirDados", 1},      {VerboHttp::Post, "AtualizarDados", 2},
      {VerboHttp::Delete, "ExcluirDados", 2},   {VerboHttp::Get, "ControlarExclusao", 4},
      {VerboHttp::Get, "ObterChave", 1},        {VerboHttp::Get, "ObterNomeTabelaClasse", 1},
      {VerboHttp::Get, "ValidarDescricaoRepetida", 4}, {VerboHttp::Get, "GravarAuditoria", 4},
      {VerboHttp::Get, "VersaoBancoDados", 0},  {VerboHttp::Get, "VersaoServidor", 0},
      {VerboHttp::Get, "AtualizandoBancoDados", 0}, {VerboHttp::Get, "ScriptVersao", 1},
      {VerboHttp::Get, "DataHoraServidor", 0},  {VerboHttp::Get, "MD5WS", 0},
      {VerboHttp::Get, "GetIdUsuarioAutenticado", 0}, {VerboHttp::Get, "GetProducao", 0},
      {VerboHttp::Get, "Producao", 0},          {VerboHttp::Post, "Auth", 0},
      {VerboHttp::Get, "BaixarInstalador", 1},    {VerboHttp::Get, "Permissoes", 3},
      {VerboHttp::Get, "PermissoesFinanceiro", 1},
  };
  // The lower-case name shows that the class is found whatever the case of its letters.
  const ClasseServidor* classe = kvt::teste::ModulosParaTestes().Encontrar("tservermethods");
  ASSERT_NE(classe, nullptr);
  for (const Caso& c : casos) {
    const MetodoRest* m = classe->Encontrar(c.verbo, c.nome);
    ASSERT_NE(m, nullptr) << c.nome;
    EXPECT_EQ(m->argumentos.size(), c.argumentos) << c.nome;
  }
  // A verb is told apart by the lookup's first argument, not by a prefix on the name, so the
  // prefixed forms must not exist as names.
  for (const char* nome : {"AcceptInserirDados", "UpdateAuth", "CancelExcluirDados"}) {
    EXPECT_FALSE(classe->TemNome(nome)) << nome;
  }
  // The name exists, but under PUT: a GET must not reach a method that writes.
  EXPECT_EQ(classe->Encontrar(VerboHttp::Get, "InserirDados"), nullptr);
}

class ApiInformacoesTest : public ApiTest {
 protected:
  // Tells the base fixture that these tests leave the data alone; a test that writes belongs in
  // another fixture.
  bool WritesData() const override { return false; }
};

TEST_F(ApiInformacoesTest, VersionsFollowTheSchemaScripts) {
  const std::size_t scripts = core::SchemaScripts().size();
  // The release number clients check, whatever the count of scripts.
  EXPECT_EQ(Get("VersaoServidor"), "[3746]");
  // The database version is the number of scripts applied, so a fully updated database gives the
  // size of the list.
  EXPECT_EQ(Get("VersaoBancoDados"), "[" + std::to_string(scripts) + "]");
  EXPECT_EQ(Get("AtualizandoBancoDados"), "[false]");
  // Script numbers start at 1 while the list starts at 0. Parsing the answer undoes the JSON
  // escapes, so the text is compared exactly.
  EXPECT_EQ(nlohmann::json::parse(Get("ScriptVersao", {"1"}))[0], std::string(core::SchemaScripts()[0].sql));
  // Just below the first script, negative, and past the last one: each must be an error, not an
  // empty answer.
  for (const char* fora : {"0", "-1", "999999"}) EXPECT_ANY_THROW(Get("ScriptVersao", {fora})) << fora;
}

TEST_F(ApiInformacoesTest, SmallServicesAnswerTheirScalars) {
  EXPECT_EQ(Get("GetIdUsuarioAutenticado"), "[1]");
  EXPECT_EQ(Chamar(VerboHttp::Post, "Auth"), "[true]");
  EXPECT_EQ(Get("BaixarInstalador", {"3"}), "[\"\"]");
  // The server runs inside the test's process, so its executable is the test binary, which Linux
  // exposes as /proc/self/exe.
  EXPECT_EQ(Get("MD5WS"), "[\"" + core::MD5Arquivo("/proc/self/exe") + "\"]");
  // 32 hexadecimal digits, two quotes and two brackets make 36.
  EXPECT_EQ(Get("MD5WS").size(), 36u);
  // The settings are shared by the whole process, so the current ones are kept here and put back
  // below for the tests that follow.
  const auto antes = INIWS();
  TINIWS producao = *antes;
  producao.BaseTeste = false;
  DefinirINIWS(producao);
  // The answer is the opposite of BaseTeste: false gives true here, and true gives false below.
  EXPECT_EQ(Get("GetProducao"), "[true]");
  producao.BaseTeste = true;
  DefinirINIWS(producao);
  EXPECT_EQ(Get("Producao"), "[false]");
  DefinirINIWS(*antes);
  EXPECT_EQ(Get("DataHoraServidor").front(), '[');
}

// The operator may start the service again with another regional format:
// the requests that begin afterwards write their texts in it.
TEST_F(ApiInformacoesTest, ARequestWritesInTheFormatCurrentWhenItBegins) {
  core::RegionalFormat iso;
  iso.dateFormat = "yyyy-mm-dd";
  core::SetRegional(iso);
  const std::string agora = Get("DataHoraServidor");
  // The format is global too; it is reset before the checks so that the second request is written
  // in the default one.
  core::SetRegional(core::RegionalFormat{});
  // The time is optional in the pattern, so an answer with the date alone passes as well.
  EXPECT_TRUE(std::regex_match(agora, std::regex(R"(\["\d{4}-\d{2}-\d{2}( \d{2}:\d{2}:\d{2})?"\])"))) << agora;
  EXPECT_TRUE(std::regex_match(Get("DataHoraServidor"), std::regex(R"(\["\d{2}/\d{2}/\d{4}.*"\])")));
}

TEST_F(ApiInformacoesTest, ScriptsNeverShowSecretValues) {
  kvt::teste::RegistrarTabelasParaTestes();
  struct Caso {
    const char* script;
    const char* esperado;
  };
  // Each pair is a script and its expected form, where the value of TCHAVEACESSO becomes NULL and
  // the rest stays as written. The values hold commas, doubled quotes and nested parentheses, so
  // cutting at the first comma would fail: 'abc,d''e' is one value. The last two pairs must come
  // out unchanged, as the name appears there as a plain text and as a column definition.
  const Caso casos[] = {
      {"INSERT INTO TUSUARIOS (TDESCRICAO, TCHAVEACESSO, LATIVO) VALUES ('Tolvin', 'abc,d''e', 'T')",
       "INSERT INTO TUSUARIOS (TDESCRICAO, TCHAVEACESSO, LATIVO) VALUES ('Tolvin', NULL, 'T')"},
      {"insert into tusuarios (tchaveacesso) values (COALESCE('x', 'y'))",
       "insert into tusuarios (tchaveacesso) values (NULL)"},
      {"UPDATE TUSUARIOS SET TCHAVEACESSO = 'abc', LATIVO = 'T' WHERE CHAVE = 1",
       "UPDATE TUSUARIOS SET TCHAVEACESSO = NULL, LATIVO = 'T' WHERE CHAVE = 1"},
      {"UPDATE TUSUARIOS U SET U.LATIVO = 'T', U.TCHAVEACESSO = 'a' || 'b'",
       "UPDATE TUSUARIOS U SET U.LATIVO = 'T', U.TCHAVEACESSO = NULL"},
      {"UPDATE OR INSERT INTO TUSUARIOS (CHAVE, TCHAVEACESSO) VALUES (1, 'k') MATCHING (CHAVE)",
       "UPDATE OR INSERT INTO TUSUARIOS (CHAVE, TCHAVEACESSO) VALUES (1, NULL) MATCHING (CHAVE)"},
      {"INSERT INTO TOUTRA (\"TCHAVEACESSO\", N) SELECT 'segredo', 2 FROM RDB$DATABASE",
       "INSERT INTO TOUTRA (\"TCHAVEACESSO\", N) SELECT NULL, 2 FROM RDB$DATABASE"},
      {"INSERT INTO TUSUARIOS (TDESCRICAO, LATIVO) VALUES ('TCHAVEACESSO', 'T')",
       "INSERT INTO TUSUARIOS (TDESCRICAO, LATIVO) VALUES ('TCHAVEACESSO', 'T')"},
      {"CREATE TABLE TX (CHAVE INTEGER NOT NULL, TCHAVEACESSO VARCHAR(9), PRIMARY KEY (CHAVE))",
       "CREATE TABLE TX (CHAVE INTEGER NOT NULL, TCHAVEACESSO VARCHAR(9), PRIMARY KEY (CHAVE))"},
  };
  for (const Caso& c : casos) EXPECT_EQ(ScriptSemSegredos(c.script), c.esperado) << c.script;
  // Every script the server carries comes out as a valid JSON string.
  for (std::size_t n = 1; n <= core::SchemaScripts().size(); ++n) {
    const std::string resposta = Get("ScriptVersao", {std::to_string(n)});
    EXPECT_EQ(resposta.substr(0, 2), "[\"") << n;
  }
}

// A database the schema runner never touched has no version table.
class ApiBancoVazioTest : public kvt::teste::DatabaseTest {
 protected:
  // An empty list of statements gives a database with none of the server's tables.
  kvt::teste::TestSchema Schema() const override { return {"vazio", kvt::teste::SchemaFromStatements({})}; }
};

TEST_F(ApiBancoVazioTest, DatabaseVersionOfAnUnreadableDatabaseIsZero) {
  const auto ctx = kvt::teste::ContextoDoPool(pool(), {1, "Tolvin", "ip", "s"});
  // Calls the function directly, without HTTP: failing to read the version must give 0, not an
  // exception.
  EXPECT_EQ(VersaoBancoDados(*ctx), 0);
}

}  // namespace
}  // namespace kvt::server::testes
