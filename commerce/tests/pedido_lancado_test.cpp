// A finished order is posted to finance once: its finish posted its
// receivables, so a client that posts the order again (a retry after a
// time-out, another screen) is refused, naming the receivables, whether they
// are paid or not; once finance undoes the posting the finish posts again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commerce/tests/pedido_venda_teste.h"
#include "core/enums/tipos.h"
#include "testing/rest/cliente_rest.h"

namespace kvt::commerce::testes {
namespace {

using kvt::teste::RespostaRest;

class PedidoLancadoTest : public PedidoVendaTeste {
 protected:
  std::string Receber(int pedido, const char* coluna) {
    return std::to_string(
        Inteiro(std::string("SELECT ") + coluna +
                "(CHAVE) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = 12 AND NDOCORIGEM = " + N(pedido)));
  }
};

TEST_F(PedidoLancadoTest, AFinishedPaidOrderIsNotPostedTwice) {
  const int produto = ProdutoEmEstoque("Caixa", 46, 4);
  const int pedido = NovoPedido();
  ASSERT_EQ(Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "4"}).status, 200);
  const int condicao = Condicao(pedido, 184, 4);
  ASSERT_TRUE(Verdadeiro(Pedido("VincularCondicaoPagamento", {N(pedido), N(condicao)})));
  ASSERT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(pedido)})));
  ASSERT_EQ(Receber(pedido, "COUNT"), "4");
  const std::string esperado = "O pedido de venda " + N(pedido) + " já foi lançado no financeiro (contas a receber " +
                               Receber(pedido, "MIN") + " a " + Receber(pedido, "MAX") +
                               "); desfaça o lançamento antes de lançá-lo de novo.";

  const auto lancamentos = [&] {
    return std::vector<std::pair<const char*, std::vector<std::string>>>{
        {"LancarDocumentoFinanceiro",
         {N(empresa_), N(condicao), "1", N(core::tdPedidoVenda), N(pedido), N(cliente_), "0", "0", "10/03/2025",
          "184,00"}},
        {"LancarDocumentoFinanceiroEX2",
         {N(empresa_), "0", "1", N(core::tdPedidoVenda), N(pedido), N(cliente_), "0", "0", "10/03/2025", "true"}},
        {"LancarNovaConta",
         {N(empresa_), "1", N(core::tdPedidoVenda), N(pedido), "46", N(cliente_), "0", "0", "0", "45726"}},
    };
  };
  for (const char* situacao : {"open", "paid"}) {
    SCOPED_TRACE(situacao);
    if (std::string(situacao) == "paid") {
      Executar(
          "UPDATE TCONTASRECEBER SET NSTATUS = 2, NVALORPAGO = NVALORTOTAL, DTQUITACAO = '2025-03-10'"
          " WHERE NTIPODOCORIGEM = 12 AND NDOCORIGEM = " +
          N(pedido));
    }
    for (const auto& [metodo, argumentos] : lancamentos()) {
      const RespostaRest r = rest().Chamar("TdmServerFinanceiro", metodo, argumentos);
      EXPECT_EQ(r.status, 500) << metodo;
      EXPECT_EQ(r.Erro(), esperado) << metodo;
    }
    EXPECT_EQ(Receber(pedido, "COUNT"), "4");
  }

  // Open again: finance undoes the posting and the finish posts once more.
  Executar("UPDATE TCONTASRECEBER SET NSTATUS = 1, NVALORPAGO = 0, DTQUITACAO = NULL WHERE NTIPODOCORIGEM = 12");
  ASSERT_TRUE(Verdadeiro(rest().Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                                       {N(core::tdPedidoVenda), N(pedido), "1", "true"})));
  EXPECT_EQ(Receber(pedido, "COUNT"), "0");
  ASSERT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(pedido)})));
  EXPECT_EQ(Receber(pedido, "COUNT"), "4");
  EXPECT_EQ(rest().Chamar("TdmServerFinanceiro", "LancarDocumentoFinanceiro", lancamentos()[0].second).status, 500);
}

}  // namespace
}  // namespace kvt::commerce::testes
