// Texts a client writes that reach the engine (search conditions, stored
// report scripts), tried over real HTTP by an ordinary user: whatever form
// of literal hides a sub-select, a generator or a secret column, nothing
// runs; the master's conditions and scripts still do.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/db/transaction_scope.h"
#include "core/tables/sql_nomeado.h"
#include "server/tests/api_teste.h"
#include "testing/hoje_negocio.h"
#include "testing/rest/cliente_rest.h"
#include "testing/usuarios_teste.h"

namespace kvt::server::testes {
namespace {

using nlohmann::ordered_json;
using teste::ClienteRest;
using teste::RespostaRest;

class ApiSqlClienteTest : public ApiTest {
 protected:
  static constexpr int kComum = 20;
  static constexpr int kAdministrador = 21;

  void SetUp() override {
    ApiTest::SetUp();
    Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (10, 'Comum', 'F')");
    Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (11, 'Total', 'T')");
    CriarUsuario(kComum, "comum", 10);
    CriarUsuario(kAdministrador, "admin", 11);
    comum_ = std::make_unique<ClienteRest>(Porta(), "comum", "senha-comum");
  }

  void Executar(const std::string& sql) { pool().Acquire()->Execute(sql); }
  void CriarUsuario(int chave, const std::string& nome, int grupo) {
    Executar(teste::SqlInserirUsuario(nome, "CHAVE, LATIVO, NCHGRUPOPERMISSOES",
                                      std::to_string(chave) + ", 'T', " + std::to_string(grupo)));
    DefinirSenha(chave, "senha-" + nome);
  }
  std::int64_t Gerador() { return pool().Acquire()->ScalarInteger("SELECT GEN_ID(GNANEXOS, 0) FROM RDB$DATABASE"); }

  static std::string Parametro(const std::string& nome, const std::string& valor) {
    return ordered_json::array({{{nome, {valor, 1, 0}}}}).dump();
  }
  RespostaRest GetDadosComo(ClienteRest& cliente, const std::string& classeMetodo, const std::string& parametros) {
    return cliente.Chamar("TServerMethods", "GetDados", {classeMetodo, parametros, "False", "0", "False"}, {});
  }
  static std::string DeltaScript(const std::string& sql) {
    return Delta("TBD_ScriptSQL", {{"CHAVE", {nullptr, 0, 0}},
                                   {"TDESCRICAO", {"Relatório", 1, 80}},
                                   {"MQUERY", {sql, 5, 0}},
                                   {"LATIVO", {"T", 1, 1}}});
  }
  // A script stored by the master user; its key.
  int ScriptDoMestre(const std::string& sql) {
    return ordered_json::parse(Chamar(VerboHttp::Put, "InserirDados", {}, DeltaScript(sql)))[0].get<int>();
  }
  static std::string ParametrosScript(int script) {
    return ordered_json::array({{{"SCRIPT", {std::to_string(script), 0, 0}}}}).dump();
  }

  // The search condition is refused, saying why.
  void EsperarCondicaoRecusada(ClienteRest& cliente, const std::string& condicao, const char* motivo) {
    const RespostaRest r = GetDadosComo(cliente, "TBD_Usuario.SQLPesquisa", Parametro("PESQUISA", condicao));
    EXPECT_EQ(r.status, 500) << condicao.substr(0, 80) << " " << r.corpo;
    EXPECT_TRUE(r.Erro().starts_with("Condição de pesquisa inválida: ")) << condicao.substr(0, 80) << " " << r.corpo;
    EXPECT_NE(r.Erro().find(motivo), std::string::npos) << condicao.substr(0, 80) << " " << r.corpo;
  }

