// Links between persons and the documents each category requires, through
// their REST methods over HTTP, and the link list seen from either person.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "people/tests/pessoas_teste.h"

namespace kvt::people::testes {
namespace {

using nlohmann::json;
using Resposta = kvt::teste::RespostaRest;

// Two persons and three link types chosen to cover the ways a counterpart is found: Pai names
// Filho, Filho names none but is named by Pai, and Sócio neither names one nor is named.
class VinculosTest : public PessoasServidorTeste {
 protected:
  void SetUp() override {
    PessoasServidorTeste::SetUp();
    ana_ = Pessoa("Ana");
    beto_ = Pessoa("Beto");
    // Filho goes in first because Pai's row stores its key in NCHVINCULO_CRUZADO.
    Executar("INSERT INTO TTIPOS_VINCULO_PESSOAS (TDESCRICAO) VALUES ('Filho')");
    filho_ = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TTIPOS_VINCULO_PESSOAS"));
    Executar("INSERT INTO TTIPOS_VINCULO_PESSOAS (TDESCRICAO, NCHVINCULO_CRUZADO) VALUES ('Pai', " +
             std::to_string(filho_) + ")");
    pai_ = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TTIPOS_VINCULO_PESSOAS"));
    Executar("INSERT INTO TTIPOS_VINCULO_PESSOAS (TDESCRICAO) VALUES ('Sócio')");
    socio_ = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TTIPOS_VINCULO_PESSOAS"));
  }
  // Creates the person through the server's own insert, whose reply is an array with the new key
  // first.
  int Pessoa(const std::string& nome) {
    return json::parse(Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", nome}}).CorpoOuErro())[0].get<int>();
  }
  // The type says what the linked person is to the first one: Vincular(ana_, pai_, beto_) reads
  // back from Ana as "Ana -> Beto: Pai".
  Resposta Vincular(int pessoa, int tipo, int vinculada) {
    return rest().Chamar("TdmServerVinculoPessoas", "UpdateVinculaPessoas",
                         {std::to_string(pessoa), std::to_string(tipo), std::to_string(vinculada)});
  }
  // "<name> -> <linked name>: <link>" of each link seen from the person.
  std::vector<std::string> Vinculos(int pessoa) {
    const json dados =
        Dados("TBD_VinculoPessoas.SQLListaPessoasVinculadas", {{"CHAVE_PESSOA", {std::to_string(pessoa), 0, 0}}});
    // Columns are taken by position, so reordering the query's select list breaks these tests.
    const std::vector<std::string> nomes = Coluna(dados, 2), vinculados = Coluna(dados, 4), tipos = Coluna(dados, 5);
    std::vector<std::string> linhas;
    for (std::size_t i = 0; i < nomes.size(); ++i)
      linhas.push_back(nomes[i] + " -> " + vinculados[i] + ": " + tipos[i]);
    // Sorting frees the expectations from the query's row order; repeated lines stay, so the
    // number of links is checked too.
    std::sort(linhas.begin(), linhas.end());
    return linhas;
  }
  int ana_ = 0, beto_ = 0, filho_ = 0, pai_ = 0, socio_ = 0;
};

TEST_F(VinculosTest, ALinkIsSeenFromEitherPersonWithTheCounterpartType) {
  const Resposta primeiro = Vincular(ana_, pai_, beto_);
  ASSERT_EQ(primeiro.status, 200) << primeiro.corpo;
  EXPECT_EQ(json::parse(primeiro.corpo)[0].get<int>(), Inteiro("SELECT MAX(CHAVE) FROM TVINCULO_PESSOAS"));
  // A type that names no counterpart is found through the type naming it.
  ASSERT_EQ(Vincular(beto_, filho_, ana_).status, 200);
  ASSERT_EQ(Vincular(ana_, socio_, beto_).status, 200);

  // One Pai line is the first link as stored; the other is Beto's Filho link turned round, found
  // through Pai because Filho names no counterpart.
  EXPECT_EQ(Vinculos(ana_), (std::vector<std::string>{"Ana -> Beto: Pai", "Ana -> Beto: Pai", "Ana -> Beto: Sócio"}));
  // Seen from Beto, the first link turns into Filho and the second is Filho as stored. Sócio has
  // no counterpart, so its text is empty and sorts first.
  EXPECT_EQ(Vinculos(beto_), (std::vector<std::string>{"Beto -> Ana: ", "Beto -> Ana: Filho", "Beto -> Ana: Filho"}));
}

TEST_F(VinculosTest, ARepeatedLinkOrAnUnknownPartIsRefusedAndWritesNothing) {
  ASSERT_EQ(Vincular(ana_, socio_, beto_).status, 200);
  // Counted after the valid link, so a later difference can only come from a call that should have
  // been refused.
  const std::int64_t antes = Inteiro("SELECT COUNT(*) FROM TVINCULO_PESSOAS");
  struct Caso {
    int pessoa, tipo, vinculada;
    std::string mensagem;
  } casos[] = {
      {ana_, socio_, beto_,
       "Já existe esse tipo de vínculo (" + std::to_string(socio_) + ") entre essas pessoas (" + std::to_string(ana_) +
           " e " + std::to_string(beto_) + ")"},
      {ana_, socio_, 99999, "Pessoa ou tipo de vínculo não encontrado."},
      {ana_, 99999, beto_, "Pessoa ou tipo de vínculo não encontrado."},
  };
  // The cases are a repeated link, an unknown person and an unknown type, with the exact message
  // expected for each.
  for (const Caso& c : casos) {
    const Resposta r = Vincular(c.pessoa, c.tipo, c.vinculada);
    EXPECT_NE(r.status, 200);
    EXPECT_EQ(r.Erro(), c.mensagem);
  }
  // A key that is not a number must also be refused, but here just the presence of a message is
  // checked, not its wording.
  const Resposta naoNumero = rest().Post("TdmServerVinculoPessoas", "VinculaPessoas", {"um", "2", "3"}, "");
  EXPECT_NE(naoNumero.status, 200);
  EXPECT_FALSE(naoNumero.Erro().empty());
  // Compared before the reversed link below, which succeeds and adds a row.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TVINCULO_PESSOAS"), antes);
  // The other way round is another link.
  EXPECT_EQ(Vincular(beto_, socio_, ana_).status, 200);
}

class DocumentosObrigatoriosTest : public PessoasServidorTeste {
 protected:
  void SetUp() override {
    PessoasServidorTeste::SetUp();
    Executar("INSERT INTO TTIPOS_DOC_PESSOA (TDESCRICAO) VALUES ('CNH')");
    tipo_ = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TTIPOS_DOC_PESSOA"));
  }
  // The categories travel as raw body text, so the tests can send broken JSON as well as arrays.
  Resposta Relacionar(int tipo, const std::string& categorias) {
    return rest().Chamar("TdmServerDocumentosPessoas", "UpdateRelacionarTiposDocPessoaCategoriasObrigatorio",
                         {std::to_string(tipo)}, categorias);
  }
  // The categories that require the type, and how many rows there are.
  std::string Categorias() {
    // The count covers the whole table while the list covers tipo_ alone, so a row written for
    // another type shows up as well. "2:0,2" means two rows in all, for categories 0 and 2.
    return std::to_string(Inteiro("SELECT COUNT(*) FROM TTIPOS_DOC_PESSOA_OBRIGATORIOS")) + ":" +
           ctx().Conexao().ScalarText(
               "SELECT LIST(NTIPOENTIDADE, ',') FROM (SELECT NTIPOENTIDADE FROM TTIPOS_DOC_PESSOA_OBRIGATORIOS "
               "WHERE NCHTIPO_DOC_PESSOA = " +
               std::to_string(tipo_) + " ORDER BY NTIPOENTIDADE)");
  }
  int tipo_ = 0;
};

TEST_F(DocumentosObrigatoriosTest, ElementIAnswersForCategoryIAndAgainChangesNothing) {
  // Category 1 starts out required, so the false at index 1 has a row to remove while indexes 0
  // and 2 each add one.
  Executar("INSERT INTO TTIPOS_DOC_PESSOA_OBRIGATORIOS (NCHTIPO_DOC_PESSOA, NTIPOENTIDADE) VALUES (" +
           std::to_string(tipo_) + ", 1)");
  // The second pass sends the same array and must leave the same two rows, neither duplicated nor
  // removed.
  for (int vez = 0; vez < 2; ++vez) {
    const Resposta r = Relacionar(tipo_, "[true, false, true]");
    ASSERT_EQ(r.status, 200) << r.corpo;
    EXPECT_EQ(json::parse(r.corpo)[0], true);
    EXPECT_EQ(Categorias(), "2:0,2") << vez;
  }
  // Numbers 0 and 1 and the strings "false" and "true" count as booleans, so indexes 1 and 3
  // replace 0 and 2.
  ASSERT_EQ(Relacionar(tipo_, R"([0, 1, "false", "true"])").status, 200);
  EXPECT_EQ(Categorias(), "2:1,3");
}

TEST_F(DocumentosObrigatoriosTest, ANonBooleanElementOrAnUnknownTypeChangesNothing) {
  ASSERT_EQ(Relacionar(tipo_, "[true]").status, 200);
  struct Caso {
    int tipo;
    const char* categorias;
  } casos[] = {
      {tipo_, R"([false, true, "sim"])"}, {tipo_, R"({"0": true})"}, {tipo_, "não é JSON"}, {tipo_ + 100, "[true]"}};
  // In the first case a valid true comes before "sim"; had the array been applied piecemeal,
  // category 1 would appear. The others are an object, text that is not JSON and a type with no
  // row.
  for (const Caso& c : casos) {
    const Resposta r = Relacionar(c.tipo, c.categorias);
    EXPECT_NE(r.status, 200) << c.categorias;
    EXPECT_FALSE(r.Erro().empty()) << c.categorias;
    EXPECT_EQ(Categorias(), "1:0") << c.categorias;
  }
  // After the refusals the connection must not be left inside a transaction.
  EXPECT_FALSE(ctx().Conexao().InTransaction());
}

}  // namespace
}  // namespace kvt::people::testes
