// The SQL texts of the place classes, run by name on the real schema.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/tables/sql_nomeado.h"
#include "people/tests/pessoas_teste.h"

namespace kvt::people::testes {
namespace {

using Parametro = std::pair<const char*, core::Value>;

// Runs the named SQL of the country, state, city, district and complement classes against a small
// set of places and compares what comes back. SetUp adds rows around the tree that CriarArvore
// makes, keeping the keys the expectations need. One test reads a column of each answer through
// Coluna. The other looks at the parameters a locating method fills in before its SQL runs, then
// runs it to see that the row is found.
class LugaresSqlTest : public PessoasTeste {
 protected:
  void SetUp() override {
    PessoasTeste::SetUp();
    a_ = CriarArvore();
    const std::string pais = std::to_string(a_.pais), estado = std::to_string(a_.estado),
                      cidade = std::to_string(a_.cidade);
    // Argentina goes in after Brasil but is expected before it, so the country list has to sort by
    // name. Aclimação and Apto below are late insertions for the same reason.
    Executar("INSERT INTO TPAISES (TDESCRICAO) VALUES ('Argentina')");
    Executar("INSERT INTO TESTADOS (TDESCRICAO, TSIGLA, NCHPAIS) VALUES ('Rio de Janeiro', 'RJ', " + pais + ")");
    Executar("INSERT INTO TCIDADES (TDESCRICAO, NCHESTADO, TCODIGOIBGE, NVALOR_PEDAGIO) VALUES ('Campinas', " +
             estado + ", '3509502', 12.5)");
    // The highest key is Campinas only until the next city is inserted, so it has to be read here.
    campinas_ = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TCIDADES"));
    Executar("INSERT INTO TCIDADES (TDESCRICAO, NCHESTADO) VALUES ('São José dos Campos', " + estado + ")");
    Executar("INSERT INTO TBAIRROS (TDESCRICAO, NCHCIDADE) VALUES ('Aclimação', " + cidade + ")");
    Executar("INSERT INTO TCOMPLEMENTOS_ENDERECOS (TDESCRICAO) VALUES ('Sala')");
    // Read before 'Apto' goes in, for the same reason as the key of Campinas.
    sala_ = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TCOMPLEMENTOS_ENDERECOS"));
    Executar("INSERT INTO TCOMPLEMENTOS_ENDERECOS (TDESCRICAO) VALUES ('Apto')");
  }

  // One column of every row the named SQL answers, joined by "|".
  std::string Coluna(const char* classeMetodo, const std::vector<Parametro>& parametros, std::size_t coluna) {
    // A fresh set for each call, so that no parameter of one case is still there for the next.
    core::Parametros p;
    for (const auto& [nome, valor] : parametros) p.ParamByName(nome) = valor;
    return ColunaSql(classeMetodo, p, coluna);
  }