  std::unique_ptr<ClienteRest> comum_;
};

TEST_F(ApiSqlClienteTest, ConditionsHidingWordsInTheEnginesLiteralsAreRefused) {
  const char* condicoes[] = {
      "U.TDESCRICAO = q'<'>' OR (1 IN (SELECT 1 FROM TUSUARIOS X WHERE X.CHAVE = 1 AND "
      "ASCII_VAL(SUBSTRING(X.TCHAVEACESSO FROM 1 FOR 1)) > 80)) OR U.TDESCRICAO = q'<'>'",
      "U.TDESCRICAO = q'<'>' OR GEN_ID(GNANEXOS, 5000) > 0 OR U.TDESCRICAO = q'<'>'",
      "U.TDESCRICAO = q'('),' OR GEN_ID(GNANEXOS, 5000) > 0 OR U.TDESCRICAO = q'(')'",
      "U.TDESCRICAO = Q'[']' OR 1 IN (SELECT GEN_ID(GNANEXOS, 5000) FROM RDB$DATABASE) OR U.TDESCRICAO = Q'[']'",
      "U.TDESCRICAO = q'{'}' OR EXISTS (SELECT 1 FROM TUSUARIOS) OR U.TDESCRICAO = q'{'}'",
      "U.TDESCRICAO = q'!'!' OR GEN_ID(GNANEXOS, 5000) > 0 OR U.TDESCRICAO = q'!'!'",
      "U.TDESCRICAO = q'<'>' OR U.TCHAVEACESSO STARTING WITH '$argon2id' OR U.TDESCRICAO = q'<'>'",
      "U.TDESCRICAO = _UTF8'x' OR \"TCHAVEACESSO\" > ''",
      // A parameter's name as the placeholder reading takes it swallows the
      // quote after it: the engine would get "U.CHAVE = ? OR GEN_ID(...) ...".
      "U.CHAVE = :P' OR GEN_ID(GNANEXOS, 5000) > 0 OR U.TDESCRICAO = q'<'>'",
  };
  const std::int64_t gerador = Gerador();
  for (const char* condicao : condicoes) {
    const std::string parametros =
        ordered_json::array({{{"PESQUISA", {condicao, 1, 0}}, {"P", {"1", 0, 0}}}}).dump();
    const RespostaRest r = GetDadosComo(*comum_, "TBD_Usuario.SQLPesquisa", parametros);
    EXPECT_EQ(r.status, 500) << condicao << " " << r.corpo;
    const bool explicada = r.Erro().starts_with("Condição de pesquisa inválida: ") ||
                           r.Erro() == "A condição de pesquisa não pode usar o campo TCHAVEACESSO.";
    EXPECT_TRUE(explicada) << condicao << " " << r.corpo;
  }
  EXPECT_EQ(Gerador(), gerador);

  // Conditions that were valid still run, literals of every form included.
  for (const char* condicao :
       {"U.TDESCRICAO = 'Tolvin'", "U.TDESCRICAO = q'{Tolvin}'", "U.TDESCRICAO = q'<Tolvin>' OR U.CHAVE = -5",
        "U.TDESCRICAO STARTING WITH _UTF8'Tol'"}) {
    const ordered_json linhas = ordered_json::parse(GetDados("TBD_Usuario.SQLPesquisa", Parametro("PESQUISA", condicao)));
    ASSERT_EQ(linhas[1].size(), 1u) << condicao;
    EXPECT_EQ(linhas[1][0][1], "Tolvin") << condicao;
  }
}

TEST_F(ApiSqlClienteTest, OnlyTheMasterAndFullControlGroupsStoreScripts) {
  const int script = ScriptDoMestre("SELECT CHAVE FROM TUSUARIOS");
  const std::string chave = std::to_string(script);
  struct Chamada {
    std::string metodo;
    std::vector<std::string> segmentos;
    std::string corpo;
  };
  const Chamada chamadas[] = {
      {"AcceptInserirDados", {}, DeltaScript("SELECT TDESCRICAO FROM TUSUARIOS")},
      {"UpdateAtualizarDados", {chave}, Delta("TBD_ScriptSQL", {{"MQUERY", {"SELECT 2 FROM RDB$DATABASE", 5, 0}}})},
      {"CancelExcluirDados", {"TBD_ScriptSQL", chave}, {}},
      {"AcceptInserirDados",
       {},
       Delta("TBD_ParametrosScriptSQL", {{"NCHSCRIPTSQL", {chave, 0, 0}}, {"TPARAMETRO", {"X", 1, 32}}})},
      {"AcceptInserirDados", {}, Delta("TBD_CamposScriptSQL", {{"NCHSCRIPTSQL", {chave, 0, 0}}, {"TCAMPO", {"X", 1, 32}}})},
  };
  const auto Scripts = [this] {
    return pool().Acquire()->ScalarText(
        "SELECT (SELECT LIST(CHAVE || ':' || CAST(MQUERY AS VARCHAR(200)), '|') FROM TSCRIPTSSQL) || '/' || "
        "(SELECT COUNT(*) FROM TPARAMETROS_SCRIPTSQL) || '/' || (SELECT COUNT(*) FROM TCAMPOS_SCRIPTSQL) "
        "FROM RDB$DATABASE");
  };
  const std::string antes = Scripts();
  for (const Chamada& c : chamadas) {
    const RespostaRest r = comum_->Chamar("TServerMethods", c.metodo, c.segmentos, c.corpo);
    EXPECT_EQ(r.status, 500) << c.metodo << " " << r.corpo;
    EXPECT_NE(r.Erro().find("Somente o usuário mestre ou um usuário de grupo com controle total"), std::string::npos)
        << c.metodo << " " << r.corpo;
  }
  EXPECT_EQ(Scripts(), antes);
  // A user of a full-control group stores one; the ordinary user runs it.
  ClienteRest admin(Porta(), "admin", "senha-admin");
  const RespostaRest gravado = admin.Chamar("TServerMethods", "AcceptInserirDados", {}, DeltaScript("SELECT 7 AS N FROM RDB$DATABASE"));
  ASSERT_EQ(gravado.status, 200) << gravado.corpo;
  const int doAdmin = ordered_json::parse(gravado.corpo)[0].get<int>();
  const RespostaRest rodado = GetDadosComo(*comum_, "TBD_ScriptSQL.SQLScript", ParametrosScript(doAdmin));
  ASSERT_EQ(rodado.status, 200) << rodado.corpo;
  EXPECT_EQ(ordered_json::parse(rodado.corpo)[1][0][0], 7);
}

TEST_F(ApiSqlClienteTest, AScriptThatCouldWriteOrReadASecretDoesNotRun) {
  struct Caso {
    const char* sql;
    const char* motivo;
  };
  const Caso casos[] = {
      {"SELECT CHAVE FROM TUSUARIOS WHERE TCHAVEACESSO STARTING WITH '$argon2id'", "campo TCHAVEACESSO"},
      {"SELECT U.CHAVE FROM TUSUARIOS U JOIN RDB$DATABASE D ON U.\"TCHAVEACESSO\" > ''", "campo TCHAVEACESSO"},
      {"SELECT T4 FROM (SELECT * FROM TUSUARIOS) X", "* com a tabela TUSUARIOS"},
      {"SELECT U.* FROM TUSUARIOS U ORDER BY 3", "* com a tabela TUSUARIOS"},
      {"SELECT GEN_ID(GNANEXOS, 5000) FROM RDB$DATABASE", "GEN_ID"},
      {"SELECT gen_id(GNANEXOS, 1) + 0 AS X FROM RDB$DATABASE", "GEN_ID"},
      {"SELECT NEXT VALUE FOR GNANEXOS FROM RDB$DATABASE", "NEXT VALUE FOR"},
      {"SELECT RETORNO FROM NULO(1)", "NULO"},
      {"SELECT (SELECT RETORNO FROM IIF_S('a', 'a', 'b', 'c')) FROM RDB$DATABASE", "IIF_S"},
      {"SELECT q'{'}' AS A, GEN_ID(GNANEXOS, 5000) AS B, q'{'}' FROM RDB$DATABASE", "GEN_ID"},
      {"SELECT 1 FROM RDB$DATABASE WHERE 'a' = q'{a}}'", "lido com certeza"},
  };
  const std::int64_t gerador = Gerador();
  for (const Caso& c : casos) {
    const RespostaRest r = GetDadosComo(*comum_, "TBD_ScriptSQL.SQLScript", ParametrosScript(ScriptDoMestre(c.sql)));
    EXPECT_EQ(r.status, 500) << c.sql << " " << r.corpo;
    EXPECT_TRUE(r.Erro().starts_with("O script SQL não pode")) << c.sql << " " << r.corpo;
    EXPECT_NE(r.Erro().find(c.motivo), std::string::npos) << c.sql << " " << r.corpo;
  }
  EXPECT_EQ(Gerador(), gerador);
  // Words inside literals and comments are only text.
  const int texto = ScriptDoMestre(
      "-- GEN_ID(GNANEXOS, 1) TCHAVEACESSO\r\nSELECT 'GEN_ID(GNANEXOS, 1)' AS A, q'{TCHAVEACESSO}' AS B FROM "
      "RDB$DATABASE");
  const RespostaRest r = GetDadosComo(*comum_, "TBD_ScriptSQL.SQLScript", ParametrosScript(texto));
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(ordered_json::parse(r.corpo)[1][0][0], "GEN_ID(GNANEXOS, 1)");
  EXPECT_EQ(Gerador(), gerador);
}

TEST_F(ApiSqlClienteTest, TheHeaderTextsOfAnAuditRowAreOneLine) {
  const RespostaRest gravada =
      comum_->Chamar("TServerMethods", "GravarAuditoria", {"10.9.9.9\r\nFORGED", "0", "0", "detalhe"}, {});
  ASSERT_EQ(gravada.status, 200) << gravada.corpo;
  EXPECT_EQ(pool().Acquire()->ScalarText("SELECT TESTACAO FROM TAUDITORIAGERAL WHERE NCHUSUARIO = 20"),
            "10.9.9.9 FORGED");
}

std::string Repetir(std::string_view pedaco, int vezes) {
  std::string texto;
  for (int i = 0; i < vezes; ++i) texto += pedaco;
  return texto;
}

// Shapes the engine would parse by a recursion deeper than a worker's stack
// or run for minutes without heeding a cancel, and words outside what a
// condition may say: refused with the reason for the ordinary user and the
// master alike, nothing run, the server still answering.
TEST_F(ApiSqlClienteTest, ConditionsTheEngineCouldNotEndQuicklyAreRefused) {
  struct Caso {
    std::string condicao;
    const char* motivo;
  };
  const Caso casos[] = {
      {"U.TDESCRICAO = 1" + Repetir("||1", 7000), "mais de 8000 bytes"},
      {"U.TDESCRICAO = 1" + Repetir("||1", 600), "mais de 500 operadores"},
      // (15,000 parentheses or 30,000 nested calls do not fit in a request
      // path: the server refuses those before reading them.)
      {Repetir("(", 4000) + "1=1" + Repetir(")", 4000), "mais de 8000 bytes"},
      {Repetir("(", 40) + "1=1" + Repetir(")", 40), "mais de 32 parênteses"},
      {Repetir("ABS(", 2000) + "1" + Repetir(")", 2000) + " = 1", "mais de 8000 bytes"},
      {"'" + std::string(64, 'a') + "' SIMILAR TO '(a|aa)*b'", "a palavra SIMILAR"},
      {"CASE WHEN U.CHAVE = 1 THEN 1 END = 1", "a palavra CASE"},
      {"U.TDESCRICAO COLLATE UNICODE_CI = 'tolvin'", "a palavra COLLATE"},
      {"CURRENT_USER = 'SYSDBA'", "a palavra CURRENT_USER"},
      {"U.RDB$DB_KEY IS NOT NULL", "a palavra RDB$DB_KEY"},
      {"TNAOEXISTE = 1", "a palavra TNAOEXISTE"},
      {"U.DDATAHORA_CADASTRO < 'TODAY'", "lido como data ou hora"},
      // A comment hiding a secret column from a reader that ends it at LF only.
      {"U.CHAVE = 1 -- x\rOR U.TCHAVEACESSO STARTING WITH '$'", "comentário"},
  };
  ClienteRest mestre(Porta(), kUsuario, kSenha);
  const std::int64_t gerador = Gerador();
  for (ClienteRest* cliente : {comum_.get(), &mestre}) {
    for (const Caso& c : casos) EsperarCondicaoRecusada(*cliente, c.condicao, c.motivo);
  }
  EXPECT_EQ(Gerador(), gerador);
  // The largest shapes accepted run on a worker, and the server answers on.
  for (const std::string& condicao :
       {"U.TDESCRICAO = 'Tolvin'" + Repetir(" || ''", 490), "U.CHAVE = 1" + Repetir(" + 0", 499),
        Repetir("(", 32) + "U.TDESCRICAO = 'Tolvin'" + Repetir(")", 32),
        Repetir("ABS(", 32) + "U.CHAVE" + Repetir(")", 32) + " = 20"}) {
    const RespostaRest r = GetDadosComo(*comum_, "TBD_Usuario.SQLPesquisa", Parametro("PESQUISA", condicao));
    ASSERT_EQ(r.status, 200) << condicao.substr(0, 80) << " " << r.corpo;
    EXPECT_EQ(ordered_json::parse(r.corpo)[1].size(), 1u) << condicao.substr(0, 80);
  }
}

// The engine's clock words mean the server's business clock, and its clock
// literals are refused.
TEST_F(ApiSqlClienteTest, ClockWordsInAConditionAreTheBusinessClock) {
  const std::string hoje = teste::HojeSql();
  const std::string amanha = teste::HojeSql(1);
  for (const std::string& condicao :
       {"U.CHAVE = 20 AND CURRENT_DATE = " + hoje,
        "U.CHAVE = 20 AND CURRENT_TIMESTAMP >= " + hoje + " AND CURRENT_TIMESTAMP < " + amanha}) {
    const RespostaRest r = GetDadosComo(*comum_, "TBD_Usuario.SQLPesquisa", Parametro("PESQUISA", condicao));
    ASSERT_EQ(r.status, 200) << condicao << " " << r.corpo;
    EXPECT_EQ(ordered_json::parse(r.corpo)[1].size(), 1u) << condicao;
  }
}

// The engine reads its clock in a text with a sign after the word and in
// every spelling of a literal. Wherever a literal becomes a date or time
// (a conversion, a typed literal, a comparison with a date column or the
// clock) it is refused unless it is digits and separators; the strict
// forms still read, and a text compared with text keeps any form.
TEST_F(ApiSqlClienteTest, ATextReadAsADateIsTakenOnlyInAStrictForm) {
  const char* grafias[] = {"'NOW.'",      "'NOW,'",        "'NOW;'",      "'TODAY.'",     "'TOMORROW/'",
                           "x'4E4F572E'", "q'{NOW.}'",     "_UTF8'NOW.'", "'Yesterday-'", "'TODAY'",
                           "'today'",     "x'544F444159'", "q'{TODAY}'",  "_UTF8'TODAY'"};
  const char* formas[] = {
      "U.DDATAHORA_CADASTRO > %s",
      "CAST(%s AS TIMESTAMP) > CURRENT_TIMESTAMP - 1",
      "TIMESTAMP %s > CURRENT_TIMESTAMP - 1",
      "DATE %s = CURRENT_DATE",
      "CURRENT_DATE = %s",
      "U.CHAVE = 20 AND U.DDATAHORA_CADASTRO BETWEEN '2000-01-01' AND %s",
      "COALESCE(U.DDATAHORA_CADASTRO, %s) IS NOT NULL",
      "U.DDATAHORA_CADASTRO NOT IN (%s)",
      "U.CHAVE = 20 AND U.DDATAHORA_CADASTRO NOT IN ('2000-01-01', %s)",
      "U.DDATAHORA_CADASTRO NOT BETWEEN '2000-01-01' AND %s",
      "%s NOT IN (CURRENT_DATE)",
      "%s NOT BETWEEN CURRENT_DATE - 1 AND CURRENT_DATE",
      "U.CHAVE = 20 AND NOT (U.DDATAHORA_CADASTRO IN (%s))",
  };
  ClienteRest mestre(Porta(), kUsuario, kSenha);
  for (ClienteRest* cliente : {comum_.get(), &mestre}) {
    for (const char* forma : formas) {
      for (const char* grafia : grafias) {
        std::string condicao = forma;
        condicao.replace(condicao.find("%s"), 2, grafia);
        EsperarCondicaoRecusada(*cliente, condicao, "lido como data ou hora");
      }
    }
    for (const std::string& condicao : {
             std::string("U.CHAVE = 20 AND (U.DDATAHORA_CADASTRO IS NULL OR U.DDATAHORA_CADASTRO > '01.01.2000')"),
             std::string("U.CHAVE = 20 AND CAST('2199-01-01 10:00' AS TIMESTAMP) > TIMESTAMP '2000-01-01 10:00:00'"),
             std::string("U.CHAVE = 20 AND CAST(x'323139392D30312D3031' AS DATE) > CURRENT_DATE"),
             std::string("U.CHAVE = 20 AND CURRENT_DATE > '2000-01-01' AND DATE q'{2000-01-01}' < CURRENT_DATE"),
             std::string("U.CHAVE = 20 AND U.TDESCRICAO <> 'NOW.' AND U.TDESCRICAO NOT STARTING WITH 'TODAY'"),
             std::string("U.CHAVE = 20 AND (U.DDATAHORA_CADASTRO IS NULL OR U.DDATAHORA_CADASTRO NOT IN "
                         "('2000-01-01', '01.01.2001') AND U.DDATAHORA_CADASTRO NOT BETWEEN '1900-01-01' AND "
                         "'1900-12-31')"),
             std::string(
                 "U.CHAVE = 20 AND U.TDESCRICAO NOT IN ('TODAY', 'now') AND CURRENT_DATE NOT IN ('2000-01-01')"),
         }) {
      const RespostaRest r = GetDadosComo(*cliente, "TBD_Usuario.SQLPesquisa", Parametro("PESQUISA", condicao));
      ASSERT_EQ(r.status, 200) << condicao << " " << r.corpo;
      EXPECT_EQ(ordered_json::parse(r.corpo)[1].size(), 1u) << condicao;
    }
  }
}

// A report script stored by the master and run by anyone: however a
// comment ends (a lone CR, CR LF, LF, at the end, "/*" inside "/*", never),
// what the engine would run is what is checked; a secret column, a
// generator, a block or a second statement is refused, nothing is read and
// the generator stays where it was.
TEST_F(ApiSqlClienteTest, ScriptsAreCheckedAsTheEngineReadsTheirComments) {
  struct Caso {
    const char* sql;
    const char* motivo;
  };
  const Caso casos[] = {
      {"-- r\rSELECT CHAVE, TDESCRICAO, TCHAVEACESSO FROM TUSUARIOS UNION ALL --\nSELECT 0,'x','y' FROM RDB$DATABASE",
       "campo TCHAVEACESSO"},
      {"-- r\rSELECT GEN_ID(GNANEXOS, 5000) FROM RDB$DATABASE UNION ALL --\nSELECT 0 FROM RDB$DATABASE", "GEN_ID"},
      {"-- r\r\nSELECT TCHAVEACESSO FROM TUSUARIOS", "campo TCHAVEACESSO"},
      {"-- r\nSELECT GEN_ID(GNANEXOS, 5000) FROM RDB$DATABASE", "GEN_ID"},
      {"SELECT GEN_ID(GNANEXOS, 5000) FROM RDB$DATABASE --", "GEN_ID"},
      {"/* /* */ SELECT GEN_ID(GNANEXOS, 5000) FROM RDB$DATABASE /* */", "GEN_ID"},
      {"SELECT 1 FROM RDB$DATABASE /* GEN_ID(GNANEXOS, 5000)", "lido com certeza"},
      {"-- r\rEXECUTE BLOCK RETURNS (X BIGINT) AS BEGIN X = 1; SUSPEND; END", "consulta (SELECT)"},
      {"SELECT 1 FROM RDB$DATABASE; SELECT GEN_ID(GNANEXOS, 5000) FROM RDB$DATABASE", "mais de um comando"},
      {"SELECT CHAVE FROM TUSUARIOS WHERE CHAVE = 20 FOR UPDATE", "consulta (SELECT) que só lê"},
  };
  ClienteRest mestre(Porta(), kUsuario, kSenha);
  const std::int64_t gerador = Gerador();
  for (const Caso& c : casos) {
    const int script = ScriptDoMestre(c.sql);
    for (ClienteRest* cliente : {comum_.get(), &mestre}) {
      const RespostaRest r = GetDadosComo(*cliente, "TBD_ScriptSQL.SQLScript", ParametrosScript(script));
      EXPECT_EQ(r.status, 500) << c.sql << " " << r.corpo;
      EXPECT_TRUE(r.Erro().starts_with("O script SQL ")) << c.sql << " " << r.corpo;
      EXPECT_NE(r.Erro().find(c.motivo), std::string::npos) << c.sql << " " << r.corpo;
      EXPECT_EQ(r.corpo.find("argon2"), std::string::npos) << c.sql;
    }
  }
  EXPECT_EQ(Gerador(), gerador);
  // The comment forms themselves still run around a plain query.
  const int valido = ScriptDoMestre("-- a\rSELECT /* b */ 7 AS N FROM RDB$DATABASE -- c\r\n");
  const RespostaRest r = GetDadosComo(*comum_, "TBD_ScriptSQL.SQLScript", ParametrosScript(valido));
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(ordered_json::parse(r.corpo)[1][0][0], 7);
}

}  // namespace
}  // namespace kvt::server::testes

