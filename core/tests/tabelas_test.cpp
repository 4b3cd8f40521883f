/*
 * Tests the layer that ties a class to a database table through a Coluna enum, and the
 * Class.Method calls that run its SQL. TBD_Teste supplies the columns and query texts, and
 * RegistrarTeste enters it in the process-wide registry returned by Tabelas(). Tests then reach it
 * by name, through DefineClasse and InstanciarClasse, or by type, through AbrirTabela, which gives
 * a row object to read and edit. Parameters arrive as Parametros or JSON, and results leave as row
 * sets, single values or dataset JSON. Registration has to come before a lookup by name, so the
 * fixture's SetUp takes care of it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/db/connection_pool.h"
#include "core/errors/excecoes_web_service.h"
#include "core/tables/base_tabelas_bd.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "testing/banco_real.h"

namespace kvt::core {
namespace {

// A table of the tests' own, with one column of each kind the accessors treat apart.
class TBD_Teste : public TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Teste";
  static constexpr const char* kTabela = "TTESTES";
  // The enumerators and the entries of kColunas must stay in the same order.
  enum class Coluna { Chave, Descricao, Ativo, FlagInteira, Hora, Empresa };
  static constexpr DescricaoColuna kColunas[] = {
      ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", DataType::Text, 60},
      {Coluna::Ativo, "LATIVO", DataType::Text, 1},
      {Coluna::FlagInteira, "LFLAG_INT", DataType::SmallInt},
      {Coluna::Hora, "DHORA", DataType::Time},
      {Coluna::Empresa, "NCHEMPRESA", DataType::Integer},
  };
  // Stops the build if the list and the enum drift apart. Empresa is the last enumerator, so a
  // column added after it must be named here as well.
  static_assert(ColunasEmOrdem(kColunas, Coluna::Empresa));

  explicit TBD_Teste(RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }

  // The ORDER BY matters: tests that read a single value or a row by position count on the lowest
  // key coming first.
  std::string SQLPorEmpresa() { return "SELECT CHAVE, TDESCRICAO FROM TTESTES WHERE NCHEMPRESA = :EMPRESA ORDER BY CHAVE"; }
  // The condition never holds, so the result has its column but no rows.
  std::string SQLNada() { return "SELECT CHAVE FROM TTESTES WHERE 1 = 0"; }
  // The filter is built on each call from the parameters the object holds at that moment. ComWhere
  // brings its own WHERE, so the fixed part must not have one.
  std::string SQLPesquisa() override { return "SELECT * FROM TTESTES\r\n" + MontarFiltroPesquisa().ComWhere(); }
};

void RegistrarTeste() {
  // A local static is initialised once per process, so the class is registered a single time
  // however many tests call this.
  static const bool feito = [] {
    Tabelas()
        .Registrar<TBD_Teste>()
        .Sql("SQLPorEmpresa", &TBD_Teste::SQLPorEmpresa)
        .Sql("SQLNada", &TBD_Teste::SQLNada);
    return true;
  }();
  (void)feito;
}

class TabelasTest : public teste::TesteComContexto {
 protected:
  teste::TestSchema Schema() const override {
    // Companies 1, 1 and 2 own rows 1, 2 and 3, and the counts expected in the tests rest on that.
    // Row 3 is NULL in both flags and in the time.
    return {"tabelas",
            teste::SchemaFromStatements({
                "CREATE TABLE TTESTES (CHAVE INTEGER NOT NULL PRIMARY KEY, TDESCRICAO VARCHAR(60), "
                "LATIVO VARCHAR(1), LFLAG_INT SMALLINT, DHORA TIME, NCHEMPRESA INTEGER)",
                "INSERT INTO TTESTES VALUES (1, 'um', 'T', 1, '08:30:00', 1)",
                "INSERT INTO TTESTES VALUES (2, 'dois', 'F', 0, NULL, 1)",
                "INSERT INTO TTESTES VALUES (3, 'três', NULL, NULL, NULL, 2)",
            })};
  }
  // Nobody logged in.
  UsuarioServidor Usuario() const override { return {}; }
  void SetUp() override {
    TesteComContexto::SetUp();
    RegistrarTeste();
  }
};

TEST_F(TabelasTest, ClassesAndMethodsAreFoundByNameIgnoringAsciiCase) {
  EXPECT_EQ(Tabelas().DefineClasse("tbd_teste").NomeTabela(), "TTESTES");
  try {
    Tabelas().DefineClasse("TBD_Nada");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "A classe 'TBD_Nada' não foi encontrada ou pode não estar registrada.");
  }
  auto obj = Tabelas().DefineClasse("TBD_Teste").InstanciarClasse(ctx());
  // The name was registered as SQLPorEmpresa; methods, like classes, are found whatever the case
  // of their ASCII letters.
  EXPECT_FALSE(obj->ExecutarMetodo("sqlporempresa", nullptr).empty());
  try {
    obj->ExecutarMetodo("SQLInexistente", nullptr);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Erro Interno Classe. O Método \"SQLInexistente\" não é um método da classe \"TBD_Teste\".");
  }
}

TEST_F(TabelasTest, UnusedParametersAreDroppedBeforeTheTextRuns) {
  Parametros p;
  p.ParamByName("EMPRESA").SetInteger(1);
  p.ParamByName("CHAVE").SetInteger(99);
  p.ParamByName("OUTRO").SetText("x");
  // Blanks around the class and method names are ignored.
  const TKVTClientDataSet cds = ConsultarClasseMetodo(ctx(), " TBD_Teste . SQLPorEmpresa ", &p);
  EXPECT_EQ(cds.RecordCount(), 2u);
  const SqlPreparado prep = PrepararClasseMetodo(ctx(), "TBD_Teste.SQLPorEmpresa", &p);
  // The text mentions CHAVE only as a column, without a colon, so the parameter of that name goes,
  // as does OUTRO. Only :EMPRESA is a real use.
  ASSERT_EQ(prep.parametros.size(), 1u);
  EXPECT_EQ(prep.parametros[0].name, "EMPRESA");
}

TEST_F(TabelasTest, CadastroFiltersByKeyAndCompany) {
  auto obj = Tabelas().DefineClasse("TBD_Teste").InstanciarClasse(ctx());
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(1);
  p.ParamByName("EMPRESA").SetInteger(1);
  // Each parameter adds one condition, the first with WHERE and the next with AND. Every piece
  // carries its own line breaks, hence the blank lines in the expected text.
  EXPECT_EQ(obj->ExecutarMetodo("SQLCadastro", &p),
            "SELECT * FROM TTESTES\r\n\r\n WHERE (CHAVE = :CHAVE)\r\n\r\n AND (NCHEMPRESA = :EMPRESA)\r\n");
  auto bare = Tabelas().DefineClasse("TBD_Teste").InstanciarClasse(ctx());
  // Without parameters there is no WHERE at all, so the text selects the whole table.
  EXPECT_EQ(bare->ExecutarMetodo("SQLCadastro", nullptr), "SELECT * FROM TTESTES\r\n");
}

TEST_F(TabelasTest, SearchConditionsAreCheckedAndCompanyFollowsThem) {
  Parametros p;
  p.ParamByName("PESQUISA").SetText("TDESCRICAO LIKE 'd%'");
  p.ParamByName("EMPRESA").SetInteger(1);
  // Company 1 owns "um" and "dois"; the search text leaves only "dois".
  EXPECT_EQ(ConsultarClasseMetodo(ctx(), "TBD_Teste.SQLPesquisa", &p).RecordCount(), 1u);

  Parametros semPesquisa;
  semPesquisa.ParamByName("EMPRESA").SetInteger(1);
  auto obj = Tabelas().DefineClasse("TBD_Teste").InstanciarClasse(ctx());
  // The company condition is added only along with a search: EMPRESA by itself leaves no trace in
  // the text.
  EXPECT_EQ(obj->ExecutarMetodo("SQLPesquisa", &semPesquisa).find("NCHEMPRESA"), std::string::npos);

  Parametros ataque;
  // PESQUISA becomes part of the SQL inside parentheses, so a text that closes them early and adds
  // a second statement is refused. The three rows counted afterwards show that nothing was
  // deleted.
  ataque.ParamByName("PESQUISA").SetText("1=1) OR (1=1; DELETE FROM TTESTES");
  EXPECT_THROW(ConsultarClasseMetodo(ctx(), "TBD_Teste.SQLPesquisa", &ataque), TExcecoesWebService);
  EXPECT_EQ(ConsultarClasseMetodo(ctx(), "TBD_Teste.SQLCadastro").RecordCount(), 3u);
}

TEST_F(TabelasTest, SearchFilterIsAValueBuiltAnewForEachText) {
  Parametros p;
  p.ParamByName("START_PESQUISA").SetInteger(0);
  p.ParamByName("PESQUISA").SetText("TDESCRICAO LIKE 'd%'");
  p.ParamByName("EMPRESA").SetInteger(1);
  // The search filter writes the company in as a number, where SQLCadastro keeps :EMPRESA.
  // START_PESQUISA remains a parameter, compared with 0.
  const std::string condicoes =
      "\r\n WHERE (0 = :START_PESQUISA)\r\n\r\n AND (TDESCRICAO LIKE 'd%')\r\n\r\n AND (NCHEMPRESA = 1)\r\n";
  auto obj = Tabelas().DefineClasse("TBD_Teste").InstanciarClasse(ctx());
  // The same object asked twice gives the same text: nothing of the first stays.
  EXPECT_EQ(obj->ExecutarMetodo("SQLPesquisa", &p), "SELECT * FROM TTESTES\r\n" + condicoes);
  EXPECT_EQ(obj->ExecutarMetodo("SQLPesquisa", &p), "SELECT * FROM TTESTES\r\n" + condicoes);

  // MontarFiltroPesquisa takes no parameters; it reads those stored in the object, so they are set
  // there first.
  obj->ParametrosSql() = p;
  const FiltroPesquisa filtro = obj->MontarFiltroPesquisa();
  EXPECT_EQ(filtro.ComWhere(), condicoes);
  // The same conditions, ready to follow an existing WHERE: only the first keyword differs from
  // ComWhere.
  EXPECT_EQ(filtro.ComAnd(), "\r\n AND (0 = :START_PESQUISA)\r\n\r\n AND (TDESCRICAO LIKE 'd%')\r\n\r\n"
                             " AND (NCHEMPRESA = 1)\r\n");
  // The parameter conditions follow the search's.
  EXPECT_EQ(obj->MontarFiltroParametros(filtro,
                                        [](const Parametro& q) { return q.name == "EMPRESA" ? "X = 1" : ""; }),
            condicoes + "\r\n AND (X = 1)\r\n");

  obj->ParametrosSql() = Parametros();
  EXPECT_TRUE(obj->MontarFiltroPesquisa().Vazio());
  // An empty filter gives an empty text, so it can be appended without leaving a dangling AND.
  EXPECT_EQ(obj->MontarFiltroPesquisa().ComAnd(), "");
}

TEST_F(TabelasTest, ScalarsOfEmptyResults) {
  EXPECT_EQ(ObterInteiroClasseMetodo(ctx(), "TBD_Teste.SQLNada"), 0);
  EXPECT_FALSE(ObterBooleanoClasseMetodo(ctx(), "TBD_Teste.SQLNada"));
  EXPECT_EQ(ObterStringClasseMetodo(ctx(), "TBD_Teste.SQLNada"), "");
  Parametros p;
  p.ParamByName("EMPRESA").SetInteger(2);
  // The value is the first field of the first row: company 2 owns only row 3, so the result is its
  // CHAVE.
  EXPECT_EQ(ObterInteiroClasseMetodo(ctx(), "TBD_Teste.SQLPorEmpresa", &p), 3);
}

TEST_F(TabelasTest, RowObjectReadsAndEditsByColumnEnum) {
  using Coluna = TBD_Teste::Coluna;
  auto t = AbrirTabela<TBD_Teste>(ctx(), 1);
  EXPECT_TRUE(t->Editando());
  EXPECT_EQ(t->Descricao(), "um");
  EXPECT_TRUE(t->GetBln(Coluna::Ativo));
  // GetBln reads either storage, the text 'T' above or the number 1 here.
  EXPECT_TRUE(t->GetBln(Coluna::FlagInteira));
  // Times are fractions of a day, 8:30 being 8.5 / 24 or about 0.354, so the comparison allows for
  // rounding.
  EXPECT_NEAR(t->GetHor(Coluna::Hora).Serial(), DateTime::FromTime(8, 30).Serial(), 1e-9);

  t->SetBln(Coluna::Ativo, false);
  t->SetBln(Coluna::FlagInteira, true);
  // SetBln writes what the column's type calls for: 'F' in a text column, 1 in a SMALLINT.
  EXPECT_EQ(t->CDS().FieldValue(t->CDS().FieldIndex("LATIVO")), Value("F"));
  EXPECT_EQ(t->CDS().FieldValue(t->CDS().FieldIndex("LFLAG_INT")).AsInteger(), 1);
  // A zero time is stored as NULL, and midnight has that same serial.
  t->SetHor(Coluna::Hora, DateTime(0.0));
  EXPECT_TRUE(t->IsNull(Coluna::Hora));
  // Key 0 stands for no related row, so it is stored as NULL and not as a reference to a row 0.
  t->SetFK(Coluna::Empresa, 0);
  EXPECT_TRUE(t->IsNull(Coluna::Empresa));
  // A value the class does not declare is refused, not read past the list.
  EXPECT_THROW(t->GetStr(static_cast<Coluna>(6)), std::out_of_range);
}

TEST(MapearColunasTest, EachDeclaredColumnFindsItsFieldByNameIgnoringAsciiCase) {
  enum class C { A, B, C };
  static constexpr DescricaoColuna kColunas[] = {
      {C::A, "A", DataType::Integer}, {C::B, "b", DataType::Integer}, {C::C, "C", DataType::Integer}};
  const auto Campos = [](std::vector<std::string> nomes) {
    std::vector<db::FieldDef> campos;
    for (std::string& n : nomes) campos.push_back({std::move(n)});
    return campos;
  };
  // The result holds, for each declared column, the position of its field. In the second case A is
  // found at 3, B at 2 and C at 1, and the undeclared X is passed over. A column without a field
  // gets kColunaAusente, and the map keeps one entry per declared column even when there are no
  // fields.
  const struct {
    std::vector<db::FieldDef> campos;
    std::vector<int> esperado;
  } casos[] = {
      {Campos({"A", "B", "C"}), {0, 1, 2}},
      {Campos({"X", "c", "B", "a"}), {3, 2, 1}},  // out of the declared order
      {Campos({"A", "C"}), {0, kColunaAusente, 1}},
      {Campos({}), {kColunaAusente, kColunaAusente, kColunaAusente}},
  };
  std::vector<int> mapa{7, 7, 7, 7, 7};  // reused storage: nothing of it stays
  for (const auto& caso : casos) {
    MapearColunas(kColunas, caso.campos, mapa);
    EXPECT_EQ(mapa, caso.esperado);
  }
}

TEST_F(TabelasTest, KeyWithoutRowOrZeroStartsANewRow) {
  // No row has key 42, so the object starts an insert instead of failing.
  auto nenhuma = AbrirTabela<TBD_Teste>(ctx(), 42);
  EXPECT_TRUE(nenhuma->Inserindo());
  EXPECT_EQ(nenhuma->Descricao(), "");
  auto nova = AbrirTabela<TBD_Teste>(ctx(), 0);
  EXPECT_TRUE(nova->Inserindo());
  nova->SetKey(TBD_Teste::Coluna::Chave, 2);  // a key given while inserting only sets CHAVE
  EXPECT_TRUE(nova->Inserindo());
}

}  // namespace
}  // namespace kvt::core

namespace kvt::core {
namespace {

TEST_F(TabelasTest, NamedSqlWithParameterJson) {
  // Each parameter is a member whose array begins with the value. Here it is the text "1",
  // compared with an integer column.
  const auto params = nlohmann::ordered_json::parse(R"([{"EMPRESA": ["1", 0, 0]}])");
  const std::string json = ConsultarClasseMetodoJSON(ctx(), "TBD_Teste.SQLPorEmpresa", params, 1, true);
  const auto dataset = nlohmann::ordered_json::parse(json);
  ASSERT_EQ(dataset.size(), 2u);
  // The first element describes the fields, keyed by column name, and the second holds the rows.
  // ordered_json keeps the members in the order they were written, so begin() is the first column.
  EXPECT_EQ(dataset[0].begin().key(), "CHAVE");
  ASSERT_EQ(dataset[1].size(), 1u);
  EXPECT_EQ(dataset[1][0][0], 2);  // the last of the company's two rows
  // The outer value has to be a list, so an object is refused even when empty; below, a list whose
  // element is not an object is refused too.
  EXPECT_THROW(ConsultarClasseMetodoJSON(ctx(), "TBD_Teste.SQLPorEmpresa", nlohmann::ordered_json::object(), 0, false),
               TExcecoesWebService);
  EXPECT_THROW(ParametrosDoJson(nlohmann::ordered_json::parse("[1]")), TExcecoesWebService);
}

}  // namespace
}  // namespace kvt::core

namespace kvt::core {
namespace {

TEST_F(TabelasTest, RowsAreFedFromDatasetJsonDeltasAndOtherRowSets) {
  auto t = AbrirTabela<TBD_Teste>(ctx(), 0);
  // By position, from the first row of a dataset JSON.
  t->AlimentarDados(nlohmann::ordered_json::parse(
      R"([{"A": [0, 0], "B": [1, 60]}, [[7, "sete"], [8, "oito"]]])"));
  // The names A and B match no column; position alone puts 7 in CHAVE and "sete" in TDESCRICAO.
  // The second row, 8, is not used.
  EXPECT_EQ(t->GetInt(TBD_Teste::Coluna::Chave), 7);
  EXPECT_EQ(t->Descricao(), "sete");
  // By name, from the fields of a delta.
  t->AlimentarDados(nlohmann::ordered_json::parse(R"({"tdescricao": ["nove", 1, 60], "LFLAG_INT": [null, 0, 0]})"));
  // The delta's names match in any ASCII case, and the first element of each array is the new
  // value. A null there empties the column.
  EXPECT_EQ(t->Descricao(), "nove");
  EXPECT_TRUE(t->IsNull(TBD_Teste::Coluna::FlagInteira));
  // An unknown field name is an error, so a misspelt column cannot be lost in silence.
  EXPECT_THROW(t->AlimentarDados(nlohmann::ordered_json::parse(R"({"NAO_EXISTE": ["x", 1, 1]})")), std::exception);
  // From the current row of another row set.
  auto outra = AbrirTabela<TBD_Teste>(ctx(), 2);
  t->AlimentarDados(outra->CDS());
  EXPECT_EQ(t->Descricao(), "dois");
  // Row 2 holds 'F', so the flag came across along with the description.
  EXPECT_FALSE(t->GetBln(TBD_Teste::Coluna::Ativo));
}

}  // namespace
}  // namespace kvt::core
