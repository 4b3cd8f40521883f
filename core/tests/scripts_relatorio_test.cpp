/*
 * Runs report scripts stored as rows of TSCRIPTSSQL against a real database. A call to
 * TBD_ScriptSQL.SQLScript finds the row whose key is in the SCRIPT parameter, converts the other
 * parameters to the types declared in TPARAMETROS_SCRIPTSQL and yields the stored text to prepare
 * or run. It is reached through the same Class.Method calls as the fixed queries of the table
 * classes. A script is accepted only as a query inside a read-only transaction, so the tests that
 * expect one to work open a TransactionScope first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/system_tables/scripts_relatorio.h"
#include "core/system_tables/usuario.h"
#include "core/tables/escrita_generica.h"
#include "core/tables/sql_nomeado.h"
#include "testing/banco_real.h"

namespace kvt::core {
namespace {

using db::TransactionMode;
using db::TransactionScope;

// Holds three scripts with fixed keys that the tests refer to by number: 1 is a query with two
// typed parameters, 2 is a DELETE that must be refused, and 3 is an inactive query that uses
// SCRIPT itself.
class ScriptsRelatorioTest : public teste::TesteBancoReal {
 protected:
  void SetUp() override {
    TesteBancoReal::SetUp();
    // The text opens with a line comment ended by a line break, so the query check has to look
    // past it to find SELECT. It uses MINIMO and DESDE but not SCRIPT.
    Executar(
        "INSERT INTO TSCRIPTSSQL (CHAVE, TDESCRICAO, LATIVO, MQUERY) VALUES (1, 'Usuários', 'T', "
        "'-- usuários cadastrados a partir de um dia\r\nSELECT CHAVE, TDESCRICAO FROM TUSUARIOS "
        "WHERE CHAVE >= :MINIMO AND DDATAHORA_CADASTRO >= :DESDE ORDER BY CHAVE')");
    Executar("INSERT INTO TSCRIPTSSQL (CHAVE, TDESCRICAO, LATIVO, MQUERY) VALUES (2, 'Apagar', 'T', "
             "'DELETE FROM TUSUARIOS')");
    // LATIVO 'F' keeps this one out of the list of available scripts, but it still runs when asked
    // for by key.
    Executar("INSERT INTO TSCRIPTSSQL (CHAVE, TDESCRICAO, LATIVO, MQUERY) VALUES (3, 'Próprio', 'F', "
             "'SELECT CAST(:SCRIPT AS INTEGER) FROM RDB$DATABASE')");
    Executar("INSERT INTO TPARAMETROS_SCRIPTSQL (NCHSCRIPTSQL, TPARAMETRO, TDESCRICAO, NTIPODADO) "
             "VALUES (1, 'MINIMO', 'Chave mínima', 0)");
    // The name is in lower case while the script says :DESDE, so the declared type is found only
    // if the match ignores case.
    Executar("INSERT INTO TPARAMETROS_SCRIPTSQL (NCHSCRIPTSQL, TPARAMETRO, TDESCRICAO, NTIPODADO) "
             "VALUES (1, 'desde', 'Desde', 3)");
    Executar("INSERT INTO TCAMPOS_SCRIPTSQL (NCHSCRIPTSQL, TCAMPO, TDESCRICAO, LATIVO) "
             "VALUES (1, 'tdescricao', 'Nome', 'T')");
  }
  void Executar(const std::string& sql) { ctx().Conexao().Execute(sql); }
};

// Chooses the script by key; the caller adds the values that the script's own text needs.
Parametros ParametrosScript(int script) {
  Parametros p;
  p.ParamByName("SCRIPT").SetInteger(script);
  return p;
}

TEST_F(ScriptsRelatorioTest, AScriptRunsAsAReadOnlyQueryWithItsDeclaredTypes) {
  Parametros p = ParametrosScript(1);
  p.ParamByName("MINIMO").SetText("1");
  // The time of day is there to be lost: the declared type is a date, so only 01/01/2000 may
  // remain.
  p.ParamByName("DESDE").SetText("01/01/2000 15:45:00");
  TransactionScope leitura(ctx().Conexao(), TransactionMode::ReadOnly);

  // Preparing drops SCRIPT from the prepared list, not from p: the query further down takes the
  // same p and could not find the script without it.
  const SqlPreparado preparado = PrepararClasseMetodo(ctx(), "TBD_ScriptSQL.SQLScript", &p);
  EXPECT_EQ(preparado.parametros.size(), 2u);  // SCRIPT is not used by the text, so it goes
  const Parametro* minimo = preparado.parametros.FindParam("MINIMO");
  ASSERT_NE(minimo, nullptr);
  EXPECT_EQ(minimo->type, DataType::Integer);
  EXPECT_EQ(minimo->value, Value(std::int64_t{1}));
  const Parametro* desde = preparado.parametros.FindParam("DESDE");
  ASSERT_NE(desde, nullptr);
  EXPECT_EQ(desde->type, DataType::Date);  // the day at midnight
  EXPECT_EQ(desde->value.AsDateTime(), DateTime::FromDate(2000, 1, 1));

  const TKVTClientDataSet cds = ConsultarClasseMetodo(ctx(), "TBD_ScriptSQL.SQLScript", &p);
  // Fields count from 0 in SELECT order, so field 1 is TDESCRICAO.
  ASSERT_EQ(cds.Linhas().RecordCount(), 1u);
  EXPECT_EQ(cds.Linhas().AsText(0, 1), "Tolvin");
}

TEST_F(ScriptsRelatorioTest, ValuesTakeTheTypeTheScriptDeclares) {
  // Each case gives the declared type, the value passed and what must come out of preparation.
  // With tdpExtended the text 2,5 becomes the real 2.5, the comma being the decimal mark; with
  // tdpDate, 15/03/2026 10:20:00 keeps only its day. The NULL case shows that the declared type is
  // not applied when there is no value to convert.
  const struct {
    int tipo;
    Value passado;
    DataType tipoEsperado;
    Value esperado;
  } casos[] = {
      {tdpInteger, Value("42"), DataType::Integer, Value(std::int64_t{42})},
      {tdpString, Value(std::int64_t{42}), DataType::Text, Value("42")},
      {tdpExtended, Value("2,5"), DataType::Real, Value(2.5)},
      {tdpDate, Value("15/03/2026 10:20:00"), DataType::Date, Value::Date(DateTime::FromDate(2026, 3, 15))},
      {tdpDateTime, Value("15/03/2026 10:20:00"), DataType::DateTime,
       Value::Timestamp(DateTime::FromDate(2026, 3, 15) + DateTime::FromTime(10, 20).Serial())},
      {tdpTime, Value("10:20:00"), DataType::Time, Value::Time(DateTime::FromTime(10, 20))},
      {tdpBoolean, Value("T"), DataType::Text, Value("T")},  // kept as it came
      {tdpInteger, Value(), DataType::Unknown, Value()},      // NULL stays NULL
  };
  // Parameters that the text does not mention are dropped, so :V has to appear for FindParam to
  // return anything.
  Executar("UPDATE TSCRIPTSSQL SET MQUERY = 'SELECT 1 FROM RDB$DATABASE WHERE :V IS NOT NULL OR 1 = 1' "
           "WHERE CHAVE = 1");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tipo);
    // These writes come before the read-only scope of this round opens; the scope of the previous
    // round ended with its loop body.
    Executar("DELETE FROM TPARAMETROS_SCRIPTSQL");
    Executar("INSERT INTO TPARAMETROS_SCRIPTSQL (NCHSCRIPTSQL, TPARAMETRO, NTIPODADO) VALUES (1, 'V', " +
             std::to_string(c.tipo) + ")");
    TransactionScope leitura(ctx().Conexao(), TransactionMode::ReadOnly);
    Parametros p = ParametrosScript(1);
    p.ParamByName("V") = c.passado;
    const SqlPreparado preparado = PrepararClasseMetodo(ctx(), "TBD_ScriptSQL.SQLScript", &p);
    const Parametro* v = preparado.parametros.FindParam("V");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, c.tipoEsperado);
    EXPECT_EQ(v->value, c.esperado);
  }
}

// MINIMO is declared as an integer, so "um" already fails while the statement is being prepared.
TEST_F(ScriptsRelatorioTest, AValueThatDoesNotConvertIsAnError) {
  Parametros p = ParametrosScript(1);
  p.ParamByName("MINIMO").SetText("um");
  TransactionScope leitura(ctx().Conexao(), TransactionMode::ReadOnly);
  EXPECT_THROW(PrepararClasseMetodo(ctx(), "TBD_ScriptSQL.SQLScript", &p), ConversionError);
}

TEST_F(ScriptsRelatorioTest, ATextThatUsesScriptKeepsIt) {
  Parametros p = ParametrosScript(3);
  TransactionScope leitura(ctx().Conexao(), TransactionMode::ReadOnly);
  // The script selects its own :SCRIPT, so the parameter survives the pruning and its value, 3,
  // comes back as the result.
  EXPECT_EQ(ObterInteiroClasseMetodo(ctx(), "TBD_ScriptSQL.SQLScript", &p), 3);
}

TEST_F(ScriptsRelatorioTest, ScriptsRunOnlyAsQueriesInReadOnlyTransactions) {
  // Turns the expected exception into its text so that exact messages can be compared. The marker
  // returned when nothing is thrown matches none of them, and an exception of another type escapes
  // and fails the test.
  const auto mensagem = [&](auto&& executar) -> std::string {
    try {
      executar();
    } catch (const TExcecoesWebService& e) {
      return e.what();
    }
    return "(nenhum erro)";
  };
  const std::string somenteLeitura =
      "Scripts SQL só podem ser executados como consulta, em transação somente de leitura.";
  Parametros um = ParametrosScript(1);
  Parametros dois = ParametrosScript(2);
  // No transaction, a writing one, and the execute mode of the generic read.
  EXPECT_EQ(mensagem([&] { ConsultarClasseMetodo(ctx(), "TBD_ScriptSQL.SQLScript", &um); }), somenteLeitura);
  {
    // A scope opened without a mode does not count as read-only.
    TransactionScope escrita(ctx().Conexao());
    EXPECT_EQ(mensagem([&] { ConsultarClasseMetodo(ctx(), "TBD_ScriptSQL.SQLScript", &um); }), somenteLeitura);
    // Script 2 is a DELETE, yet the message is the one about the transaction: that refusal comes
    // ahead of the look at the text.
    EXPECT_EQ(mensagem([&] { ExecutarClasseMetodo(ctx(), "TBD_ScriptSQL.SQLScript", &dois); }), somenteLeitura);
  }
  TransactionScope leitura(ctx().Conexao(), TransactionMode::ReadOnly);
  // With the read-only transaction in place the text itself is judged, and the DELETE gets its own
  // message.
  EXPECT_EQ(mensagem([&] { ConsultarClasseMetodo(ctx(), "TBD_ScriptSQL.SQLScript", &dois); }),
            "O script SQL deve ser uma consulta (SELECT).");
  // A key with no row and a missing SCRIPT parameter end in the same message.
  Parametros inexistente = ParametrosScript(99);
  Parametros semChave;
  EXPECT_EQ(mensagem([&] { ConsultarClasseMetodo(ctx(), "TBD_ScriptSQL.SQLScript", &inexistente); }),
            "Script não encontrado.");
  EXPECT_EQ(mensagem([&] { ConsultarClasseMetodo(ctx(), "TBD_ScriptSQL.SQLScript", &semChave); }),
            "Script não encontrado.");
  leitura.Rollback();
  // The DELETE of script 2 was asked for twice; users still being there shows that neither call
  // ran it.
  EXPECT_GT(ctx().Conexao().ScalarInteger("SELECT COUNT(*) FROM TUSUARIOS"), 0);
}

TEST(ScriptsConsultaTest, OnlyQueriesPass) {
  // Blanks and comments ahead of the statement are skipped, then its first whole word decides:
  // SELECTED is not SELECT, and a SELECT inside a comment does not count. A text that is empty,
  // only a comment, or an unclosed comment has no such word and is no query.
  const struct {
    const char* sql;
    bool consulta;
  } casos[] = {
      {"SELECT 1 FROM RDB$DATABASE", true},
      {"  select 1 from rdb$database", true},
      {"WITH X AS (SELECT 1 A FROM RDB$DATABASE) SELECT A FROM X", true},
      {"/* relatório */ -- mensal\r\nSELECT 1 FROM RDB$DATABASE", true},
      {"SELECTED", false},
      {"DELETE FROM TUSUARIOS", false},
      {"EXECUTE BLOCK AS BEGIN DELETE FROM TUSUARIOS; END", false},
      {"/* SELECT */ UPDATE TUSUARIOS SET LATIVO = 'F'", false},
      {"-- SELECT", false},
      {"/* sem fim", false},
      {"", false},
  };
  for (const auto& c : casos) EXPECT_EQ(EConsultaSQL(c.sql), c.consulta) << c.sql;
}

