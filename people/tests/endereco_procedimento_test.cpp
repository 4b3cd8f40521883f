// The address text the database builds for reports, notices and prints.

#include <gtest/gtest.h>

#include <optional>

#include "people/tests/pessoas_teste.h"

namespace kvt::people::testes {
namespace {

using Opcional = std::optional<std::string>;

// Runs the address procedures directly, without a company or person row around them, and compares
// the whole text they return. The fixture adds three incomplete districts to the tree of places,
// and one helper binds the parts and picks the procedure with or without a postal code. The tables
// of cases then vary one part at a time, keeping null and empty text apart because the two can
// give different results. The last test covers the small SQL routines that turn null into zero or
// empty text.
class EnderecoProcedimentoTest : public PessoasTeste {
 protected:
  // The base set-up has to run first, as the inserts need its database. Each MAX(CHAVE) finds the
  // district just added, so it must stay right after its own insert.
  void SetUp() override {
    PessoasTeste::SetUp();
    arvore_ = CriarArvore();
    const std::string cidade = std::to_string(arvore_.cidade);
    // A district with an empty name, one without a city, one with a state only.
    Executar("INSERT INTO TBAIRROS (TDESCRICAO, NCHCIDADE) VALUES ('', " + cidade + ")");
    semNome_ = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TBAIRROS"));
    Executar("INSERT INTO TBAIRROS (TDESCRICAO) VALUES ('Centro')");
    soNome_ = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TBAIRROS"));
    Executar("INSERT INTO TBAIRROS (NCHESTADO) VALUES (" + std::to_string(arvore_.estado) + ")");
    soEstado_ = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TBAIRROS"));
  }

  // The postal code has two levels of absence. Leaving it out calls the procedure of five
  // arguments; passing an empty Opcional calls the one of six with a null code.
  std::string Endereco(std::optional<int> tipo, Opcional logradouro, Opcional numero, Opcional complemento,
                       std::optional<int> bairro, std::optional<Opcional> cep = std::nullopt) {
    core::Parametros p;
    auto inteiro = [&p](const char* nome, std::optional<int> v) {
      // A value is set on both paths, so a parameter has already been given an integer before
      // Clear makes it null.
      core::Parametro& par = p.ParamByName(nome).SetInteger(0);
      if (v) {
        par.SetInteger(*v);
      } else {
        par.Clear();
      }
    };
    auto texto = [&p](const char* nome, const Opcional& v) {
      core::Parametro& par = p.ParamByName(nome).SetText("");
      if (v) {
        par.SetText(*v);
      } else {
        par.Clear();
      }
    };
    inteiro("TIPO", tipo);
    texto("LOGRADOURO", logradouro);
    texto("NUMERO", numero);
    texto("COMPLEMENTO", complemento);
    inteiro("BAIRRO", bairro);
    if (!cep) {
      return ctx().Conexao().ScalarText(
          "SELECT ENDERECO FROM PRC_ENDERECO(:TIPO, :LOGRADOURO, :NUMERO, :COMPLEMENTO, :BAIRRO)", &p);
    }
    // Bound only here, because the shorter statement has no :CEP marker.
    texto("CEP", *cep);
    return ctx().Conexao().ScalarText(
        "SELECT ENDERECO FROM PRC_ENDERECO_CEP(:TIPO, :LOGRADOURO, :NUMERO, :COMPLEMENTO, :BAIRRO, :CEP)", &p);
  }

