// Inventories through the generic data API and TdmServerInventario over
// HTTP: counts add up per product and sub-stock and keep the book quantity
// of their moment; the finish writes the differences into the journal as
// kind-11 movements, counts 0 where asked only for products linked to the
// sub-stock, and closes the inventory against any further count.

#include <gtest/gtest.h>

#include "commerce/tests/comercio_teste.h"
#include "core/enums/tipos.h"
#include "core/system_tables/usuario.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::commerce::testes {
namespace {

using nlohmann::json;

class InventarioTest : public ComercioServidorTeste {
 protected:
  void SetUp() override {
    ComercioServidorTeste::SetUp();
    camisa_ = NovoProduto("Camisa");
    calca_ = NovoProduto("Calça");
    meia_ = NovoProduto("Meia");
    bone_ = NovoProduto("Boné");
    EXPECT_EQ(Movimentar("01/03/2025", camisa_, loja_, core::tdRecebimento, 7).status, 200);
    EXPECT_EQ(Movimentar("01/03/2025", calca_, loja_, core::tdRecebimento, 4).status, 200);
    // Linked to the shop, with nothing in it.
    EXPECT_EQ(Movimentar("01/03/2025", meia_, loja_, core::tdInvenario, 0).status, 200);
    // The cap is linked to no sub-stock of the stock.
    inventario_ =
        Inserir("TBD_Inventarios",
                {{"TDESCRICAO", "Balanço de março"}, {"NCHESTOQUE", estoque_}, {"DDHINICIO_INVENTARIO", "15/03/2025"}});
  }

  kvt::teste::RespostaRest Contar(int produto, int subestoque, const std::string& quantidade, int inventario = 0) {
    return rest().Chamar("TdmServerInventario", "ContarProdutoInventario",
                         {std::to_string(inventario ? inventario : inventario_), std::to_string(produto),
                          std::to_string(subestoque), quantidade});
  }

  kvt::teste::RespostaRest Finalizar(bool zerar) {
    return rest().Chamar("TdmServerInventario", "FinalizarInventario",
                         {std::to_string(inventario_), zerar ? "true" : "false"});
  }

  // The kind-11 rows of the journal: product, quantity and count row.
  struct Ajuste {
    int produto;
    double quantidade;
    int contagem;
    bool operator==(const Ajuste&) const = default;
  };
  std::vector<Ajuste> Ajustes() {
    std::vector<Ajuste> linhas;
    const auto rows = ctx().Conexao().Query(
        "SELECT NCHPRODUTO, NQUANTIDADE, NCHITEM_DOCUMENTO FROM TMOVIMENTACOES_ESTOQUES WHERE NTIPO_DOCUMENTO = 11 "
        "ORDER BY NCHPRODUTO");
    for (std::size_t i = 0; i < rows.RecordCount(); ++i) {
      linhas.push_back(
          {static_cast<int>(rows.AsInteger(i, 0)), rows.AsReal(i, 1), static_cast<int>(rows.AsInteger(i, 2))});
    }
    return linhas;
  }

