// The stock journal through TdmServerEstoque over HTTP: exits take the
// oldest entries of the sub-stock first, one row per entry used; a
// shortage, a batch that runs out and a kind that does not move stock
// leave nothing written; two exits of the last units never both win.

#include <gtest/gtest.h>

#include <atomic>

#include "commerce/tests/comercio_teste.h"
#include "core/enums/tipos.h"
#include "testing/linhas_teste.h"
#include "testing/rest/cliente_rest.h"

namespace kvt::commerce::testes {
namespace {

using nlohmann::json;

constexpr int kVenda = core::tdPedidoVenda;
constexpr int kRecebimento = core::tdRecebimento;
constexpr int kInventario = core::tdInvenario;

class EstoqueTest : public ComercioServidorTeste {
 protected:
  void SetUp() override {
    ComercioServidorTeste::SetUp();
    produto_ = NovoProduto("Parafuso");
  }

  bool Verdadeiro(const kvt::teste::RespostaRest& r) {
    EXPECT_EQ(r.status, 200) << r.corpo;
    return r.status == 200 && r.json[0].get<bool>();
  }

  // The journal's rows of the product: quantity and the entry each exit uses.
  std::vector<std::pair<double, int>> Linhas() {
    std::vector<std::pair<double, int>> linhas;
    const auto rows = ctx().Conexao().Query(
        "SELECT NQUANTIDADE, COALESCE(NCHMOVIMENTACAO_ENTRADA, 0) FROM TMOVIMENTACOES_ESTOQUES WHERE NCHPRODUTO = " +
        std::to_string(produto_) + " ORDER BY CHAVE");
    for (std::size_t i = 0; i < rows.RecordCount(); ++i) {
      linhas.emplace_back(rows.AsReal(i, 0), static_cast<int>(rows.AsInteger(i, 1)));
    }
    return linhas;
  }

  int Entrada(const std::string& data, double quantidade, int subestoque, const std::string& lote = "") {
    EXPECT_TRUE(Verdadeiro(Movimentar(data, produto_, subestoque, kRecebimento, quantidade, lote)));
    return static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TMOVIMENTACOES_ESTOQUES"));
  }

