// What a return gives back is worth what its sale charged, over HTTP as the
// master and as an ordinary user: a return line is priced by the sale line
// it names (its discounts and its share of the order's), a line naming a
// sale binds its return to that sale, the abated value of an order is kept
// by its abatements alone, an abatement takes at most what is unpaid, and
// a sale a finished return took goods back from is neither reversed nor
// reopened by finance.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commerce/tests/pedido_venda_teste.h"
#include "core/enums/tipos.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/corrida_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::commerce::testes {
namespace {

using kvt::teste::ClienteRest;
using kvt::teste::RespostaRest;
using nlohmann::json;

struct VendaDaCaneca {
  int pedido = 0;
  int item = 0;
};

class ValorDevolucaoTest : public PedidoVendaTeste {
 protected:
  void SetUp() override {
    PedidoVendaTeste::SetUp();
    caneca_ = ProdutoEmEstoque("Caneca", 5, 1000);
    UsuarioComum();
    balcao_ = std::make_unique<ClienteRest>(Porta(), "balcao", "senha-balcao");
  }

  // Each case runs as the master and as an ordinary user.
  std::vector<ClienteRest*> Clientes() { return {&rest(), balcao_.get()}; }

  // An order of `quantidade` mugs at 5,00 with `descontoPedido` % off the
  // order, finished unless told.
  VendaDaCaneca Venda(double quantidade, double descontoPedido = 0, bool finalizar = true) {
    const int pedido = NovoPedido();
    const RespostaRest item = Pedido("InserirItemPedido", {N(pedido), N(caneca_), "0", D(quantidade)});
    EXPECT_EQ(item.status, 200) << item.corpo;
    if (descontoPedido != 0) {
      EXPECT_EQ(Pedido("AplicarDescontoPedido", {N(pedido), "0", D(descontoPedido)}).status, 200);
    }
    Condicao(pedido, Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", pedido), 1);
    if (finalizar) {
      EXPECT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(pedido)})));
    }
    return {pedido, item.status == 200 ? item.json[0].get<int>() : 0};
  }

  // A return whose header names the sale (0: names none).
  int Devolucao(ClienteRest& cliente, int pedido) {
    json campos = {{"NCHEMPRESA", empresa_},
                   {"NCHCLIENTE", cliente_},
                   {"TDESCRICAO", "Troca"},
                   {"DDATAHORA_DEVOLUCAO", "12/03/2025"}};
    if (pedido != 0) {
      campos["NTIPODOCORIGEM"] = core::tdPedidoVenda;
      campos["NDOCORIGEM"] = pedido;
    }
    const RespostaRest r = kvt::teste::InserirRest(cliente, "TBD_Devolucoes", campos);
    EXPECT_EQ(r.status, 200) << r.corpo;
    return r.status == 200 ? r.json[0].get<int>() : 0;
  }

  RespostaRest Linha(ClienteRest& cliente, int devolucao, int itemOrigem, double quantidade, double unitario) {
    json campos = {{"NCHDEVOLUCAO", devolucao},         {"NCHPRODUTO", caneca_},     {"TCODIGO_PRODUTO", "CAN"},
                   {"NVALOR_UNITARIO_VENDA", unitario}, {"NQUANTIDADE", quantidade}, {"NCHUNIDADE_MEDIDA", unidade_},
                   {"TUNIDADE_MEDIDA", "UN"},           {"NCHSUBESTOQUE", loja_}};
    if (itemOrigem != 0) campos["NCHITEM_DOCORIGEM"] = itemOrigem;
    return kvt::teste::InserirRest(cliente, "TBD_ItensDevolucao", campos);
  }

  RespostaRest Finalizar(ClienteRest& cliente, int devolucao) {
    return cliente.Chamar("TdmServerDevolucoes", "FinalizarDevolucao", {N(devolucao)});
  }

  RespostaRest Abater(ClienteRest& cliente, int devolucao, int pedido, double valor) {
    return kvt::teste::InserirRest(cliente, "TBD_AbatimentoDevolucaoDocumento",
                                   {{"NCHDEVOLUCAO", devolucao},
                                    {"NTIPODOCORIGEM", core::tdPedidoVenda},
                                    {"NDOCORIGEM", pedido},
                                    {"NVALOR_ABATIDO", valor}});
  }

  double Credito(int devolucao) {
    return Real(
        "SELECT COALESCE(SUM(NVALOR_TOTAL), 0) - COALESCE((SELECT SUM(NVALOR_ABATIDO) FROM "
        "TABATIMENTO_DEVOLUCAO_DOC WHERE NCHDEVOLUCAO = " +
        N(devolucao) + "), 0) FROM TITENS_DEVOLUCAO WHERE NCHDEVOLUCAO = " + N(devolucao));
  }

  // A finished return of `quantidade` of the sale's line.
  int DevolucaoFinalizada(ClienteRest& cliente, const VendaDaCaneca& venda, double quantidade) {
    const int devolucao = Devolucao(cliente, venda.pedido);
    EXPECT_EQ(Linha(cliente, devolucao, venda.item, quantidade, 5).status, 200);
    EXPECT_EQ(Finalizar(cliente, devolucao).CorpoOuErro(), "[true]");
    return devolucao;
  }

  int caneca_ = 0;
  std::unique_ptr<ClienteRest> balcao_;
};

