// Writes of places: names unique within their parent, and districts that
// take their state and country from their city.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/db/database_error.h"
#include "core/errors/excecoes_web_service.h"
#include "core/tables/escrita_generica.h"
#include "people/places/bairros.h"
#include "people/places/cidades.h"
#include "people/tests/pessoas_teste.h"

namespace kvt::people::testes {
namespace {

using nlohmann::ordered_json;

// A delta of text and integer fields: {"NAME": value}.
ordered_json Delta(const char* classe, const ordered_json& valores) {
  ordered_json campos = ordered_json::object();
  for (const auto& [nome, valor] : valores.items()) {
    if (valor.is_number_integer()) {
      campos[nome] = ordered_json::array({std::to_string(valor.get<int>()), 0, 0});
    } else {
      campos[nome] = ordered_json::array({valor, 1, 80});
    }
  }
  return ordered_json::array({ordered_json{{"ClasseServidor", classe}}, campos});
}

class LugaresEscritaTest : public PessoasTeste {
 protected:
  void SetUp() override {
    PessoasTeste::SetUp();
    a_ = CriarArvore();
  }
  std::int64_t Linhas() {
    return Inteiro(
        "SELECT (SELECT COUNT(*) FROM TPAISES) + (SELECT COUNT(*) FROM TESTADOS) + (SELECT COUNT(*) FROM TCIDADES) + "
        "(SELECT COUNT(*) FROM TBAIRROS) + (SELECT COUNT(*) FROM TAUDITORIAGERAL) FROM RDB$DATABASE");
  }
  Arvore a_{};
};

TEST_F(LugaresEscritaTest, RepeatedNamesAreRefusedWithAPlainMessageAndChangeNothing) {
  struct Caso {
    const char* classe;
    ordered_json valores;
    const char* mensagem;
  } casos[] = {
      {"TBD_Paises", {{"TDESCRICAO", "BRASIL"}}, "Já existe um país com o nome BRASIL."},
      {"TBD_Estados",
       {{"TDESCRICAO", "são paulo"}, {"TSIGLA", "sp"}, {"NCHPAIS", a_.pais}},
       "Já existe o estado são paulo (sp) neste país."},
      {"TBD_Cidades",
       {{"TDESCRICAO", "SÃO PAULO"}, {"NCHESTADO", a_.estado}},
       "Já existe uma cidade com o nome SÃO PAULO neste estado."},
      {"TBD_Bairros",
       {{"TDESCRICAO", "bela VISTA"}, {"NCHCIDADE", a_.cidade}},
       "Já existe um bairro com o nome bela VISTA nesta cidade."},
  };
  const std::int64_t antes = Linhas();
  for (const Caso& c : casos) {
    try {
      InserirDados(ctx(), Delta(c.classe, c.valores));
      ADD_FAILURE() << c.classe << " accepted a repeated name";
    } catch (const core::TExcecoesWebService& e) {
      EXPECT_STREQ(e.what(), c.mensagem);
    }
  }
  EXPECT_EQ(Linhas(), antes);
  EXPECT_FALSE(ctx().Conexao().InTransaction());

  // The index itself still guards writes that bypass the classes.
  EXPECT_THROW(Executar("INSERT INTO TCIDADES (TDESCRICAO, NCHESTADO) VALUES ('são paulo', " +
                        std::to_string(a_.estado) + ")"),
               core::db::DatabaseError);
  EXPECT_EQ(Linhas(), antes);
}

TEST_F(LugaresEscritaTest, TheSameNameUnderAnotherParentIsAccepted) {
  const int rj = InserirDados(
      ctx(), Delta("TBD_Estados", {{"TDESCRICAO", "Rio de Janeiro"}, {"TSIGLA", "RJ"}, {"NCHPAIS", a_.pais}}));
  ASSERT_GT(rj, 0);
  EXPECT_GT(InserirDados(ctx(), Delta("TBD_Cidades", {{"TDESCRICAO", "São Paulo"}, {"NCHESTADO", rj}})), 0);
  // A state's key is its name and abbreviation together.
  EXPECT_GT(InserirDados(
                ctx(), Delta("TBD_Estados", {{"TDESCRICAO", "São Paulo"}, {"TSIGLA", "SX"}, {"NCHPAIS", a_.pais}})),
            0);
  // A district without a city has no key to repeat.
  EXPECT_GT(InserirDados(ctx(), Delta("TBD_Bairros", {{"TDESCRICAO", "Bela Vista"}})), 0);
  EXPECT_GT(InserirDados(ctx(), Delta("TBD_Bairros", {{"TDESCRICAO", "Bela Vista"}})), 0);
}

TEST_F(LugaresEscritaTest, UpdatesAreCheckedAgainstTheRowTheyWouldLeave) {
  const int campinas =
      InserirDados(ctx(), Delta("TBD_Cidades", {{"TDESCRICAO", "Campinas"}, {"NCHESTADO", a_.estado}}));
  ASSERT_GT(campinas, 0);
  // Only the name travels; the state comes from the stored row.
  EXPECT_THROW(AtualizarDados(ctx(), campinas, Delta("TBD_Cidades", {{"TDESCRICAO", "são paulo"}})),
               core::TExcecoesWebService);
  EXPECT_EQ(Texto("SELECT TDESCRICAO FROM TCIDADES WHERE CHAVE = " + std::to_string(campinas)), "Campinas");
  // A row may keep or recase its own name, and change what is not its key.
  EXPECT_TRUE(AtualizarDados(ctx(), a_.cidade, Delta("TBD_Cidades", {{"TDESCRICAO", "SÃO PAULO"}})));
  EXPECT_TRUE(AtualizarDados(ctx(), campinas, Delta("TBD_Cidades", {{"TCODIGOIBGE", "3509502"}})));

  // The row objects save through the same checks.
  auto cidade = core::AbrirTabela<TBD_Cidades>(ctx(), 0);
  cidade->SetDescricao("Campinas");
  cidade->SetChaveEstado(a_.estado);
  EXPECT_THROW(cidade->Gravar(), core::TExcecoesWebService);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCIDADES"), 2);
}

TEST_F(LugaresEscritaTest, ADistrictSavedWithItsCityAloneTakesStateAndCountryFromIt) {
  Executar("INSERT INTO TPAISES (TDESCRICAO) VALUES ('Argentina')");
  const int argentina = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TPAISES"));
  // A city with a country of its own, different from its state's.
  Executar("INSERT INTO TCIDADES (TDESCRICAO, NCHESTADO, NCHPAIS) VALUES ('Fronteira', " + std::to_string(a_.estado) +
           ", " + std::to_string(argentina) + ")");
  const int fronteira = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TCIDADES"));
  Executar("INSERT INTO TESTADOS (TDESCRICAO, TSIGLA, NCHPAIS) VALUES ('Rio de Janeiro', 'RJ', " +
           std::to_string(a_.pais) + ")");
  const int rj = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TESTADOS"));

  auto novo = [&](const char* nome, int cidade) {
    auto b = core::AbrirTabela<TBD_Bairros>(ctx(), 0);
    b->SetDescricao(nome);
    b->SetChaveCidade(cidade);
    EXPECT_TRUE(b->Gravar());
    return b->Chave();
  };
  auto local = [&](int bairro) {
    return Texto("SELECT COALESCE(NCHESTADO, 0) || '/' || COALESCE(NCHPAIS, 0) FROM TBAIRROS WHERE CHAVE = " +
                 std::to_string(bairro));
  };
  const std::string sp = std::to_string(a_.estado);
  EXPECT_EQ(local(a_.bairro), sp + "/" + std::to_string(a_.pais));  // the country of the city's state
  EXPECT_EQ(local(novo("Centro", a_.cidade)), sp + "/" + std::to_string(a_.pais));
  EXPECT_EQ(local(novo("Centro", fronteira)), sp + "/" + std::to_string(argentina));
  EXPECT_EQ(local(novo("Sem cidade", 0)), "0/0");
  // What the writer gives is kept.
  const int dado = InserirDados(
      ctx(), Delta("TBD_Bairros", {{"TDESCRICAO", "Dado"}, {"NCHCIDADE", a_.cidade}, {"NCHESTADO", rj}}));
  EXPECT_EQ(local(dado), std::to_string(rj) + "/" + std::to_string(a_.pais));
}

}  // namespace
}  // namespace kvt::people::testes