  Arvore a_{};
  int campinas_ = 0, sala_ = 0;
};

TEST_F(LugaresSqlTest, EveryMethodAnswersItsRows) {
  const std::string pais = std::to_string(a_.pais), estado = std::to_string(a_.estado),
                    cidade = std::to_string(a_.cidade), bairro = std::to_string(a_.bairro);
  // The column counts from zero, and the expected text holds its value from every row, in the
  // order answered. In "12,5||" Campinas has a toll and the two cities after it have none, so
  // their places stay empty. An expected "" is a search that finds no row, as with São Paulo
  // looked for under another state's key.
  struct Caso {
    const char* metodo;
    std::vector<Parametro> parametros;
    std::size_t coluna;
    std::string esperado;
  } casos[] = {
      {"TBD_Paises.SQLListaPaises", {}, 1, "Argentina|Brasil"},
      {"TBD_Paises.SQLLocalizarBrasil", {}, 0, pais},
      {"TBD_Paises.SQLDescricaoPais", {{"CHAVE", a_.pais}}, 0, "Brasil"},
      {"TBD_Paises.SQLPesquisa", {{"PESQUISA", "TDESCRICAO STARTING WITH 'B'"}}, 1, "Brasil"},
      {"TBD_Estados.SQLListaEstados", {{"PAIS", a_.pais}}, 2, "RJ|SP"},
      {"TBD_Estados.SQLListaEstadosCompleta", {{"PAIS", a_.pais}}, 1,
       "Rio de Janeiro(RJ) - Brasil|São Paulo(SP) - Brasil"},
      {"TBD_Estados.SQLLocalizarEstado", {{"SIGLA", "sp"}}, 0, estado},
      {"TBD_Estados.SQLSiglaUF", {{"CHAVE", a_.estado}}, 0, "SP"},
      {"TBD_Estados.SQLPesquisa", {{"PESQUISA", "TSIGLA = 'RJ'"}}, 2, "Rio de Janeiro"},
      {"TBD_Cidades.SQLListaCidades", {{"ESTADO", a_.estado}}, 1, "Campinas|São José dos Campos|São Paulo"},
      {"TBD_Cidades.SQLListaCidades", {{"ESTADO", a_.estado}}, 2, "12,5||"},
      {"TBD_Cidades.SQLListaCidadesCompleta", {{"ESTADO", a_.estado}}, 1,
       "Campinas, São Paulo(SP) - Brasil|São José dos Campos, São Paulo(SP) - Brasil|"
       "São Paulo, São Paulo(SP) - Brasil"},
      {"TBD_Cidades.SQLLocalizarCidade", {{"CHAVE_ESTADO", a_.estado}, {"CIDADE", "SÃO PAULO"}}, 0, cidade},
      {"TBD_Cidades.SQLLocalizarCidade", {{"CHAVE_ESTADO", a_.estado}, {"CIDADE", "Outra"}, {"IBGE", "3509502"}}, 0,
       std::to_string(campinas_)},
      {"TBD_Cidades.SQLLocalizarCidade", {{"CHAVE_ESTADO", a_.estado + 1}, {"CIDADE", "São Paulo"}}, 0, ""},
      {"TBD_Cidades.SQLDescricaoCidade", {{"CHAVE", a_.cidade}}, 0, "São Paulo"},
      {"TBD_Cidades.SQLPesquisa", {{"PESQUISA", "NVALOR_PEDAGIO > 10"}}, 2, "SP"},
      {"TBD_Bairros.SQLListaBairros", {{"CIDADE", a_.cidade}}, 1, "Aclimação|Bela Vista"},
      {"TBD_Bairros.SQLLocalizarBairro", {{"CHAVE_CIDADE", a_.cidade}, {"BAIRRO", "bela vista"}}, 0, bairro},
      {"TBD_Bairros.SQLDescricaoBairro", {{"CHAVE", a_.bairro}}, 0, "Bela Vista"},
      {"TBD_Bairros.SQLPesquisa", {}, 1, "Aclimação|Bela Vista"},
      {"TBD_ComplementosEnderecos.SQLDescricaoComplemento", {{"COMPLEMENTO", sala_}}, 0, "Sala"},
      {"TBD_ComplementosEnderecos.SQLPesquisa", {}, 1, "Apto|Sala"},
  };
  // These run before the country is renamed below, because several of them expect the text
  // 'Brasil'. They only read, so their order among themselves does not matter.
  for (const Caso& c : casos) EXPECT_EQ(Coluna(c.metodo, c.parametros, c.coluna), c.esperado) << c.metodo;

  // The country is found however it was typed.
  Executar("UPDATE TPAISES SET TDESCRICAO = 'brazil' WHERE CHAVE = " + pais);
  EXPECT_EQ(core::ObterInteiroClasseMetodo(ctx(), "TBD_Paises.SQLLocalizarBrasil"), a_.pais);
}

// PrepararClasseMetodo hands back the parameters as the method completed them, which makes the
// derived ones visible. The plain look-ups at the end then show that those values find the right
// row.
TEST_F(LugaresSqlTest, LocatingMethodsPrepareTheirComparisonParameters) {
  struct Caso {
    std::vector<Parametro> parametros;
    const char* ibge;
  } casos[] = {
      // Without IBGE, the start of the name (in characters) stands in for it.
      {{{"CHAVE_ESTADO", 1}, {"CIDADE", "Campinas"}}, "Campin"},
      {{{"CHAVE_ESTADO", 1}, {"CIDADE", "São José"}}, "São Jo"},
      {{{"CHAVE_ESTADO", 1}, {"CIDADE", "Itu"}}, "Itu"},
      {{{"CHAVE_ESTADO", 1}, {"CIDADE", "Campinas"}, {"IBGE", "3509502"}}, "3509502"},
  };
  for (const Caso& c : casos) {
    core::Parametros p;
    for (const auto& [nome, valor] : c.parametros) p.ParamByName(nome) = valor;
    const core::SqlPreparado sql = core::PrepararClasseMetodo(ctx(), "TBD_Cidades.SQLLocalizarCidade", &p);
    // Fatal, because the next line reads through this pointer.
    ASSERT_NE(sql.parametros.FindParam("IBGE"), nullptr);
    EXPECT_EQ(sql.parametros.FindParam("IBGE")->value.AsText(), c.ibge);
    // The caller sets only CIDADE; the method adds CIDADE2 with the same text.
    EXPECT_EQ(sql.parametros.FindParam("CIDADE2")->value.AsText(), p.FindParam("CIDADE")->value.AsText());
  }
  // "Campin" matches no numeric code, so Campinas is found by its name only.
  core::Parametros p;
  // A real state key is needed now that the SQL runs; the 1 in the cases above is only there to be
  // prepared.
  p.ParamByName("CHAVE_ESTADO") = core::Value(a_.estado);
  p.ParamByName("CIDADE") = core::Value("Campinas");
  EXPECT_EQ(core::ObterInteiroClasseMetodo(ctx(), "TBD_Cidades.SQLLocalizarCidade", &p), campinas_);

  core::Parametros b;
  b.ParamByName("CHAVE_CIDADE") = core::Value(a_.cidade);
  b.ParamByName("BAIRRO") = core::Value("ACLIMAÇÃO");
  const core::SqlPreparado bairro = core::PrepararClasseMetodo(ctx(), "TBD_Bairros.SQLLocalizarBairro", &b);
  // BAIRRO2 repeats the caller's text as typed, capitals and accents included.
  EXPECT_EQ(bairro.parametros.FindParam("BAIRRO2")->value.AsText(), "ACLIMAÇÃO");
  // SetUp keeps no key for Aclimação, so the check is only that the capitals still find a
  // district.
  EXPECT_GT(core::ObterInteiroClasseMetodo(ctx(), "TBD_Bairros.SQLLocalizarBairro", &b), 0);
}

}  // namespace
}  // namespace kvt::people::testes