TEST_F(ValorDevolucaoTest, AReturnLineIsWorthWhatItsSaleLineCharged) {
  for (ClienteRest* cliente : Clientes()) {
    // 10 x 5,00 less 10 % = 45,00: 4 units written at 1000,00 are 18,00,
    // the other 6 written at the list price 27,00; together what was paid.
    const VendaDaCaneca venda = Venda(10, 10);
    ASSERT_DOUBLE_EQ(Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", venda.pedido), 45.0);
    const int primeira = Devolucao(*cliente, venda.pedido);
    const RespostaRest quatro = Linha(*cliente, primeira, venda.item, 4, 1000);
    ASSERT_EQ(quatro.status, 200) << quatro.corpo;
    EXPECT_DOUBLE_EQ(Valor("TITENS_DEVOLUCAO", "NVALOR_UNITARIO_VENDA", quatro.json[0].get<int>()), 4.5);
    ASSERT_EQ(Finalizar(*cliente, primeira).CorpoOuErro(), "[true]");
    const int segunda = Devolucao(*cliente, venda.pedido);
    const RespostaRest seis = Linha(*cliente, segunda, venda.item, 6, 5);
    ASSERT_EQ(seis.status, 200) << seis.corpo;
    // A price raised on the open line is the sale's again.
    EXPECT_EQ(kvt::teste::AtualizarRest(*cliente, "TBD_ItensDevolucao", seis.json[0].get<int>(),
                                        {{"NVALOR_UNITARIO_VENDA", 9.0}})
                  .status,
              200);
    ASSERT_EQ(Finalizar(*cliente, segunda).CorpoOuErro(), "[true]");
    EXPECT_DOUBLE_EQ(Credito(primeira), 18.0);
    EXPECT_DOUBLE_EQ(Credito(segunda), 27.0);

    // The control: a sale at its price gives its price back.
    const VendaDaCaneca cheia = Venda(2);
    EXPECT_DOUBLE_EQ(Credito(DevolucaoFinalizada(*cliente, cheia, 2)), 10.0);

    // A return of no sale: no more than the mug's price in force (5,00).
    const int avulsa = Devolucao(*cliente, 0);
    ASSERT_EQ(Linha(*cliente, avulsa, 0, 2, 1000).status, 200);
    ASSERT_EQ(Linha(*cliente, avulsa, 0, 1, 3).status, 200);
    ASSERT_EQ(Finalizar(*cliente, avulsa).CorpoOuErro(), "[true]");
    EXPECT_DOUBLE_EQ(Credito(avulsa), 13.0);
  }
}

TEST_F(ValorDevolucaoTest, ALineNamingASaleBindsItsReturnToThatSale) {
  for (ClienteRest* cliente : Clientes()) {
    const VendaDaCaneca venda = Venda(10);
    const double estoque = Saldo(caneca_, loja_);
    // A header naming no sale becomes the sale's with its first line.
    const int semOrigem = Devolucao(*cliente, 0);
    ASSERT_EQ(Linha(*cliente, semOrigem, venda.item, 10, 5).status, 200);
    EXPECT_EQ(Inteiro("SELECT NDOCORIGEM FROM TDEVOLUCOES WHERE CHAVE = " + N(semOrigem)), venda.pedido);
    // Its origin no longer changes, to none or to another sale.
    const std::string mantida = "A devolução Nº " + N(semOrigem) +
                                " já tem itens, contados e valorados pelo documento de que é feita (tipo 12, Nº " +
                                N(venda.pedido) + "): ele não muda; exclua os itens antes de trocá-lo.";
    EXPECT_EQ(kvt::teste::AtualizarRest(*cliente, "TBD_Devolucoes", semOrigem, {{"NDOCORIGEM", 0}}).Erro(), mantida);
    EXPECT_EQ(kvt::teste::AtualizarRest(*cliente, "TBD_Devolucoes", semOrigem, {{"NDOCORIGEM", nullptr}}).Erro(),
              mantida);
    ASSERT_EQ(Finalizar(*cliente, semOrigem).CorpoOuErro(), "[true]");
    // A second return of the sale finds nothing left to take back.
    const int outra = Devolucao(*cliente, venda.pedido);
    EXPECT_EQ(Linha(*cliente, outra, venda.item, 1, 5).status, 500);
    EXPECT_DOUBLE_EQ(Saldo(caneca_, loja_), estoque + 10);

    // A return whose origin was emptied behind the server's back is still
    // counted by its lines' sale, at its finish and by the reversal.
    const VendaDaCaneca outraVenda = Venda(10);
    const int primeira = DevolucaoFinalizada(*cliente, outraVenda, 10);
    const int esvaziada = Devolucao(*cliente, outraVenda.pedido);
    Executar("UPDATE TDEVOLUCOES SET NDOCORIGEM = NULL WHERE CHAVE = " + N(primeira));
    Executar(
        "INSERT INTO TITENS_DEVOLUCAO (NCHDEVOLUCAO, NCHPRODUTO, NCHITEM_DOCORIGEM, NVALOR_UNITARIO_VENDA, "
        "NQUANTIDADE, NCHUNIDADE_MEDIDA, NVALOR_TOTAL, NCHSUBESTOQUE) VALUES (" +
        N(esvaziada) + ", " + N(caneca_) + ", " + N(outraVenda.item) + ", 5, 5, " + N(unidade_) + ", 25, " + N(loja_) +
        ")");
    Executar("UPDATE TDEVOLUCOES SET NDOCORIGEM = NULL WHERE CHAVE = " + N(esvaziada));
    const RespostaRest recusada = Finalizar(*cliente, esvaziada);
    EXPECT_EQ(recusada.status, 500);
    EXPECT_NE(recusada.Erro().find("O item " + N(outraVenda.item) + " do pedido de venda Nº " + N(outraVenda.pedido) +
                                   " vendeu 10 de "),
              std::string::npos)
        << recusada.corpo;
    EXPECT_EQ(Pedido("EstornarVendaFinalizada", {N(outraVenda.pedido)}).Erro(),
              "O pedido de venda Nº " + N(outraVenda.pedido) + " tem a devolução Nº " + N(primeira) +
                  " finalizada, que já devolveu mercadorias ao estoque: o pedido não pode ser estornado.");
    // The second sale's 10 went out and came back once.
    EXPECT_DOUBLE_EQ(Saldo(caneca_, loja_), estoque + 10);
  }
}

TEST_F(ValorDevolucaoTest, TheUndoOfAReturnedSaleIsRefusedNamingTheReturn) {
  for (ClienteRest* cliente : Clientes()) {
    const VendaDaCaneca venda = Venda(4);
    const int devolucao = DevolucaoFinalizada(*cliente, venda, 1);
    const double receber = Receber(venda.pedido);
    const RespostaRest desfeito = cliente->Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                                                  {N(core::tdPedidoVenda), N(venda.pedido), "1", "true"});
    EXPECT_EQ(desfeito.status, 500);
    EXPECT_EQ(desfeito.Erro(), "O pedido de venda Nº " + N(venda.pedido) + " tem a devolução Nº " + N(devolucao) +
                                   " finalizada, que já devolveu mercadorias ao estoque: o lançamento do pedido no "
                                   "financeiro não pode ser desfeito.");
    EXPECT_EQ(Inteiro("SELECT LVENDA_FINALIZADA FROM TPEDIDO_VENDA WHERE CHAVE = " + N(venda.pedido)), 1);
    EXPECT_DOUBLE_EQ(Receber(venda.pedido), receber);
    // The control: a sale nothing came back from is undone.
    const VendaDaCaneca semDevolucao = Venda(1);
    EXPECT_TRUE(Verdadeiro(cliente->Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                                           {N(core::tdPedidoVenda), N(semDevolucao.pedido), "1", "true"})));
    EXPECT_EQ(
        Inteiro("SELECT COALESCE(LVENDA_FINALIZADA, 0) FROM TPEDIDO_VENDA WHERE CHAVE = " + N(semDevolucao.pedido)), 0);
  }
}