  Arvore arvore_{};
  int semNome_ = 0, soNome_ = 0, soEstado_ = 0;
};

TEST_F(EnderecoProcedimentoTest, StreetKindsNumbersAndComplements) {
  const std::optional<int> nenhum;
  // Kinds 0 to 4 each have their own prefix. A null number and an empty one both drop the ", n."
  // part, and an empty street counts as a missing one.
  struct Caso {
    std::optional<int> tipo;
    Opcional logradouro, numero, complemento;
    std::string esperado;
  } casos[] = {
      {0, "Augusta", "15", {}, "Rua Augusta, n. 15"},
      {1, "Paulista", "100", {}, "Av. Paulista, n. 100"},
      {2, "BR 101", "km 5", {}, "Rodovia BR 101, n. km 5"},
      {3, "do Chá", "", {}, "Viaduto do Chá"},
      {4, "da Sé", "1", {}, "Praça da Sé, n. 1"},
      {{}, "Augusta", {}, {}, "Rua Augusta"},   // no kind counts as a street
      {9, "Augusta", {}, {}, "Rua Augusta"},    // an unknown kind too
      {1, "Paulista", "100", "sala 2", "Av. Paulista, n. 100 (sala 2)"},
      {1, {}, "100", "sala 2", "(sala 2)"},     // no street: the number goes too
      {1, "", "100", "", ""},
      {{}, {}, {}, {}, ""},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(Endereco(c.tipo, c.logradouro, c.numero, c.complemento, nenhum), c.esperado)
        << c.logradouro.value_or("<null>");
  }
}

TEST_F(EnderecoProcedimentoTest, DistrictPartsAndTheirSeparators) {
  // An empty district name keeps its separators, giving ", , São Paulo", while a null name is left
  // out with its comma, giving ", SP". Key 0 and an unknown key read as no district.
  struct Caso {
    Opcional logradouro;
    std::optional<int> bairro;
    Opcional complemento;
    std::string esperado;
  } casos[] = {
      {"Paulista", arvore_.bairro, {}, "Av. Paulista, n. 100, Bela Vista, São Paulo - SP, Brasil"},
      {"Paulista", arvore_.bairro, "sala 2", "Av. Paulista, n. 100, Bela Vista, São Paulo - SP, Brasil (sala 2)"},
      {{}, arvore_.bairro, {}, "Bela Vista, São Paulo - SP, Brasil"},
      {"Paulista", semNome_, {}, "Av. Paulista, n. 100, , São Paulo - SP, Brasil"},
      {"Paulista", soNome_, {}, "Av. Paulista, n. 100, Centro"},
      {"Paulista", soEstado_, {}, "Av. Paulista, n. 100, SP"},
      {"Paulista", 0, {}, "Av. Paulista, n. 100"},
      {"Paulista", 99999, {}, "Av. Paulista, n. 100"},  // a key no district has
      {{}, {}, "sala 2", "(sala 2)"},
  };
  for (const Caso& c : casos) {
    // Kind 1 and number 100 go in every time, so the cases without a street also show that the
    // prefix and the number are dropped.
    EXPECT_EQ(Endereco(1, c.logradouro, "100", c.complemento, c.bairro), c.esperado) << c.esperado;
  }
}

TEST_F(EnderecoProcedimentoTest, PostalCodeFollowsTheTextWhenThereIsOne) {
  struct Caso {
    Opcional logradouro;
    Opcional cep;
    std::string esperado;
  } casos[] = {
      {"Paulista", "01310-100", "Av. Paulista, n. 100, Bela Vista, São Paulo - SP, Brasil - CEP: 01310-100"},
      {"Paulista", "", "Av. Paulista, n. 100, Bela Vista, São Paulo - SP, Brasil"},
      {"Paulista", {}, "Av. Paulista, n. 100, Bela Vista, São Paulo - SP, Brasil"},
  };
  // Each code is passed as an Opcional, so even the null one reaches the procedure of six
  // arguments; a bare {} would pick the other one.
  for (const Caso& c : casos) {
    EXPECT_EQ(Endereco(1, c.logradouro, "100", {}, arvore_.bairro, c.cep), c.esperado);
  }
  // With no address before it, the code has no leading " - ", and it is printed as given, without
  // a hyphen being put in.
  EXPECT_EQ(Endereco(1, {}, {}, {}, {}, Opcional("01310100")), "CEP: 01310100");
}

TEST_F(EnderecoProcedimentoTest, LongPartsAreCutInsteadOfFailing) {
  const std::string rua(255, 'r');
  const std::string complemento(255, 'c');
  // "Av. " and a street of 255 letters already make 259 characters, so the result has to be cut
  // before the district or complement is even counted.
  const std::string texto = Endereco(1, rua, "12345678", complemento, arvore_.bairro);
  EXPECT_EQ(texto.size(), 255u);
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // check.
  EXPECT_EQ(texto.rfind("Av. rrr", 0), 0u);
  EXPECT_EQ(Endereco(1, rua, {}, complemento, arvore_.bairro, Opcional("01310-100")).size(), 255u);
}

TEST_F(EnderecoProcedimentoTest, SmallRoutinesReadNullAsZeroOrEmpty) {
  core::db::Connection& c = ctx().Conexao();
  EXPECT_EQ(c.ScalarReal("SELECT RETORNO FROM NULO(NULL)"), 0.0);
  EXPECT_EQ(c.ScalarReal("SELECT RETORNO FROM NULO(2.5)"), 2.5);
  EXPECT_EQ(c.ScalarText("SELECT RETORNO FROM NULO_S(NULL)"), "");
  // In SQL, joining text with a null gives null. The result "ab" therefore proves that NULO_S
  // returns a real empty text, which the line before could not tell from a null read as "".
  EXPECT_EQ(c.ScalarText("SELECT 'a' || N.RETORNO || 'b' FROM RDB$DATABASE LEFT JOIN NULO_S(NULL) N ON 0=0"), "ab");
  EXPECT_EQ(c.ScalarText("SELECT RETORNO FROM NULO_S('Capt.: Ana')"), "Capt.: Ana");
  // The third argument is returned when the first is at least the second, otherwise the fourth,
  // with nulls read as zero. In the last case 5 >= 0 picks the third argument, itself null, so the
  // answer is 0.
  struct Caso {
    const char* argumentos;
    double esperado;
  } casos[] = {
      {"3, 2, 10, 20", 10}, {"2, 2, 10, 20", 10}, {"1, 2, 10, 20", 20},
      {"NULL, 0, 10, 20", 10}, {"NULL, 1, 10, 20", 20}, {"5, NULL, NULL, 20", 0},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(c.ScalarReal(std::string("SELECT RETORNO FROM MAIORIGUAL_D(") + caso.argumentos + ")"), caso.esperado)
        << caso.argumentos;
  }
}

}  // namespace
}  // namespace kvt::people::testes
