// What a return gives back is worth what its sale charged, over HTTP as the
// master and as an ordinary user: a return line is priced by the sale line
// it names (its discounts and its share of the order's), to the cent, the
// last units of a line taking what is left; a line naming a sale binds its
// return to that sale and to its customer and company, whose credit is
// abated only on their own orders; the abated value of an order is kept
// by its abatements alone, an abatement takes at most what is unpaid and
// what the sale charged, whatever an older return stored; and a sale a
// finished return took goods back from is neither reversed nor reopened by
// finance.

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
    outroCliente_ = Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Outro cliente"}});
    Executar("INSERT INTO TEMPRESAS (CHAVE, TDESCRICAO) VALUES (" + N(kFilial) + ", 'Filial')");
  }

  // Each case runs as the master and as an ordinary user.
  std::vector<ClienteRest*> Clientes() { return {&rest(), balcao_.get()}; }

  // An order of `quantidade` mugs at 5,00 with `descontoPedido` % off the
  // order and `descontoItem` off its line, finished unless told.
  VendaDaCaneca Venda(double quantidade, double descontoPedido = 0, bool finalizar = true, double descontoItem = 0) {
    const int pedido = NovoPedido();
    const RespostaRest item = Pedido("InserirItemPedido", {N(pedido), N(caneca_), "0", D(quantidade)});
    EXPECT_EQ(item.status, 200) << item.corpo;
    if (descontoItem != 0 && item.status == 200) {
      EXPECT_EQ(Pedido("AplicarDescontoItem", {item.json[0].dump(), "1", D(descontoItem)}).status, 200);
    }
    if (descontoPedido != 0) {
      EXPECT_EQ(Pedido("AplicarDescontoPedido", {N(pedido), "0", D(descontoPedido)}).status, 200);
    }
    Condicao(pedido, Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", pedido), 1);
    if (finalizar) {
      EXPECT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(pedido)})));
    }
    return {pedido, item.status == 200 ? item.json[0].get<int>() : 0};
  }

  // A return of the customer's and company's (the sale's when 0) whose
  // header names the sale (0: names none).
  RespostaRest InserirDevolucao(ClienteRest& cliente, int pedido, int clienteDevolucao = 0, int empresa = 0) {
    json campos = {{"NCHEMPRESA", empresa != 0 ? empresa : empresa_},
                   {"NCHCLIENTE", clienteDevolucao != 0 ? clienteDevolucao : cliente_},
                   {"TDESCRICAO", "Troca"},
                   {"DDATAHORA_DEVOLUCAO", "12/03/2025"}};
    if (pedido != 0) {
      campos["NTIPODOCORIGEM"] = core::tdPedidoVenda;
      campos["NDOCORIGEM"] = pedido;
    }
    return kvt::teste::InserirRest(cliente, "TBD_Devolucoes", campos);
  }
  int Devolucao(ClienteRest& cliente, int pedido, int clienteDevolucao = 0, int empresa = 0) {
    const RespostaRest r = InserirDevolucao(cliente, pedido, clienteDevolucao, empresa);
    EXPECT_EQ(r.status, 200) << r.corpo;
    return r.status == 200 ? r.json[0].get<int>() : 0;
  }

  // An open order of a customer in a company, with one mug.
  int PedidoDe(int cliente, int empresa) {
    const int pedido = Inserir("TBD_PedidosVenda", {{"NCHCLIENTE", cliente},
                                                    {"NCHEMPRESA", empresa},
                                                    {"TDESCRICAO", "Balcão"},
                                                    {"DDHPEDIDO_VENDA", "10/03/2025"}});
    EXPECT_EQ(Pedido("InserirItemPedido", {N(pedido), N(caneca_), "0", "1"}).status, 200);
    return pedido;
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

  // The credits of the return's lines, in key order.
  std::vector<double> Creditos(int devolucao) {
    const auto linhas = ctx().Conexao().Query(
        "SELECT NVALOR_TOTAL FROM TITENS_DEVOLUCAO WHERE NCHDEVOLUCAO = " + N(devolucao) + " ORDER BY CHAVE");
    std::vector<double> creditos;
    for (std::size_t i = 0; i < linhas.RecordCount(); ++i) creditos.push_back(linhas.AsReal(i, 0));
    return creditos;
  }

  // "do cliente 7 - Cliente e da empresa 1", as refusals name a credit's owner.
  std::string Titular(int cliente, int empresa) {
    return "do cliente " + N(cliente) + " - " + (cliente == cliente_ ? "Cliente" : "Outro cliente") + " e da empresa " +
           N(empresa);
  }

  static constexpr int kFilial = 9002;
  int caneca_ = 0;
  int outroCliente_ = 0;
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

// A credit is the sale's customer's in the sale's company: a return of
// another customer or company names the sale neither by its header nor by
// a line, changes to them once it does, nor is its credit abated on an
// order of another customer or company, which keeps them while abated.
TEST_F(ValorDevolucaoTest, ACreditBelongsToTheSalesCustomerAndCompany) {
  for (ClienteRest* cliente : Clientes()) {
    const VendaDaCaneca venda = Venda(4);  // the customer's, in the first company
    const std::string daVenda = Titular(cliente_, empresa_);
    struct Outro {
      const char* nome;
      int cliente;
      int empresa;
    };
    for (const Outro& o :
         {Outro{"another customer", outroCliente_, empresa_}, Outro{"another company", cliente_, kFilial}}) {
      SCOPED_TRACE(o.nome);
      const std::string doOutro = Titular(o.cliente, o.empresa);
      const std::string fim = ", mas o pedido de venda Nº " + N(venda.pedido) + " de que ela é feita é " + daVenda +
                              ": uma devolução e o seu crédito são do cliente e da empresa da venda.";
      // By its header, a new return.
      EXPECT_EQ(InserirDevolucao(*cliente, venda.pedido, o.cliente, o.empresa).Erro(),
                "A devolução é " + doOutro + fim);
      // By a line, a return that named no sale.
      const int avulsa = Devolucao(*cliente, 0, o.cliente, o.empresa);
      const RespostaRest linha = Linha(*cliente, avulsa, venda.item, 1, 5);
      EXPECT_EQ(linha.Erro(), "A devolução Nº " + N(avulsa) + " é " + doOutro + fim);
      EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TITENS_DEVOLUCAO WHERE NCHDEVOLUCAO = " + N(avulsa)), 0);
      EXPECT_EQ(Inteiro("SELECT COALESCE(NDOCORIGEM, 0) FROM TDEVOLUCOES WHERE CHAVE = " + N(avulsa)), 0);
      // The sale's own return does not change to them.
      const int propria = Devolucao(*cliente, 0);
      ASSERT_EQ(Linha(*cliente, propria, venda.item, 1, 5).status, 200);
      EXPECT_EQ(kvt::teste::AtualizarRest(*cliente, "TBD_Devolucoes", propria,
                                          {{"NCHCLIENTE", o.cliente}, {"NCHEMPRESA", o.empresa}})
                    .Erro(),
                "A devolução Nº " + N(propria) + " é " + doOutro + fim);
      // A description still changes.
      EXPECT_EQ(
          kvt::teste::AtualizarRest(*cliente, "TBD_Devolucoes", propria, {{"TDESCRICAO", "Troca de caneca"}}).status,
          200);
      ASSERT_EQ(Finalizar(*cliente, propria).CorpoOuErro(), "[true]");
      ASSERT_DOUBLE_EQ(Credito(propria), 5.0);

      // Its credit is not abated on their order.
      const int alheio = PedidoDe(o.cliente, o.empresa);
      EXPECT_EQ(Abater(*cliente, propria, alheio, 5).Erro(),
                "O crédito da devolução Nº " + N(propria) + " é " + daVenda +
                    ": ele não é abatido no pedido de venda Nº " + N(alheio) + ", que é " + doOutro + ".");
      EXPECT_DOUBLE_EQ(Valor("TPEDIDO_VENDA", "NVALOR_DEVOLUCAO_ABATIDO", alheio), 0.0);
      EXPECT_DOUBLE_EQ(Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", alheio), 5.0);

      // The control: it is abated on the customer's own order, which then
      // keeps its customer and company.
      const int proprio = PedidoDe(cliente_, empresa_);
      ASSERT_EQ(Abater(*cliente, propria, proprio, 5).status, 200);
      const int abatimento = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TABATIMENTO_DEVOLUCAO_DOC"));
      EXPECT_EQ(kvt::teste::AtualizarRest(*cliente, "TBD_PedidosVenda", proprio,
                                          {{"NCHCLIENTE", o.cliente}, {"NCHEMPRESA", o.empresa}})
                    .Erro(),
                "O pedido de venda Nº " + N(proprio) + " tem o abatimento Nº " + N(abatimento) +
                    " do crédito da devolução Nº " + N(propria) + ", que é " + daVenda + ": ele não passa a ser " +
                    doOutro + "; exclua o abatimento antes.");
      EXPECT_EQ(Inteiro("SELECT NCHCLIENTE FROM TPEDIDO_VENDA WHERE CHAVE = " + N(proprio)), cliente_);
      EXPECT_EQ(kvt::teste::AtualizarRest(*cliente, "TBD_PedidosVenda", proprio, {{"TDESCRICAO", "Com troca"}}).status,
                200);
      EXPECT_DOUBLE_EQ(Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", proprio), 0.0);
      EXPECT_DOUBLE_EQ(Credito(propria), 0.0);
    }
  }
}

// Each return's credit is in cents and the returns of one sale line credit
// the line's value, the last units taking what is left; each last credit
// is abated whole, and not a cent more.
TEST_F(ValorDevolucaoTest, CreditsAreInCentsAndTheLastUnitsTakeWhatIsLeft) {
  struct Caso {
    const char* nome;
    double quantidade;
    double descontoItem;  // the line is worth 5,00 a unit less this
    std::vector<double> devolvidas;
    std::vector<double> creditos;
  };
  const Caso casos[] = {
      {"three units of 10,00 one by one", 3, 5, {1, 1, 1}, {3.33, 3.33, 3.34}},
      {"two units then the last", 3, 5, {2, 1}, {6.67, 3.33}},
      {"seven units of 1,00 one by one", 7, 34, {1, 1, 1, 1, 1, 1, 1}, {0.14, 0.14, 0.14, 0.14, 0.14, 0.14, 0.16}},
  };
  for (ClienteRest* cliente : Clientes()) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.nome);
      const VendaDaCaneca venda = Venda(c.quantidade, 0, true, c.descontoItem);
      const double valorLinha = 5 * c.quantidade - c.descontoItem;
      ASSERT_DOUBLE_EQ(Valor("TITENS_PEDIDO_VENDA", "NVALOR_TOTAL", venda.item), valorLinha);
      double soma = 0;
      int ultima = 0;
      for (std::size_t i = 0; i < c.devolvidas.size(); ++i) {
        ultima = DevolucaoFinalizada(*cliente, venda, c.devolvidas[i]);
        const std::vector<double> creditos = Creditos(ultima);
        ASSERT_EQ(creditos.size(), 1u);
        EXPECT_NEAR(creditos[0], c.creditos[i], 1e-9) << "return " << i + 1;
        soma += creditos[0];
      }
      EXPECT_NEAR(soma, valorLinha, 1e-9);
      const double ultimoCredito = c.creditos.back();
      const int pedido = PedidoDe(cliente_, empresa_);
      const RespostaRest demais = Abater(*cliente, ultima, pedido, ultimoCredito + 0.01);
      EXPECT_EQ(demais.status, 500);
      EXPECT_EQ(demais.Erro().rfind("O valor abatido (", 0), 0u) << demais.corpo;
      EXPECT_EQ(Abater(*cliente, ultima, pedido, ultimoCredito).status, 200);
      EXPECT_NEAR(Credito(ultima), 0.0, 1e-9);
    }
  }
}