namespace kvt::server::testes {
namespace {

// A search whose text the engine takes for a select that locks its rows:
// whatever path runs it with a client's condition, the engine's own word
// on the statement's kind refuses it.
class TBD_EmpresaTravada : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_EmpresaTravada";
  static constexpr const char* kTabela = "TEMPRESAS";
  explicit TBD_EmpresaTravada(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  std::string SQLPesquisaTravada() {
    return "SELECT CHAVE FROM TEMPRESAS\r\n" + MontarFiltroPesquisa().ComWhere() + "\r\nFOR UPDATE";
  }
};

void RegistrarEmpresaTravada() {
  static const bool feito = [] {
    core::Tabelas().Registrar<TBD_EmpresaTravada>().Sql("SQLPesquisaTravada", &TBD_EmpresaTravada::SQLPesquisaTravada);
    return true;
  }();
  (void)feito;
}

class ApiRoteirosIsoladosTest : public ApiSqlClienteTest {
 protected:
  RespostaRest Rodar(ClienteRest& cliente, const std::string& sql) {
    return GetDadosComo(cliente, "TBD_ScriptSQL.SQLScript", ParametrosScript(ScriptDoMestre(sql)));
  }
  // A context variable as a connection of the pool sees it.
  std::string VariavelNoPool(const std::string& espaco, const std::string& nome) {
    return pool().Acquire()->ScalarText("SELECT COALESCE(RDB$GET_CONTEXT('" + espaco + "', '" + nome +
                                        "'), '(nada)') FROM RDB$DATABASE");
  }
};

// One user's script sets nothing that another user's script, run on the
// same pooled connections, could read; nor can it move the price view's
// clock, which the server sets for each run and which ends with its
// transaction.
TEST_F(ApiRoteirosIsoladosTest, ScriptsKeepNothingBetweenUsers) {
  ClienteRest mestre(Porta(), kUsuario, kSenha);
  const char* gravam[] = {
      "SELECT RDB$SET_CONTEXT('USER_SESSION', 'S5', 'do outro') AS X FROM RDB$DATABASE",
      "SELECT rdb$set_context('USER_TRANSACTION', 'S5', 'do outro') AS X FROM RDB$DATABASE",
      "SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'KVT_AGORA', '2100-01-01 10:00:00') AS X, V.CHAVE "
      "FROM VTABELA_PRECO_PRODUTO V",
      "SELECT 1 FROM RDB$DATABASE WHERE RDB$SET_CONTEXT('USER_SESSION', 'S5', :VALOR) = 0",
  };
  const int leitura = ScriptDoMestre(
      "SELECT COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'S5'), '(nada)') AS S5, "
      "RDB$GET_CONTEXT('USER_TRANSACTION', 'KVT_AGORA') AS AGORA FROM RDB$DATABASE");
  for (int rodada = 0; rodada < 4; ++rodada) {
    for (const char* sql : gravam) {
      for (ClienteRest* cliente : {comum_.get(), &mestre}) {
        const RespostaRest r = Rodar(*cliente, sql);
        EXPECT_EQ(r.status, 500) << sql << " " << r.corpo;
        EXPECT_EQ(r.Erro(),
                  "O script SQL não pode usar RDB$SET_CONTEXT: um script não guarda nada para quem usa a conexão "
                  "depois.")
            << sql;
      }
    }
    for (ClienteRest* cliente : {&mestre, comum_.get()}) {
      const RespostaRest r = GetDadosComo(*cliente, "TBD_ScriptSQL.SQLScript", ParametrosScript(leitura));
      ASSERT_EQ(r.status, 200) << r.corpo;
      const ordered_json linha = ordered_json::parse(r.corpo)[1][0];
      EXPECT_EQ(linha[0], "(nada)");
      // The server's own moment is there while the script runs...
      EXPECT_TRUE(linha[1].is_string() && !linha[1].get<std::string>().empty()) << r.corpo;
    }
  }
  // ...and no longer once its transaction ended.
  EXPECT_EQ(VariavelNoPool("USER_TRANSACTION", "KVT_AGORA"), "(nada)");
  EXPECT_EQ(VariavelNoPool("USER_SESSION", "KVT_AGORA"), "(nada)");
  EXPECT_EQ(VariavelNoPool("USER_SESSION", "S5"), "(nada)");
}

// What the engine tells about itself (other users' statements with their
// literals, the security tables, the database's path) reaches only the
// scripts of the master and of full-control users.
TEST_F(ApiRoteirosIsoladosTest, TheEnginesOwnTablesAndSystemContextAreForAdministrators) {
  struct Caso {
    const char* sql;
    const char* palavra;  // named in the refusal
    bool administradoresLeem;
  };
  const Caso casos[] = {
      {"SELECT S.MON$SQL_TEXT FROM MON$STATEMENTS S", "MON$SQL_TEXT", true},
      {"SELECT COUNT(*) AS N FROM \"MON$ATTACHMENTS\"", "MON$ATTACHMENTS", true},
      {"SELECT a.mon$remote_address FROM mon$attachments a", "MON$REMOTE_ADDRESS", true},
      {"SELECT SEC$USER_NAME FROM SEC$USERS", "SEC$USER_NAME", false},
      {"SELECT RDB$GET_CONTEXT('SYSTEM', 'DB_NAME') AS D FROM RDB$DATABASE", "RDB$GET_CONTEXT", true},
      {"SELECT RDB$GET_CONTEXT('SYS' || 'TEM', 'DB_NAME') AS D FROM RDB$DATABASE", "RDB$GET_CONTEXT", true},
      {"SELECT RDB$GET_CONTEXT(q'{SYSTEM}', 'DB_NAME') AS D FROM RDB$DATABASE", "RDB$GET_CONTEXT", true},
      {"SELECT RDB$GET_CONTEXT(R.RDB$CHARACTER_SET_NAME, 'DB_NAME') AS D FROM RDB$DATABASE R", "RDB$GET_CONTEXT",
       false},
  };
  ClienteRest mestre(Porta(), kUsuario, kSenha);
  ClienteRest admin(Porta(), "admin", "senha-admin");
  const std::string banco =
      pool().Acquire()->ScalarText("SELECT RDB$GET_CONTEXT('SYSTEM', 'DB_NAME') FROM RDB$DATABASE");
  for (const Caso& c : casos) {
    const int script = ScriptDoMestre(c.sql);
    const RespostaRest r = GetDadosComo(*comum_, "TBD_ScriptSQL.SQLScript", ParametrosScript(script));
    EXPECT_EQ(r.status, 500) << c.sql << " " << r.corpo;
    EXPECT_TRUE(r.Erro().starts_with(std::string("O script SQL não pode ler ") + c.palavra)) << c.sql << " " << r.corpo;
    EXPECT_EQ(r.corpo.find(banco), std::string::npos) << c.sql;
    if (!c.administradoresLeem) continue;
    for (ClienteRest* cliente : {&mestre, &admin}) {
      const RespostaRest lido = GetDadosComo(*cliente, "TBD_ScriptSQL.SQLScript", ParametrosScript(script));
      EXPECT_EQ(lido.status, 200) << c.sql << " " << lido.corpo;
    }
  }
  // The user's own namespaces, named plainly, stay open to everyone.
  const RespostaRest proprio =
      Rodar(*comum_,
            "SELECT RDB$GET_CONTEXT('USER_SESSION', 'X') AS A, RDB$GET_CONTEXT('USER_TRANSACTION', 'X') AS B "
            "FROM RDB$DATABASE");
  EXPECT_EQ(proprio.status, 200) << proprio.corpo;
}

// Signs glued in a run nest in the engine one inside the other, and a text
// computed into a date may be the engine's clock: both refused with their
// reasons, for the ordinary user and the master, and the server answers on.
TEST_F(ApiRoteirosIsoladosTest, GluedSignsAndComputedClocksAreRefused) {
  struct Caso {
    std::string condicao;
    const char* motivo;
  };
  const Caso casos[] = {
      {"U.CHAVE = " + Repetir("-+", 3990) + "1", "mais de 500 operadores"},
      {"U.CHAVE = 1" + Repetir("*-", 251) + "1", "mais de 500 operadores"},
      {"U.DDATAHORA_CADASTRO < CAST('N'||'OW' AS TIMESTAMP)", "a conversão para TIMESTAMP só aceita um texto literal"},
      {"U.DDATAHORA_CADASTRO < CAST(UPPER('n')||'ow' AS TIMESTAMP)", "a conversão para TIMESTAMP"},
      {"U.DDATAHORA_CADASTRO < CAST(U.TDESCRICAO AS DATE)", "a conversão para DATE"},
  };
  ClienteRest mestre(Porta(), kUsuario, kSenha);
  for (ClienteRest* cliente : {comum_.get(), &mestre}) {
    for (const Caso& c : casos) EsperarCondicaoRecusada(*cliente, c.condicao, c.motivo);
    // A long word comes back cut short, whatever refuses it.
    for (const std::string& condicao : {Repetir("F", 3000) + "(1) = 1", "_" + Repetir("I", 3000) + " = 1"}) {
      const RespostaRest r = GetDadosComo(*cliente, "TBD_Usuario.SQLPesquisa", Parametro("PESQUISA", condicao));
      EXPECT_EQ(r.status, 500) << r.corpo.substr(0, 80);
      EXPECT_LT(r.corpo.size(), 300u) << r.corpo.substr(0, 80);
    }
    const RespostaRest vivo =
        GetDadosComo(*cliente, "TBD_Usuario.SQLPesquisa",
                     Parametro("PESQUISA", "U.CHAVE = " + Repetir("-+", 240) +
                                               "20 AND CAST('2199-01-01' AS DATE) > CAST(_UTF8'2000-01-01' AS DATE)"));
    ASSERT_EQ(vivo.status, 200) << vivo.corpo;
    EXPECT_EQ(ordered_json::parse(vivo.corpo)[1].size(), 1u);
  }
}

// The engine's word on the statement's kind holds on every path that runs a
// client's condition: a read over HTTP, a command and a description.
TEST_F(ApiRoteirosIsoladosTest, AConditionRunsOnlyInAPlainSelectOnEveryPath) {
  RegistrarEmpresaTravada();
  const char* kNomeado = "TBD_EmpresaTravada.SQLPesquisaTravada";
  const std::string kLeituraSimples = "Condição de pesquisa inválida: a consulta deixaria de ser uma leitura simples.";
  const RespostaRest r = GetDadosComo(*comum_, kNomeado, Parametro("PESQUISA", "CHAVE = 20"));
  EXPECT_EQ(r.status, 500) << r.corpo;
  EXPECT_EQ(r.Erro(), kLeituraSimples) << r.corpo;

  core::Parametros condicao;
  condicao.ParamByName("PESQUISA").SetText("CHAVE = 20");
  const auto Mensagem = [](const std::function<void()>& chamada) {
    try {
      chamada();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("(aceito)");
  };
  core::db::TransactionScope transacao(ctx().Conexao());
  EXPECT_EQ(Mensagem([&] { core::ExecutarClasseMetodo(ctx(), kNomeado, &condicao); }), kLeituraSimples);
  EXPECT_EQ(Mensagem([&] { core::DescreverClasseMetodo(ctx(), kNomeado, &condicao); }), kLeituraSimples);
  // Without a client's condition the server's own text is its own business.
  EXPECT_EQ(Mensagem([&] { core::ExecutarClasseMetodo(ctx(), kNomeado); }), "(aceito)");
}

}  // namespace
}  // namespace kvt::server::testes