  int produto_ = 0;
};

TEST_F(EstoqueTest, AnExitTakesTheOldestEntriesFirstAndTheLinkIsMadeOnTheFirstMovement) {
  // The newer entry is written first: the fiscal date decides, not the key.
  const int nova = Entrada("20/03/2025", 4, loja_);
  const int antiga = Entrada("10/03/2025", 3, loja_);
  const auto link = ctx().Conexao().Query(
      "SELECT NCHUNIDADE_MEDIDA, NMETODO_MOVIMENTACAO FROM TPRODUTOS_SUBESTOQUES WHERE NCHPRODUTO = " +
      std::to_string(produto_) + " AND NCHSUBESTOQUE = " + std::to_string(loja_));
  ASSERT_EQ(link.RecordCount(), 1u);
  EXPECT_EQ(link.AsInteger(0, 0), unidade_);

  EXPECT_TRUE(Verdadeiro(Movimentar("25/03/2025", produto_, loja_, kVenda, -5)));
  const std::vector<std::pair<double, int>> esperado = {{4, 0}, {3, 0}, {-3, antiga}, {-2, nova}};
  EXPECT_EQ(Linhas(), esperado);
  // What each entry still holds, as the exits see it: the used-up one is gone.
  const auto restantes =
      ComercioServidorTeste::Linhas("TBD_MovimentacoesEstoques.SQLObterMovimentacoesEntradaParaBaixa",
                                    {{"PRODUTO", produto_}, {"SUBESTOQUE", loja_}});
  ASSERT_EQ(restantes.size(), 1u);
  EXPECT_EQ(restantes[0]["CHAVE"], nova);
  EXPECT_DOUBLE_EQ(restantes[0]["NQUANTIDADE"].get<double>(), 2.0);

  // The next exit starts on what is left; a movement of 0 moves nothing
  // and is refused.
  EXPECT_TRUE(Verdadeiro(Movimentar("26/03/2025", produto_, loja_, kVenda, -2)));
  const kvt::teste::RespostaRest zero = Movimentar("26/03/2025", produto_, loja_, kVenda, 0);
  EXPECT_EQ(zero.status, 500);
  EXPECT_EQ(zero.Erro(), "A quantidade a movimentar deve ser diferente de zero.");
  EXPECT_EQ(Linhas().back(), std::make_pair(-2.0, nova));
  EXPECT_EQ(Linhas().size(), 5u);
  EXPECT_DOUBLE_EQ(Saldo(produto_, loja_), 0.0);
}

TEST_F(EstoqueTest, RefusedMovementsWriteNothing) {
  Entrada("10/03/2025", 3, loja_);
  Entrada("11/03/2025", 5, deposito_);
  Entrada("12/03/2025", 4, loja_, "L1");
  const std::size_t antes = Linhas().size();
  struct Caso {
    const char* nome;
    kvt::teste::RespostaRest resposta;
    std::string erro;  // empty: the call answers false
  };
  const std::string falta =
      "O produto " + std::to_string(produto_) + " - Parafuso não possui quantidade suficiente no estoque.";
  const Caso casos[] = {
      // The other sub-stock's 5 do not count for the shop.
      {"shortage", Movimentar("20/03/2025", produto_, loja_, kVenda, -8), falta},
      // 7 in the shop, but only 3 without a batch: the entries run out.
      {"batch runs out", Movimentar("20/03/2025", produto_, loja_, kVenda, -5), ""},
      {"kind", Movimentar("20/03/2025", produto_, loja_, 13, 1), "O tipo de documento 13 não movimenta o estoque."},
      {"text quantity",
       rest().Chamar("TdmServerEstoque", "MovimentarEstoque",
                     {"20/03/2025", std::to_string(produto_), std::to_string(loja_), "12", "1",
                      std::to_string(unidade_), "muitos", "", ""}),
       "*"},
      {"unknown product", Movimentar("20/03/2025", 999999, loja_, kRecebimento, 1),
       "O produto 999999 não foi encontrado."},
  };
  for (const Caso& c : casos) {
    if (c.erro.empty()) {
      EXPECT_EQ(c.resposta.status, 200) << c.nome << ": " << c.resposta.corpo;
      EXPECT_EQ(c.resposta.json, json::array({false})) << c.nome;
    } else {
      EXPECT_EQ(c.resposta.status, 500) << c.nome << ": " << c.resposta.corpo;
      if (c.erro != "*") {
        EXPECT_EQ(c.resposta.Erro(), c.erro) << c.nome;
      }
    }
  }
  EXPECT_EQ(Linhas().size(), antes);
  // The batch's own units leave by their batch.
  EXPECT_TRUE(Verdadeiro(Movimentar("20/03/2025", produto_, loja_, kVenda, -4, "L1")));
}

TEST_F(EstoqueTest, AnInventoryAdjustmentDownIsOneRowWithoutEntry) {
  Entrada("10/03/2025", 1, loja_);
  EXPECT_TRUE(Verdadeiro(Movimentar("15/03/2025", produto_, loja_, kInventario, -2)));
  EXPECT_EQ(Linhas().back(), std::make_pair(-2.0, 0));
  EXPECT_DOUBLE_EQ(Saldo(produto_, loja_), -1.0);
}

TEST_F(EstoqueTest, AnInventoryCountDownIsPartOfTheBalanceAnExitChecks) {
  // The entry still holds 3, but the count took 2 more than that away.
  Entrada("10/03/2025", 3, loja_);
  EXPECT_TRUE(Verdadeiro(Movimentar("15/03/2025", produto_, loja_, kInventario, -2)));
  const kvt::teste::RespostaRest r = Movimentar("20/03/2025", produto_, loja_, kVenda, -2);
  EXPECT_EQ(r.status, 500) << r.corpo;
  EXPECT_EQ(r.Erro(),
            "O produto " + std::to_string(produto_) + " - Parafuso não possui quantidade suficiente no estoque.");
  EXPECT_TRUE(Verdadeiro(Movimentar("20/03/2025", produto_, loja_, kVenda, -1)));
  EXPECT_DOUBLE_EQ(Saldo(produto_, loja_), 0.0);
}

// What an exit finds left in each entry follows the journal whatever road
// changes it: exits written, changed, moved to another entry or deleted.
TEST_F(EstoqueTest, WhatIsLeftOfEachEntryFollowsEveryChangeOfItsExits) {
  const int antiga = Entrada("10/03/2025", 10, loja_);
  const int nova = Entrada("11/03/2025", 10, loja_);
  EXPECT_TRUE(Verdadeiro(Movimentar("20/03/2025", produto_, loja_, kVenda, -3)));
  EXPECT_TRUE(Verdadeiro(Movimentar("21/03/2025", produto_, loja_, kVenda, -12)));
  const auto restantes = [&] {
    std::vector<std::pair<int, double>> r;
    for (const auto& linha :
         ComercioServidorTeste::Linhas("TBD_MovimentacoesEstoques.SQLObterMovimentacoesEntradaParaBaixa",
                                       {{"PRODUTO", produto_}, {"SUBESTOQUE", loja_}})) {
      r.emplace_back(linha["CHAVE"].get<int>(), linha["NQUANTIDADE"].get<double>());
    }
    return r;
  };
  using Restantes = std::vector<std::pair<int, double>>;
  EXPECT_EQ(restantes(), (Restantes{{nova, 5}}));
  const std::string produto = std::to_string(produto_);
  // The first exit gives back 2 of its 3; the 7 the second took from the
  // old entry become 4 taken from the new one.
  Executar("UPDATE TMOVIMENTACOES_ESTOQUES SET NQUANTIDADE = -1 WHERE NQUANTIDADE = -3 AND NCHPRODUTO = " + produto);
  Executar("UPDATE TMOVIMENTACOES_ESTOQUES SET NQUANTIDADE = -4, NCHMOVIMENTACAO_ENTRADA = " + std::to_string(nova) +
           " WHERE NQUANTIDADE = -7 AND NCHPRODUTO = " + produto);
  EXPECT_EQ(restantes(), (Restantes{{antiga, 9}, {nova, 1}}));
  Executar("DELETE FROM TMOVIMENTACOES_ESTOQUES WHERE NQUANTIDADE < 0 AND NCHMOVIMENTACAO_ENTRADA = " +
           std::to_string(nova));
  EXPECT_EQ(restantes(), (Restantes{{antiga, 9}, {nova, 10}}));
  // The balance an exit checks agrees: 19 leave, the 20th is short.
  EXPECT_EQ(Movimentar("22/03/2025", produto_, loja_, kVenda, -20).status, 500);
  EXPECT_TRUE(Verdadeiro(Movimentar("22/03/2025", produto_, loja_, kVenda, -19)));
  EXPECT_EQ(restantes(), Restantes{});
  EXPECT_DOUBLE_EQ(Saldo(produto_, loja_), 0.0);
}

TEST_F(EstoqueTest, TwoExitsOfTheLastUnitsNeverBothWin) {
  for (int rodada = 0; rodada < 3; ++rodada) {
    Entrada("10/03/2025", 5, loja_);
    std::atomic<int> vitorias{0};
    std::atomic<int> recusas{0};
    const auto vender = [&] {
      kvt::teste::ClienteRest cliente(Porta(), kUsuario, kSenha);
      const kvt::teste::RespostaRest r = cliente.Chamar("TdmServerEstoque", "MovimentarEstoque",
                                                        {"20/03/2025", std::to_string(produto_), std::to_string(loja_),
                                                         "12", "1", std::to_string(unidade_), "-5", "", ""});
      if (r.status == 200 && r.json == json::array({true})) {
        ++vitorias;
      } else if (r.status == 500) {
        ++recusas;
      }
    };
    kvt::teste::LinhasTeste vendas;
    vendas.Iniciar(vender);
    vendas.Iniciar(vender);
    vendas.Juntar();
    EXPECT_EQ(vitorias.load(), 1) << "round " << rodada;
    EXPECT_EQ(recusas.load(), 1) << "round " << rodada;
    EXPECT_DOUBLE_EQ(Saldo(produto_, loja_), 0.0) << "round " << rodada;
  }
}

TEST_F(EstoqueTest, PrintedLabelsFillTheOldestEntriesAndTheRestGoesToTheProduct) {
  const int primeira = Entrada("10/03/2025", 10, loja_);
  const int segunda = Entrada("11/03/2025", 5, loja_);
  Executar("UPDATE TMOVIMENTACOES_ESTOQUES SET NQTD_ETIQUETA_IMPRESSA = 4 WHERE CHAVE = " + std::to_string(primeira));
  Executar("UPDATE TPRODUTOS SET NQTD_ETIQUETA_IMPRESSA = 3 WHERE CHAVE = " + std::to_string(produto_));
  const auto impressas = [&](int chave) {
    return Inteiro("SELECT NQTD_ETIQUETA_IMPRESSA FROM TMOVIMENTACOES_ESTOQUES WHERE CHAVE = " + std::to_string(chave));
  };
  const auto doProduto = [&] {
    return Inteiro("SELECT NQTD_ETIQUETA_IMPRESSA FROM TPRODUTOS WHERE CHAVE = " + std::to_string(produto_));
  };
  EXPECT_TRUE(Verdadeiro(rest().Chamar("TdmServerEstoque", "ControlarImpressaoEtiquetas",
                                       {std::to_string(produto_), "8", std::to_string(loja_)})));
  EXPECT_EQ(impressas(primeira), 10);
  EXPECT_EQ(impressas(segunda), 2);
  EXPECT_EQ(doProduto(), 0);
  // 5 more: 3 fit the second entry, 2 go beyond every entry.
  EXPECT_TRUE(Verdadeiro(
      rest().Chamar("TdmServerEstoque", "ControlarImpressaoEtiquetas", {std::to_string(produto_), "5", "0"})));
  EXPECT_EQ(impressas(segunda), 5);
  EXPECT_EQ(doProduto(), 2);
  const kvt::teste::RespostaRest negativa =
      rest().Chamar("TdmServerEstoque", "ControlarImpressaoEtiquetas", {std::to_string(produto_), "-1", "0"});
  EXPECT_EQ(negativa.status, 500);
  EXPECT_EQ(doProduto(), 2);
}

TEST_F(EstoqueTest, TheStockTreeTheBalancesAndTheLabelsToPrint) {
  Entrada("10/03/2025", 10, loja_);
  Entrada("11/03/2025", 3, deposito_);
  Executar("UPDATE TMOVIMENTACOES_ESTOQUES SET NQTD_ETIQUETA_IMPRESSA = 4 WHERE NCHSUBESTOQUE = " +
           std::to_string(loja_));
  // A sub-stock cannot hang from itself; under another it leaves its stock.
  const kvt::teste::RespostaRest propria =
      rest().Chamar("TServerMethods", "UpdateAtualizarDados", {std::to_string(deposito_)},
                    json::array({json{{"ClasseServidor", "TBD_Subestoques"}},
                                 json{{"NCHSUBESTOQUE_PAI", json::array({deposito_, 0, 0})}}})
                        .dump());
  EXPECT_EQ(propria.status, 500);
  EXPECT_EQ(propria.Erro(), "Um Subestoque não pode ser pai dele mesmo.");
  Executar("UPDATE TSUBESTOQUES SET NCHSUBESTOQUE_PAI = " + std::to_string(loja_) +
           " WHERE CHAVE = " + std::to_string(deposito_));
  const auto arvore = ComercioServidorTeste::Linhas("TBD_Subestoques.SQLListaSubestoques", {{"ESTOQUE", 0}});
  ASSERT_EQ(arvore.size(), 3u);
  EXPECT_EQ(arvore[0]["DESCRICAO"], "Depósito");
  EXPECT_EQ(arvore[0]["PAI"], loja_);
  EXPECT_EQ(arvore[1]["DESCRICAO"], "Loja");
  EXPECT_EQ(arvore[1]["PAI"], -estoque_);
  EXPECT_EQ(arvore[2]["CHAVE"], -estoque_);

  const auto situacao =
      ComercioServidorTeste::Linhas("TBD_ProdutosSubestoques.SQLSituacaoProdutoSubestoque", {{"PRODUTO", produto_}});
  ASSERT_EQ(situacao.size(), 2u);
  EXPECT_EQ(situacao[0]["NCHSUBESTOQUE"], deposito_);
  EXPECT_DOUBLE_EQ(situacao[0]["QTD"].get<double>(), 3.0);
  EXPECT_EQ(situacao[1]["TUNIDADE"], "UN");

  // Labels: 10 in the shop, 4 printed; a product never moved has none to print.
  Executar("UPDATE TTABELA_PRECO_PRODUTO SET NTIPO_LUCRO = 2, NVALOR_VENDA_MANUAL = 7.5 WHERE NCHPRODUTO = " +
           std::to_string(produto_));
  const int parado = NovoProduto("Prego");
  const auto etiquetas = ComercioServidorTeste::Linhas("TBD_Produtos.SQLEtiquetaProdutos",
                                                       {{"SUBESTOQUE", loja_}, {"TABELA_PRECO", tabela_}});
  bool viuProduto = false, viuParado = false;
  for (const auto& e : etiquetas) {
    if (e["CHAVE"] == produto_) {
      viuProduto = true;
      EXPECT_DOUBLE_EQ(e["QTD_ESTOQUE"].get<double>(), 6.0);
      EXPECT_DOUBLE_EQ(e["VALOR_TOTAL"].get<double>(), 7.5);
    } else if (e["CHAVE"] == parado) {
      viuParado = true;
      EXPECT_TRUE(e["QTD_ESTOQUE"].is_null()) << e.dump();
    }
  }
  EXPECT_TRUE(viuProduto);
  EXPECT_TRUE(viuParado);
}

}  // namespace
}  // namespace kvt::commerce::testes
