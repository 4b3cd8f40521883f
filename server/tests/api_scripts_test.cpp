// Report scripts kept in the database, stored and run as a client does:
// written with the generic insert, run through GetDados of
// "TBD_ScriptSQL.SQLScript" with the script's key and its parameters.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

#include "server/tests/api_teste.h"

namespace kvt::server::testes {
namespace {

using nlohmann::ordered_json;

// Writes SQL texts as rows, runs them by key and compares the rows, the column names or the
// refusal that come back. Each insert returns the new row's key; a script's key goes back as the
// SCRIPT parameter of a run and also ties a declared parameter to its script, so the script has to
// be inserted first. In a result, element 0 is an object keyed by column name and element 1 holds
// the rows, each an array.
class ApiScriptsTest : public ApiTest {
 protected:
  int Inserir(const std::string& classe, const ordered_json& campos) {
    // The reply is a JSON array whose first element is the new row's key. A reply that is not JSON
    // makes parse throw, so the test does not go on with a bad key.
    return ordered_json::parse(Chamar(VerboHttp::Put, "InserirDados", {}, Delta(classe, campos)))[0].get<int>();
  }
  int InserirScript(const std::string& sql) {
    return Inserir("TBD_ScriptSQL", {{"CHAVE", {nullptr, 0, 0}},
                                     {"TDESCRICAO", {"Relatório", 1, 80}},
                                     {"MQUERY", {sql, 5, 0}},
                                     {"LATIVO", {"T", 1, 1}}});
  }
  // Takes the other parameters by value and adds SCRIPT to its own copy. Script 12 with MINIMO "7"
  // gives [{"MINIMO":["7",1,0],"SCRIPT":["12",0,0]}].
  static std::string ParametrosScript(int script, ordered_json outros = ordered_json::object()) {
    outros["SCRIPT"] = {std::to_string(script), 0, 0};
    return ordered_json::array({outros}).dump();
  }
  static std::set<std::string> Colunas(const ordered_json& dataset) {
    std::set<std::string> nomes;
    for (const auto& [nome, descricao] : dataset[0].items()) nomes.insert(nome);
    return nomes;
  }
};

TEST_F(ApiScriptsTest, AStoredScriptRunsWithItsDeclaredParameters) {
  const int script = InserirScript(
      "WITH ATIVOS AS (SELECT CHAVE, TDESCRICAO FROM TUSUARIOS WHERE LATIVO = 'T')\r\n"
      "SELECT TDESCRICAO FROM ATIVOS WHERE CHAVE >= :MINIMO ORDER BY CHAVE");
  // TPARAMETRO holds the name without the colon that the SQL puts before it.
  Inserir("TBD_ParametrosScriptSQL", {{"CHAVE", {nullptr, 0, 0}},
                                      {"NCHSCRIPTSQL", {std::to_string(script), 0, 0}},
                                      {"TPARAMETRO", {"MINIMO", 1, 32}},
                                      {"TDESCRICAO", {"Chave mínima", 1, 40}},
                                      {"NTIPODADO", {"0", 0, 0}}});

  // The value arrives as text and runs as the integer the script declares.
  struct Caso {
    const char* minimo;
    std::vector<std::string> nomes;
  };
  // The script keeps CHAVE >= MINIMO in key order: -5 lets both users through, 0 drops Volmar,
  // whose key must therefore be negative, and 7 is above both keys and leaves no row.
  const Caso casos[] = {{"-5", {"Volmar", "Tolvin"}}, {"0", {"Tolvin"}}, {"7", {}}};
  for (const Caso& c : casos) {
    const ordered_json rows = ordered_json::parse(
        GetDados("TBD_ScriptSQL.SQLScript", ParametrosScript(script, {{"MINIMO", {c.minimo, 1, 0}}})));
    // Holds for 7 as well: a result without rows still describes its columns.
    EXPECT_EQ(rows[0], ordered_json::parse(R"({"TDESCRICAO": [1, 20]})")) << c.minimo;
    std::vector<std::string> nomes;
    for (const auto& linha : rows[1]) nomes.push_back(linha[0].get<std::string>());
    EXPECT_EQ(nomes, c.nomes) << c.minimo;
  }
  EXPECT_FALSE(ctx().Conexao().InTransaction());
}

TEST_F(ApiScriptsTest, SecretColumnsNeverLeaveWhateverTheScriptCallsThem) {
  // A script that names a secret column anywhere does not run at all: what
  // it shows and what it compares are both out of reach.
  const char* casos[] = {
      "SELECT TDESCRICAO, TCHAVEACESSO FROM TUSUARIOS WHERE CHAVE = 1",
      "SELECT TDESCRICAO, TCHAVEACESSO AS X FROM TUSUARIOS WHERE CHAVE = 1",
      "SELECT U.CHAVE AS NUMERO, U.TCHAVEACESSO SENHA FROM TUSUARIOS U WHERE U.CHAVE = 1",
      "SELECT TDESCRICAO, TCHAVEACESSO || '' AS X, UPPER(TCHAVEACESSO) FROM TUSUARIOS WHERE CHAVE = 1",
      "SELECT A.TDESCRICAO, (SELECT B.TCHAVEACESSO FROM TUSUARIOS B WHERE B.CHAVE = A.CHAVE) AS X "
      "FROM TUSUARIOS A WHERE A.CHAVE = 1",
      "WITH S AS (SELECT CHAVE, TCHAVEACESSO AS K FROM TUSUARIOS) SELECT K AS X FROM S WHERE CHAVE = 1",
  };
  const std::string chaveMestre = ctx().Conexao().ScalarText("SELECT TCHAVEACESSO FROM TUSUARIOS WHERE CHAVE = 1");
  // An empty value would be found at position 0 of any reply, and every npos check below would
  // fail for the wrong reason.
  ASSERT_FALSE(chaveMestre.empty());
  for (const char* sql : casos) {
    const kvt::teste::RespostaRest r =
        rest().Enviar("GET", "TServerMethods", "GetDados",
                      {"TBD_ScriptSQL.SQLScript", ParametrosScript(InserirScript(sql)), "False", "0", "False"}, {});
    EXPECT_EQ(r.status, 500) << sql;
    // The message names the table's own column even where the script shows it under an alias,
    // inside a function or through a sub-select.
    EXPECT_EQ(r.Erro(), "O script SQL não pode usar o campo TCHAVEACESSO, que é secreto.") << sql;
    EXPECT_EQ(r.corpo.find(chaveMestre), std::string::npos) << sql;
  }
  // Columns the script does not name are judged by where they come from.
  const ordered_json rows = ordered_json::parse(
      GetDados("TBD_ScriptSQL.SQLScript", ParametrosScript(InserirScript("SELECT TDESCRICAO FROM TUSUARIOS WHERE CHAVE = 1"))));
  EXPECT_EQ(Colunas(rows), std::set<std::string>{"TDESCRICAO"});
}

TEST_F(ApiScriptsTest, AScriptOnlyEverReads) {
  const std::int64_t usuarios = Contar("SELECT COUNT(*) FROM TUSUARIOS");
  const int apagar = InserirScript("DELETE FROM TUSUARIOS WHERE CHAVE > 0");
  const int consulta = InserirScript("SELECT CHAVE FROM TUSUARIOS");
  // Storing the DELETE succeeded, since its key came back; the refusal comes when it is run.
  EXPECT_EQ(
      Erro(VerboHttp::Get, "GetDados", {"TBD_ScriptSQL.SQLScript", ParametrosScript(apagar), "False", "0", "False"}),
      "O script SQL deve ser uma consulta (SELECT).");
  // Run as a command, even a query is refused.
  EXPECT_EQ(
      Erro(VerboHttp::Get, "GetDados", {"TBD_ScriptSQL.SQLScript", ParametrosScript(consulta), "True", "0", "False"}),
      "A instrução TBD_ScriptSQL.SQLScript não está entre as que os clientes executam.");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS"), usuarios);
  // The query refused as a command still runs as a read, with one row per user because it has no
  // WHERE.
  EXPECT_EQ(ordered_json::parse(GetDados("TBD_ScriptSQL.SQLScript", ParametrosScript(consulta)))[1].size(), usuarios);
}

}  // namespace
}  // namespace kvt::server::testes