  int camisa_ = 0;
  int calca_ = 0;
  int meia_ = 0;
  int bone_ = 0;
  int inventario_ = 0;
};

TEST_F(InventarioTest, CountsAddUpAndTheFinishAdjustsTheJournalByTheDifferences) {
  const kvt::teste::RespostaRest primeira = Contar(camisa_, loja_, "3");
  ASSERT_EQ(primeira.status, 200) << primeira.corpo;
  const int contagem = primeira.json[0].get<int>();
  EXPECT_EQ(Contar(camisa_, loja_, "2").json, json::array({contagem}));
  const auto contadas = Linhas("TBD_ProdutosInventario.SQLProdutosInventario", {{"INVENTARIO", inventario_}});
  ASSERT_EQ(contadas.size(), 1u);
  EXPECT_DOUBLE_EQ(contadas[0]["NQUANTIDADE_CONTADA"].get<double>(), 5.0);
  EXPECT_DOUBLE_EQ(contadas[0]["NQUANTIDADE_ANTERIOR"].get<double>(), 7.0);
  EXPECT_EQ(contadas[0]["CHAVE_UNIDADE"], unidade_);
  // Never counted: once per sub-stock of the stock, with the book quantity.
  int linhasCalca = 0;
  for (const auto& linha : Linhas("TBD_ProdutosInventario.SQLProdutosInventarioZerar", {{"INVENTARIO", inventario_}})) {
    if (linha["NCHPRODUTO"] != calca_) continue;
    ++linhasCalca;
    EXPECT_TRUE(linha["CHAVE"].is_null());
    EXPECT_DOUBLE_EQ(linha["NQUANTIDADE_ANTERIOR"].get<double>(), linha["CHAVE_SUBESTOQUE"] == loja_ ? 4.0 : 0.0);
  }
  EXPECT_EQ(linhasCalca, 2);

  const kvt::teste::RespostaRest fim = Finalizar(true);
  ASSERT_EQ(fim.status, 200) << fim.corpo;
  EXPECT_EQ(fim.json, json::array({true}));
  // The trousers were zeroed in the shop only, where they are linked; the
  // socks counted 0 of 0 and the cap, linked nowhere, got no count row and
  // no movement.
  const int contagemCalca = static_cast<int>(
      Inteiro("SELECT CHAVE FROM TPRODUTOS_INVENTARIO_ESTOQUE WHERE NCHPRODUTO = " + std::to_string(calca_)));
  const std::vector<Ajuste> esperado = {{camisa_, -2.0, contagem}, {calca_, -4.0, contagemCalca}};
  EXPECT_EQ(Ajustes(), esperado);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPRODUTOS_INVENTARIO_ESTOQUE WHERE NCHPRODUTO IN (" + std::to_string(calca_) +
                    ", " + std::to_string(bone_) + ")"),
            1);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPRODUTOS_INVENTARIO_ESTOQUE WHERE NCHPRODUTO = " + std::to_string(meia_)),
            1);
  EXPECT_DOUBLE_EQ(Saldo(camisa_, loja_), 5.0);
  EXPECT_DOUBLE_EQ(Saldo(calca_, loja_), 0.0);
  const auto fechado = ctx().Conexao().Query(
      "SELECT NCHUSUARIO_TERMINO_INVENTARIO, DDHTERMINO_INVENTARIO FROM TINVENTARIOS_ESTOQUE WHERE CHAVE = " +
      std::to_string(inventario_));
  EXPECT_EQ(fechado.AsInteger(0, 0), core::TBD_Usuario::kChaveMestre);
  EXPECT_FALSE(fechado.IsNull(0, 1));

  // Closed: counts, a second finish and writes to its counts are refused.
  const std::string jaFinalizado = "O inventário já foi finalizado.";
  struct Caso {
    const char* nome;
    kvt::teste::RespostaRest resposta;
    std::string erro;
  };
  const Caso casos[] = {
      {"count", Contar(camisa_, loja_, "1"), jaFinalizado},
      {"finish", Finalizar(false), jaFinalizado},
      {"count row inserted",
       TentarInserir("TBD_ProdutosInventario", {{"NCHINVENTARIO", inventario_},
                                                {"NCHPRODUTO", bone_},
                                                {"NCHUNIDADE_MEDIDA", unidade_},
                                                {"NCHSUBESTOQUE", loja_},
                                                {"NQUANTIDADE_CONTADA", 1.0}}),
       jaFinalizado},
      {"count row changed",
       kvt::teste::AtualizarRest(rest(), "TBD_ProdutosInventario", contagem, {{"NQUANTIDADE_CONTADA", 9.0}}),
       jaFinalizado},
      {"count row deleted",
       rest().Chamar("TServerMethods", "CancelExcluirDados", {"TBD_ProdutosInventario", std::to_string(contagem)}),
       jaFinalizado},
      {"stock changed", kvt::teste::AtualizarRest(rest(), "TBD_Inventarios", inventario_, {{"NCHESTOQUE", nullptr}}),
       "O inventário Nº " + std::to_string(inventario_) + " já foi finalizado e não pode ser alterado."},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(c.resposta.status, 500) << c.nome << ": " << c.resposta.corpo;
    EXPECT_EQ(c.resposta.Erro(), c.erro) << c.nome;
  }
  EXPECT_EQ(Ajustes(), esperado);
  EXPECT_DOUBLE_EQ(
      Real("SELECT NQUANTIDADE_CONTADA FROM TPRODUTOS_INVENTARIO_ESTOQUE WHERE CHAVE = " + std::to_string(contagem)),
      5.0);
  // Its description stays writable.
  EXPECT_EQ(kvt::teste::AtualizarRest(rest(), "TBD_Inventarios", inventario_, {{"TDESCRICAO", "Balanço de março (ok)"}})
                .status,
            200);
}

TEST_F(InventarioTest, WithoutZeroingOnlyTheCountedRowsMoveAndACountUpIsAnEntry) {
  // The book quantity is the one of the count, not of the finish.
  const int contagem = Contar(camisa_, loja_, "9").json[0].get<int>();
  EXPECT_EQ(Movimentar("16/03/2025", camisa_, loja_, core::tdRecebimento, 1).status, 200);
  ASSERT_EQ(Finalizar(false).json, json::array({true}));
  const std::vector<Ajuste> esperado = {{camisa_, 2.0, contagem}};
  EXPECT_EQ(Ajustes(), esperado);
  EXPECT_DOUBLE_EQ(Saldo(camisa_, loja_), 10.0);
  EXPECT_DOUBLE_EQ(Saldo(calca_, loja_), 4.0);
}

TEST_F(InventarioTest, BadCountsAreErrorsThatKeepNothing) {
  struct Caso {
    const char* nome;
    kvt::teste::RespostaRest resposta;
    std::string erro;  // "*": any message
  };
  const Caso casos[] = {
      {"text quantity", Contar(camisa_, loja_, "muitos"), "*"},
      {"text key",
       rest().Chamar("TdmServerInventario", "ContarProdutoInventario",
                     {"um", std::to_string(camisa_), std::to_string(loja_), "1"}),
       "*"},
      {"not linked", Contar(bone_, loja_, "1"),
       "O produto " + std::to_string(bone_) + " não está vinculado ao subestoque " + std::to_string(loja_) + "."},
      {"unknown inventory", Contar(camisa_, loja_, "1", 999999), "O inventário Nº 999999 não foi encontrado."},
      {"finish of an unknown inventory",
       rest().Chamar("TdmServerInventario", "FinalizarInventario", {"999999", "true"}),
       "O inventário Nº 999999 não foi encontrado."},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(c.resposta.status, 500) << c.nome << ": " << c.resposta.corpo;
    if (c.erro != "*") {
      EXPECT_EQ(c.resposta.Erro(), c.erro) << c.nome;
    }
  }
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPRODUTOS_INVENTARIO_ESTOQUE"), 0);
  // The server keeps serving.
  EXPECT_EQ(Contar(camisa_, loja_, "1,5").status, 200);
}

}  // namespace
}  // namespace kvt::commerce::testes
