// A document's life in finance over HTTP with the client library: its
// condition posted as receivables, one paid netting a payable, the posting
// refused while paid, the payment undone and then the posting, with the
// audit trail and the bank balance checked at each step. A failure in the
// sales area's own step leaves every row in place.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/enums/tipos.h"
#include "finance/origins/origens_documento.h"
#include "finance/tests/pagamento_teste.h"

namespace kvt::finance::testes {
namespace {

class PagamentoCenarioTest : public PagamentoTeste {
 protected:
  // The audit kinds written for the row, oldest first (2 insert, 3 update, 4 delete).
  std::string Auditoria(const char* tabela, int chave) {
    return banco().Texto(std::string("SELECT LIST(NTIPOLOG, '') FROM (SELECT NTIPOLOG FROM TAUDITORIAGERAL WHERE "
                                     "TTABELA = '") +
                         tabela + "' AND NCHAVETABELA = " + std::to_string(chave) + " ORDER BY CHAVE)");
  }
};

TEST_F(PagamentoCenarioTest, PostedPaidNettingAPayableAndUndoneStepByStep) {
  constexpr int kPedido = 44;
  std::vector<int> desfeitos;
  bool falhar = false;
  ManipuladorOrigem pedido;
  pedido.DesfazerLancamento = [&](core::RequestContext&, int documento) {
    desfeitos.push_back(documento);
    return !falhar;
  };
  Origens().Registrar(core::tdPedidoVenda, pedido);

  // The order's condition: two instalments of 100.00.
  const int condicao =
      banco().Inserir("TCONDICAO_PAGAMENTO_DOCUMENTO", "NVALOR, NVALORTOTAL, NQTD_PARCELAS", "200, 200, 2");
  for (const char* parcela : {"1", "2"}) {
    banco().Executar(
        "INSERT INTO TPARCELAS_COND_PAGAMENTO_DOC (NCHCOND_PAGAMENTO_DOC, NPARCELA, NVALOR, NJUROS, NACRESCIMOS, "
        "NDESCONTO, NVALORTOTAL, DDATA_VENCIMENTO, NCHTIPO_PAGAMENTO) VALUES (" +
        std::to_string(condicao) + ", " + parcela + ", 100, 0, 0, 0, 100, CURRENT_DATE + 30 * " + parcela + ", " +
        std::to_string(c_.dinheiroReceber) + ")");
  }
  const kvt::teste::RespostaRest lancado =
      rest().Chamar("TdmServerFinanceiro", "LancarDocumentoFinanceiro",
                    {std::to_string(c_.empresa), std::to_string(condicao), "1", "12", std::to_string(kPedido),
                     std::to_string(c_.entidade), "0", "0", Hoje(), "200"});
  ASSERT_EQ(lancado.status, 200) << lancado.corpo;
  const int primeira = static_cast<int>(banco().Inteiro("SELECT MIN(CHAVE) FROM TCONTASRECEBER"));
  const int segunda = static_cast<int>(banco().Inteiro("SELECT MAX(CHAVE) FROM TCONTASRECEBER"));
  EXPECT_EQ(Auditoria("TCONTASRECEBER", primeira), "2");

  // A payable of the same customer, netted when the first instalment is paid.
  const kvt::teste::RespostaRest novaConta =
      rest().Chamar("TdmServerFinanceiro", "LancarNovaConta",
                    {std::to_string(c_.empresa), "2", "1", "0", "30", std::to_string(c_.entidade), "0",
                     std::to_string(c_.dinheiroPagar), "0", std::to_string(static_cast<int>(ctx().Agora().Serial()))});
  ASSERT_EQ(novaConta.status, 200) << novaConta.corpo;
  const int pagar = novaConta.json.at(0).get<int>();

  ASSERT_EQ(CriarParcelas(1, primeira, Pagamentos({{c_.dinheiroReceber, "70", 0}})).status, 200);
  const kvt::teste::RespostaRest pago =
      Efetuar(1, primeira, std::to_string(pagar), std::to_string(primeira), "100", "70");
  ASSERT_EQ(pago.status, 200) << pago.corpo;
  EXPECT_EQ(Saldo(), 7000);
  EXPECT_EQ(Inteiro(1, primeira, "NSTATUS"), 2);
  EXPECT_EQ(Inteiro(2, pagar, "NSTATUS"), 2);
  EXPECT_EQ(Inteiro(1, segunda, "NSTATUS"), 1);
  EXPECT_EQ(Auditoria("TCONTASRECEBER", primeira), "23");
  EXPECT_EQ(Auditoria("TCONTASPAGAR", pagar), "23");

  // The posting cannot be undone while one of its accounts is paid.
  const kvt::teste::RespostaRest recusado = rest().Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                                                          {"12", std::to_string(kPedido), "1", "true"});
  EXPECT_EQ(recusado.status, 500);
  EXPECT_EQ(recusado.json.value("erro", ""), "O lançamento não pode ser desfeito, pois a conta está 'Quitada'.");
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER"), 2);

  ASSERT_EQ(DesfazerPagamento(1, primeira).status, 200);
  EXPECT_EQ(Saldo(), 0);
  EXPECT_EQ(Inteiro(1, primeira, "NSTATUS"), 1);
  EXPECT_EQ(Inteiro(2, pagar, "NSTATUS"), 1);
  EXPECT_EQ(Auditoria("TCONTASRECEBER", primeira), "233");
  EXPECT_EQ(Auditoria("TCONTASPAGAR", pagar), "233");

  // The sales area's step fails: nothing of the reversal stays.
  falhar = true;
  const kvt::teste::RespostaRest falhou = rest().Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                                                        {"12", std::to_string(kPedido), "1", "true"});
  EXPECT_EQ(falhou.status, 500);
  EXPECT_EQ(falhou.json.value("erro", ""),
            "Ocorreu um erro ao desfazer o lançamento no financeiro do pedido de venda (44).");
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER"), 2);
  EXPECT_EQ(Auditoria("TCONTASRECEBER", primeira), "233");

  falhar = false;
  desfeitos.clear();
  const kvt::teste::RespostaRest desfeito = rest().Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                                                          {"12", std::to_string(kPedido), "1", "true"});
  ASSERT_EQ(desfeito.status, 200) << desfeito.corpo;
  EXPECT_EQ(desfeito.json, nlohmann::json::array({true}));
  EXPECT_EQ(desfeitos, (std::vector<int>{kPedido, kPedido}));  // once per instalment
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER"), 0);
  EXPECT_EQ(Auditoria("TCONTASRECEBER", primeira), "2334");
  EXPECT_EQ(Auditoria("TCONTASRECEBER", segunda), "24");
  // The payable was not the document's: it stays, open.
  EXPECT_EQ(Inteiro(2, pagar, "NSTATUS"), 1);
}

}  // namespace
}  // namespace kvt::finance::testes