TEST_F(ValorDevolucaoTest, TheAbatedValueIsKeptByAbatementsAndTakesAtMostWhatIsUnpaid) {
  for (ClienteRest* cliente : Clientes()) {
    const int devolucao = DevolucaoFinalizada(*cliente, Venda(10), 10);  // 50,00 of credit
    const VendaDaCaneca aberto = Venda(4, 0, false);                     // 20,00
    const std::string campo =
        "O campo NVALOR_DEVOLUCAO_ABATIDO da tabela TPEDIDO_VENDA só é alterado pelo método "
        "TBD_AbatimentoDevolucaoDocumento; deixe-o fora da alteração ou envie o valor gravado.";
    // Nobody writes the abated value by hand, on an open order or a new one.
    EXPECT_EQ(
        kvt::teste::AtualizarRest(*cliente, "TBD_PedidosVenda", aberto.pedido, {{"NVALOR_DEVOLUCAO_ABATIDO", 20.0}})
            .Erro(),
        campo);
    EXPECT_EQ(kvt::teste::InserirRest(
                  *cliente, "TBD_PedidosVenda",
                  {{"NCHEMPRESA", empresa_}, {"NCHCLIENTE", cliente_}, {"NVALOR_DEVOLUCAO_ABATIDO", 20.0}})
                  .status,
              500);
    EXPECT_DOUBLE_EQ(Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", aberto.pedido), 20.0);

    // An abatement up to the credit on the open order: its total follows,
    // and so do the receivables its finish posts.
    ASSERT_EQ(Abater(*cliente, devolucao, aberto.pedido, 15).status, 200);
    EXPECT_DOUBLE_EQ(Valor("TPEDIDO_VENDA", "NVALOR_DEVOLUCAO_ABATIDO", aberto.pedido), 15.0);
    EXPECT_DOUBLE_EQ(Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", aberto.pedido), 5.0);
    // The client that sends the value the row holds passes.
    EXPECT_EQ(kvt::teste::AtualizarRest(*cliente, "TBD_PedidosVenda", aberto.pedido,
                                        {{"NVALOR_DEVOLUCAO_ABATIDO", 15.0}, {"TDESCRICAO", "Com troca"}})
                  .status,
              200);
    EXPECT_EQ(Abater(*cliente, devolucao, aberto.pedido, 5.01).Erro(),
              "O valor abatido (5,01) é maior que o valor em aberto do pedido de venda Nº " + N(aberto.pedido) +
                  " (5,00: total de 20,00 sem abatimentos, dos quais 0,00 já foram pagos e 15,00 abatidos).");
    // Its payment condition followed the total.
    ASSERT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(aberto.pedido)})));
    EXPECT_DOUBLE_EQ(Receber(aberto.pedido), 5.0);

    // A finished order takes no abatement, paid or not, and keeps its figures.
    const VendaDaCaneca pago = Venda(12);  // 60,00
    Executar(
        "UPDATE TCONTASRECEBER SET NSTATUS = 2, NVALORPAGO = NVALORTOTAL, DTQUITACAO = '2025-03-10' "
        "WHERE NTIPODOCORIGEM = 12 AND NDOCORIGEM = " +
        N(pago.pedido));
    for (const VendaDaCaneca& finalizado : {pago, aberto}) {
      const RespostaRest r = Abater(*cliente, devolucao, finalizado.pedido, 1);
      EXPECT_EQ(r.Erro(),
                "O pedido de venda Nº " + N(finalizado.pedido) + " já foi finalizado e não pode ser alterado.");
    }
    for (const char* coluna : {"NVALOR_DEVOLUCAO_ABATIDO", "NVALOR_TOTAL", "NVALOR_VENDA"}) {
      EXPECT_EQ(kvt::teste::AtualizarRest(*cliente, "TBD_PedidosVenda", pago.pedido, {{coluna, 5.0}}).status, 500)
          << coluna;
    }
    EXPECT_EQ(kvt::teste::AtualizarRest(*cliente, "TBD_ItensPedidoVenda", pago.item, {{"NVALOR_TOTAL", 1000.0}}).status,
              500);
    EXPECT_DOUBLE_EQ(Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", pago.pedido), 60.0);
    EXPECT_DOUBLE_EQ(Valor("TPEDIDO_VENDA", "NVALOR_DEVOLUCAO_ABATIDO", pago.pedido), 0.0);
    EXPECT_DOUBLE_EQ(Credito(devolucao), 35.0);

    // An abatement deleted from an open order gives its share back by the
    // order's next recalculation, its finish's included.
    const VendaDaCaneca devolvido = Venda(2, 0, false);  // 10,00
    ASSERT_EQ(Abater(*cliente, devolucao, devolvido.pedido, 10).status, 200);
    EXPECT_DOUBLE_EQ(Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", devolvido.pedido), 0.0);
    const int abatimento = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TABATIMENTO_DEVOLUCAO_DOC"));
    EXPECT_EQ(kvt::teste::AtualizarRest(*cliente, "TBD_AbatimentoDevolucaoDocumento", abatimento,
                                        {{"NDOCORIGEM", aberto.pedido}})
                  .status,
              500);
    EXPECT_EQ(
        cliente->Chamar("TServerMethods", "CancelExcluirDados", {"TBD_AbatimentoDevolucaoDocumento", N(abatimento)})
            .status,
        200);
    ASSERT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(devolvido.pedido)})));
    EXPECT_DOUBLE_EQ(Valor("TPEDIDO_VENDA", "NVALOR_DEVOLUCAO_ABATIDO", devolvido.pedido), 0.0);
    EXPECT_DOUBLE_EQ(Receber(devolvido.pedido), 10.0);
    EXPECT_DOUBLE_EQ(Credito(devolucao), 35.0);
  }
}