TEST_F(ScriptsRelatorioTest, ListsParametersColumnsAndCascade) {
  // Scripts 1 and 2 are active; script 3 is not listed.
  EXPECT_EQ(ConsultarClasseMetodo(ctx(), "TBD_ScriptSQL.SQLListaScriptsDisponiveis").Linhas().RecordCount(), 2u);
  Parametros p = ParametrosScript(1);
  EXPECT_EQ(ConsultarClasseMetodo(ctx(), "TBD_ParametrosScriptSQL.SQLObterParametrosScript", &p).Linhas().RecordCount(),
            2u);
  EXPECT_EQ(ConsultarClasseMetodo(ctx(), "TBD_CamposScriptSQL.SQLObterCamposScript", &p).Linhas().RecordCount(), 1u);
  p.ParamByName("CAMPO").SetText("TDESCRICAO");  // stored in lower case
  const int chaveCampo = ObterInteiroClasseMetodo(ctx(), "TBD_CamposScriptSQL.SQLChaveCampoScript", &p);
  EXPECT_GT(chaveCampo, 0);
  p.ParamByName("SCRIPT").SetInteger(3);
  // The column belongs to script 1, so under script 3 no row matches and the integer read gives 0.
  EXPECT_EQ(ObterInteiroClasseMetodo(ctx(), "TBD_CamposScriptSQL.SQLChaveCampoScript", &p), 0);

  // Deleting a script takes its parameters and columns along.
  ASSERT_TRUE(ControlarExclusaoRelacionados(ctx(), "TSCRIPTSSQL", 1, false, 0));
  // The related rows are handled before the script's own row, and ASSERT_TRUE stops the test if
  // that first step fails.
  ASSERT_TRUE(ExcluirDados(ctx(), "TBD_ScriptSQL", 1, false));
  // Only script 1 was given parameters and columns, so both tables must end up empty.
  EXPECT_EQ(ctx().Conexao().ScalarInteger("SELECT COUNT(*) FROM TPARAMETROS_SCRIPTSQL"), 0);
  EXPECT_EQ(ctx().Conexao().ScalarInteger("SELECT COUNT(*) FROM TCAMPOS_SCRIPTSQL"), 0);
}

}  // namespace
}  // namespace kvt::core