// A credit stored before it came from the sale (a return priced by the
// client: 51,96 for what was sold for 42,07) is abated only up to what the
// sale charged, whatever it stored.
TEST_F(ValorDevolucaoTest, ACreditStoredBeforeTheRuleIsAbatedOnlyUpToItsSale) {
  for (ClienteRest* cliente : Clientes()) {
    const VendaDaCaneca venda = Venda(10, 0, true, 7.93);  // 42,07
    const int devolucao = DevolucaoFinalizada(*cliente, venda, 10);
    Executar("UPDATE TITENS_DEVOLUCAO SET NVALOR_UNITARIO_VENDA = 5.196, NVALOR_TOTAL = 51.96 WHERE NCHDEVOLUCAO = " +
             N(devolucao));
    const int pedido = Venda(12, 0, false).pedido;  // 60,00 open
    EXPECT_EQ(Abater(*cliente, devolucao, pedido, 45).Erro(),
              "O valor abatido (45,00) é maior que o saldo da devolução Nº " + N(devolucao) + " (42,07).");
    EXPECT_DOUBLE_EQ(Valor("TPEDIDO_VENDA", "NVALOR_DEVOLUCAO_ABATIDO", pedido), 0.0);
    // What the sale charged is abated, in two steps.
    ASSERT_EQ(Abater(*cliente, devolucao, pedido, 40).status, 200);
    EXPECT_EQ(Abater(*cliente, devolucao, pedido, 2.08).Erro(),
              "O valor abatido (2,08) é maior que o saldo da devolução Nº " + N(devolucao) + " (2,07).");
    ASSERT_EQ(Abater(*cliente, devolucao, pedido, 2.07).status, 200);
    EXPECT_DOUBLE_EQ(Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", pedido), 60 - 42.07);
    // The stored credit is left as it was.
    EXPECT_DOUBLE_EQ(Real("SELECT NVALOR_TOTAL FROM TITENS_DEVOLUCAO WHERE NCHDEVOLUCAO = " + N(devolucao)), 51.96);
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