// Abatements of one credit on one open order at the same moment, as the
// master and as an ordinary user: two of 30,00 from a credit of 50,00 (one
// passes), eight of 10,00 from a credit of 45,00 on an order of 30,00
// (three pass: the order's unpaid value is the bound).
TEST_F(ValorDevolucaoTest, AbatementsAtOnceNeverTakeMoreThanTheCreditOrTheOrder) {
  const std::vector<kvt::teste::UsuarioCorrida> usuarios{{kUsuario, kSenha}, {"balcao", "senha-balcao"}};
  struct Rodada {
    int clientes;
    double credito;
    double pedido;
    double valor;
    int passam;
  };
  for (const Rodada& r : {Rodada{2, 10, 20, 30, 1}, Rodada{8, 9, 6, 10, 3}}) {
    int devolucao = 0;
    int pedido = 0;
    kvt::teste::CorridaSemEspera(
        Porta(), usuarios, r.clientes, r.clientes == 2 ? 10 : 4,
        [&](int) {
          devolucao = DevolucaoFinalizada(rest(), Venda(r.credito), r.credito);
          pedido = Venda(r.pedido, 0, false).pedido;
        },
        [&](int, int) {
          return kvt::teste::ChamadaCorrida{
              "TServerMethods",
              "AcceptInserirDados",
              {},
              kvt::teste::DeltaRest("TBD_AbatimentoDevolucaoDocumento", {{"NCHDEVOLUCAO", devolucao},
                                                                         {"NTIPODOCORIGEM", core::tdPedidoVenda},
                                                                         {"NDOCORIGEM", pedido},
                                                                         {"NVALOR_ABATIDO", r.valor}})};
        },
        [&](int, const std::vector<RespostaRest>& respostas) {
          int passaram = 0;
          for (const RespostaRest& resposta : respostas) {
            kvt::teste::ExpectSemTextoDoMotor(resposta);
            if (resposta.status == 200) {
              ++passaram;
            } else {
              EXPECT_EQ(resposta.status, 500) << resposta.corpo;
              EXPECT_EQ(resposta.Erro().rfind("O valor abatido (", 0), 0u) << resposta.corpo;
            }
          }
          EXPECT_EQ(passaram, r.passam);
          EXPECT_DOUBLE_EQ(Valor("TPEDIDO_VENDA", "NVALOR_DEVOLUCAO_ABATIDO", pedido), r.passam * r.valor);
          EXPECT_DOUBLE_EQ(Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", pedido), 5 * r.pedido - r.passam * r.valor);
          EXPECT_GE(Credito(devolucao), -1e-9);
        });
  }
}

}  // namespace
}  // namespace kvt::commerce::testes
