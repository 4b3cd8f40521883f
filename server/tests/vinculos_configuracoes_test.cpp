// The settings rows name records of other tables, and a write over HTTP
// that names a record that does not exist is refused as a business table's
// link is: the field and the key named, nothing written. A real key and 0
// ("none") are taken.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/tests/api_teste.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::server::testes {
namespace {

// Drives settings updates over REST and checks the stored column directly in the database after
// each one. SetUp has the server create the settings rows, then picks the company with the lowest
// key, and every later query and insert is tied to that company. The test walks a table of link
// columns, and for each one tries a missing key, then a real one, then 0. The helpers insert the
// linked records straight through the context's connection, so only the settings write itself goes
// through the server.
class VinculosConfiguracoesTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    // A fatal assertion here keeps the test body from running, which would otherwise look for
    // settings rows that were never created.
    ASSERT_EQ(rest().Get("TdmServerConfiguracoes", "CriarConfiguracoes", {}).CorpoOuErro(), "[true]");
    // Held as text because it is only spliced into SQL.
    empresa_ = std::to_string(Contar("SELECT MIN(CHAVE) FROM TEMPRESAS"));
  }

  // The new key is read back as the table's highest, so this holds only while keys ascend and
  // nothing else inserts into the table in between.
  int Inserir(const std::string& tabela, const std::string& colunas, const std::string& valores) {
    ctx().Conexao().Execute("INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + valores + ")");
    return static_cast<int>(Contar("SELECT MAX(CHAVE) FROM " + tabela));
  }
  // The stock and the unit go in first, since the row returned here stores both their keys.
  int SubEstoque() {
    const int estoque = Inserir("TESTOQUES", "TDESCRICAO, NCHEMPRESA", "'Principal', " + empresa_);
    const int unidade = Inserir("TUNIDADES_MEDIDA", "TDESCRICAO, TUNIDADE", "'Unidade', 'UN'");
    return Inserir("TSUBESTOQUES", "TDESCRICAO, NCHESTOQUE, NCHUNIDADE_MEDIDA_PADRAO, NMETODO_MOVIMENTACAO_PADRAO",
                   "'Loja', " + std::to_string(estoque) + ", " + std::to_string(unidade) + ", 0");
  }
  // The stored value of the company's row, "null" when empty.
  std::string Valor(const std::string& tabela, const std::string& coluna) {
    // The cast lets COALESCE mix the number with the word 'null', so an empty column stays
    // distinct from a stored 0.
    return ctx().Conexao().ScalarText("SELECT COALESCE(CAST(" + coluna + " AS VARCHAR(20)), 'null') FROM " + tabela +
                                      " WHERE NCHEMPRESA = " + empresa_);
  }

  std::string empresa_;
};

TEST_F(VinculosConfiguracoesTest, ASettingNamesAnExistingRecordOrNone) {
  struct Caso {
    const char* classe;
    const char* tabela;
    const char* coluna;
    const char* referenciada;
    // A function rather than a key, so the record is inserted only when the loop calls it, after
    // the refused write has been checked.
    std::function<int()> existente;
  } casos[] = {
      {"TBD_ConfiguracoesFinanceiro", "TCONFIGFINANCEIRO", "NCHOP_BANCARIA_TRANSF_TAXA", "TOPERACAOBANCARIA",
       [&] { return Inserir("TOPERACAOBANCARIA", "TDESCRICAO, NTIPO", "'Tarifa', 2"); }},
      {"TBD_ConfiguracoesFinanceiro", "TCONFIGFINANCEIRO", "NCHCOND_PAG_PADRAO_RECEBER", "TCONDICOES_PAGAMENTO",
       [&] { return Inserir("TCONDICOES_PAGAMENTO", "TDESCRICAO, LAVISTA", "'À vista', 1"); }},
      {"TBD_ConfiguracoesVendas", "TCONFIGVENDAS", "NCHTABELA_PRECO_PADRAO", "TTABELAS_PRECO",
       [&] { return Inserir("TTABELAS_PRECO", "NCHEMPRESA, TDESCRICAO", empresa_ + ", 'Varejo'"); }},
      {"TBD_ConfiguracoesEstoques", "TCONFIGESTOQUE", "NCHSUBESTOQUE_PADRAO", "TSUBESTOQUES",
       [&] { return SubEstoque(); }},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.coluna);
    const int linha =
        static_cast<int>(Contar(std::string("SELECT CHAVE FROM ") + caso.tabela + " WHERE NCHEMPRESA = " + empresa_));
    const auto gravar = [&](int valor) {
      return kvt::teste::AtualizarRest(rest(), caso.classe, linha, {{caso.coluna, valor}});
    };
    // 999 must stay a key that no referenced table holds; the few rows inserted here are meant to
    // stay far below it.
    const kvt::teste::RespostaRest recusa = gravar(999);
    EXPECT_EQ(recusa.status, 500) << recusa.corpo;
    EXPECT_EQ(recusa.Erro(), std::string("O registro 999 de ") + caso.referenciada + " (informado em " + caso.coluna +
                                 ") não foi encontrado: informe um registro existente, ou 0 para nenhum.");
    // The column starts out empty, so "null" shows that the refused write left nothing behind.
    EXPECT_EQ(Valor(caso.tabela, caso.coluna), "null");

    const int existente = caso.existente();
    EXPECT_EQ(gravar(existente).CorpoOuErro(), "[true]");
    EXPECT_EQ(Valor(caso.tabela, caso.coluna), std::to_string(existente));
    // Written over the real key just stored, so the "0" read back can only come from this update;
    // it is kept as 0, not turned into null.
    EXPECT_EQ(gravar(0).CorpoOuErro(), "[true]");
    EXPECT_EQ(Valor(caso.tabela, caso.coluna), "0");
  }
}

}  // namespace
}  // namespace kvt::server::testes
