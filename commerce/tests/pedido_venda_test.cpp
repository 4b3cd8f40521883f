// Sales orders over HTTP: services and the people attached to documents,
// the order's totals after every write, and the finish that takes the
// items out of stock and posts the receivables, with its reversals; a
// finished order refuses writes and keeps nothing of them.

#include <gtest/gtest.h>

#include "commerce/sales/pedidos_venda.h"
#include "commerce/tests/pedido_venda_teste.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/dataset_json.h"
#include "core/tables/colunas_estado.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::commerce::testes {
namespace {

using kvt::teste::RespostaRest;
using nlohmann::json;

class PedidoVendaTest : public PedidoVendaTeste {};

// A transaction that found an order open under its lock does not read it
// again, until a state write (a finish) runs in it; and the next
// transaction reads it afresh.
TEST_F(PedidoVendaTest, AnOrderSeenOpenIsReadAgainAfterAStateWriteAndInTheNextTransaction) {
  const int pedido = NovoPedido();
  conexao().StartTransaction();
  ExigirPedidoAberto(ctx(), pedido);
  EXPECT_TRUE(ctx().DocumentoVistoAberto(core::tdPedidoVenda, pedido));
  {
    const core::EscritaDeEstado estado(ctx());
    conexao().Execute("UPDATE TPEDIDO_VENDA SET LVENDA_FINALIZADA = 1 WHERE CHAVE = " + N(pedido));
  }
  EXPECT_FALSE(ctx().DocumentoVistoAberto(core::tdPedidoVenda, pedido));
  EXPECT_THROW(ExigirPedidoAberto(ctx(), pedido), core::TExcecoesWebService);
  conexao().Rollback();

  conexao().StartTransaction();
  EXPECT_FALSE(ctx().DocumentoVistoAberto(core::tdPedidoVenda, pedido));
  ExigirPedidoAberto(ctx(), pedido);  // the finish was rolled back
  conexao().Commit();
  conexao().StartTransaction();
  EXPECT_FALSE(ctx().DocumentoVistoAberto(core::tdPedidoVenda, pedido));
  conexao().Rollback();
}

TEST_F(PedidoVendaTest, ServicesGetTheirKeyAsCodeAndPeopleAttachToDocuments) {
  const int servico = Inserir("TBD_Servicos", {{"TDESCRICAO", "Instalação"}, {"NVALOR_SERVICO", 20.0}, {"LATIVO", 1}});
  EXPECT_EQ(Linha("TSERVICOS", servico)["TCODIGO_SERVICO"], N(servico));
  // Blanked again by a later update: the key again.
  EXPECT_EQ(kvt::teste::AtualizarRest(rest(), "TBD_Servicos", servico, {{"TCODIGO_SERVICO", "  "}}).status, 200);
  EXPECT_EQ(Linha("TSERVICOS", servico)["TCODIGO_SERVICO"], N(servico));

  const int pedido = NovoPedido();
  const int vendedor = Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Vendedora"}});
  for (int vez = 0; vez < 2; ++vez) {
    EXPECT_TRUE(Verdadeiro(rest().Chamar("TdmServerVendedores", "UpdateAdicionarVendedorDocumento",
                                         {N(core::tdPedidoVenda), N(pedido), N(vendedor)})));
  }
  const auto vendedores = Linhas("TBD_VendedoresDocumento.SQLListaVendedoresDocumento",
                                 {{"ORIGEM_DOCUMENTO", core::tdPedidoVenda}, {"DOCUMENTO", pedido}});
  ASSERT_EQ(vendedores.size(), 2u);
  EXPECT_EQ(vendedores[1]["VENDEDOR"], "Vendedora");
  // A person who does not exist is refused by the reference.
  EXPECT_EQ(rest()
                .Chamar("TdmServerVendedores", "UpdateAdicionarVendedorDocumento",
                        {N(core::tdPedidoVenda), N(pedido), "999999"})
                .status,
            500);

  const int a = ProdutoEmEstoque("A", 10, 5);
  const int b = ProdutoEmEstoque("B", 10, 5);
  const int itemA = Pedido("InserirItemPedido", {N(pedido), N(a), "0", "1"}).json[0].get<int>();
  const int itemB = Pedido("InserirItemPedido", {N(pedido), N(b), "0", "1"}).json[0].get<int>();
  const int instalador = Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Técnico"}});
  for (int item : {itemA, itemB}) {
    EXPECT_TRUE(Verdadeiro(rest().Chamar("TdmServerInstaladores", "UpdateAdicionarInstaladorItemDocumento",
                                         {N(core::tdPedidoVenda), N(item), N(instalador)})));
  }
  EXPECT_EQ(Linhas("TBD_InstaladoresItemDocumento.SQLListaInstaladoresItensPedidoVenda",
                   {{"PEDIDO_VENDA", pedido}, {"ITEM_PEDIDO", 0}})
                .size(),
            2u);
  const auto deB = Linhas("TBD_InstaladoresItemDocumento.SQLListaInstaladoresItensPedidoVenda",
                          {{"PEDIDO_VENDA", pedido}, {"ITEM_PEDIDO", itemB}});
  ASSERT_EQ(deB.size(), 1u);
  EXPECT_EQ(deB[0]["TCODIGO_PRODUTO"], "789B");

  // A service line whose executor is not chosen yet names nobody.
  const RespostaRest semExecutor = Pedido("InserirServicoPedido", {N(pedido), N(servico), "0", "2"});
  ASSERT_EQ(semExecutor.status, 200) << semExecutor.corpo;
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TEXECUTORES_SERVICO WHERE NCHENTIDADE_SERVICO IS NULL AND "
                    "NCHSERVICO_DOCUMENTO = " +
                    N(semExecutor.json[0].get<int>())),
            1);
}

// The order's arithmetic: a line's own discount, the order-level discount
// spread over the lines by what each is worth after its own, returns
// abated; discounts in cents.
TEST_F(PedidoVendaTest, TheOrderIsRecomputedAfterEveryWrite) {
  const int produto = ProdutoEmEstoque("P", 10, 10);
  const int servico = Inserir("TBD_Servicos", {{"TDESCRICAO", "Serviço"}, {"NVALOR_SERVICO", 20.0}, {"LATIVO", 1}});
  const int executor = Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Executor"}});
  struct Caso {
    const char* nome;
    int tipoPedido;  // 0 percentage, 1 value
    double descontoPedido;
    double abatido;
    double descontoItem, sharesItem, sharesServico, percentualPedido, descontoValorPedido, total;
    // Without the service: the recalculation's save stored the order's
    // discount by the field it changed (a percentage given becomes a value
    // of 2.35; a value given becomes 10 %), and that is what applies now.
    double totalSemServico;
  };
  const Caso casos[] = {
      // 10 x 3 at 10 % and 20 x 1: gross 50, base 47.
      {"percentage", 0, 5, 0, 3, 1.35, 1, 5, 2.35, 44.65, 24.65},
      {"value", 1, 4.70, 0, 3, 2.70, 2, 10, 4.70, 42.30, 24.30},
      // Returns abated beyond the rest: the total goes below zero.
      {"returns above the rest", 0, 5, 50, 3, 1.35, 1, 5, 2.35, -5.35, -25.35},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const int pedido = NovoPedido();
    const RespostaRest item = Pedido("InserirItemPedido", {N(pedido), N(produto), N(tabela_), "3"});
    ASSERT_EQ(item.status, 200) << item.corpo;
    const int chaveItem = item.json[0].get<int>();
    EXPECT_TRUE(Verdadeiro(Pedido("AplicarDescontoItem", {N(chaveItem), "0", "10"})));
    const RespostaRest linha = Pedido("InserirServicoPedido", {N(pedido), N(servico), N(executor), "1"});
    ASSERT_EQ(linha.status, 200) << linha.corpo;
    const int chaveServico = linha.json[0].get<int>();
    EXPECT_TRUE(Verdadeiro(Pedido("AplicarDescontoPedido", {N(pedido), N(c.tipoPedido), D(c.descontoPedido)})));
    if (c.abatido != 0) {
      // The abated value is its abatements' sum, never the client's; these
      // were written behind the server's back, past what the order had open.
      EXPECT_EQ(kvt::teste::AtualizarRest(rest(), "TBD_PedidosVenda", pedido, {{"NVALOR_DEVOLUCAO_ABATIDO", c.abatido}})
                    .status,
                500);
      Executar("INSERT INTO TDEVOLUCOES (NCHEMPRESA, NCHCLIENTE, LDEVOLUCAO_FINALIZADA) VALUES (" + N(empresa_) + ", " +
               N(cliente_) + ", 1)");
      Executar("INSERT INTO TABATIMENTO_DEVOLUCAO_DOC (NCHDEVOLUCAO, NTIPODOCORIGEM, NDOCORIGEM, NVALOR_ABATIDO) "
               "SELECT MAX(CHAVE), 12, " +
               N(pedido) + ", " + std::to_string(c.abatido) + " FROM TDEVOLUCOES");
    }
    EXPECT_TRUE(Verdadeiro(Pedido("RecalcularTotaisPedidoVenda", {N(pedido)})));
    EXPECT_NEAR(Valor("TITENS_PEDIDO_VENDA", "NVALOR_DESCONTO", chaveItem), c.descontoItem, 1e-9);
    EXPECT_NEAR(Valor("TITENS_PEDIDO_VENDA", "NVALOR_DESCONTO_PEDIDO", chaveItem), c.sharesItem, 1e-9);
    EXPECT_NEAR(Valor("TSERVICOS_PEDIDO_VENDA", "NVALOR_DESCONTO_PEDIDO", chaveServico), c.sharesServico, 1e-9);
    EXPECT_NEAR(Valor("TPEDIDO_VENDA", "NVALOR_VENDA", pedido), 50, 1e-9);
    EXPECT_NEAR(Valor("TPEDIDO_VENDA", "NPERC_DESCONTO", pedido), c.percentualPedido, 1e-9);
    EXPECT_NEAR(Valor("TPEDIDO_VENDA", "NVALOR_DESCONTO", pedido), c.descontoValorPedido, 1e-9);
    EXPECT_NEAR(Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", pedido), c.total, 1e-9);
    // The service line goes with its executor.
    EXPECT_TRUE(Verdadeiro(Pedido("ExcluirServicoPedido", {N(chaveServico)})));
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TEXECUTORES_SERVICO WHERE NCHSERVICO_DOCUMENTO = " + N(chaveServico)), 0);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TSERVICOS_PEDIDO_VENDA WHERE CHAVE = " + N(chaveServico)), 0);
    EXPECT_NEAR(Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", pedido), c.totalSemServico, 1e-9);
  }
}

// A write's percentage wins over its value, a value wins when the
// percentage is null, and with both null the order keeps no discount; the
// kind sent by the client is replaced.
TEST_F(PedidoVendaTest, TheDiscountAWriteGivesIsDecidedByItsFields) {
  const int produto = ProdutoEmEstoque("P", 10, 10);
  struct Caso {
    const char* nome;
    json campos;
    double percentual, valor, total;
  };
  const Caso casos[] = {
      {"both, percentage set",
       {{"NPERC_DESCONTO", 10.0}, {"NVALOR_DESCONTO", 99.0}, {"NTIPO_ALTERACAO_DESCONTO", 2}},
       10,
       3,
       27},
      {"percentage null, value set", {{"NPERC_DESCONTO", nullptr}, {"NVALOR_DESCONTO", 6.0}}, 20, 6, 24},
      {"both null",
       {{"NPERC_DESCONTO", nullptr}, {"NVALOR_DESCONTO", nullptr}, {"NTIPO_ALTERACAO_DESCONTO", 1}},
       0,
       0,
       30},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const int pedido = NovoPedido();
    ASSERT_EQ(Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "3"}).status, 200);
    EXPECT_EQ(kvt::teste::AtualizarRest(rest(), "TBD_PedidosVenda", pedido, c.campos).status, 200);
    EXPECT_NEAR(Valor("TPEDIDO_VENDA", "NPERC_DESCONTO", pedido), c.percentual, 1e-9);
    EXPECT_NEAR(Valor("TPEDIDO_VENDA", "NVALOR_DESCONTO", pedido), c.valor, 1e-9);
    EXPECT_NEAR(Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", pedido), c.total, 1e-9);
  }
}

// Every kind of discount, alone and together, finishes: the recalculation
// the finish's own save runs finds the order as it stands and writes
// nothing. The receivables are the order's total in cents, the remainder
// on the last instalment, and add up to what the order's invoice would
// carry (each line's gross value in cents less its discounts).
TEST_F(PedidoVendaTest, OrdersWithEveryKindOfDiscountFinishWithReceivablesInCents) {
  const int a = ProdutoEmEstoque("A", 12.5, 100);
  const int b = ProdutoEmEstoque("B", 9.99, 100);
  struct Desconto {
    const char* metodo;  // empty: none
    const char* tipo;    // 0 percentage, 1 value
    const char* valor;
  };
  struct Caso {
    const char* nome;
    Desconto pedido, itemA, itemB;
  };
  const Desconto nenhum{"", "", ""};
  const Caso casos[] = {
      {"order percentage", {"AplicarDescontoPedido", "0", "7,77"}, nenhum, nenhum},
      {"order value of 0.05", {"AplicarDescontoPedido", "1", "0,05"}, nenhum, nenhum},
      {"order value of 5", {"AplicarDescontoPedido", "1", "5"}, nenhum, nenhum},
      {"item percentage of 7.77", nenhum, {"AplicarDescontoItem", "0", "7,77"}, nenhum},
      {"item value", nenhum, nenhum, {"AplicarDescontoItem", "1", "1,13"}},
      {"combined",
       {"AplicarDescontoPedido", "0", "3,33"},
       {"AplicarDescontoItem", "0", "7,77"},
       {"AplicarDescontoItem", "1", "1,13"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const int pedido = NovoPedido();
    const int itemA = Pedido("InserirItemPedido", {N(pedido), N(a), "0", "3"}).json[0].get<int>();
    const int itemB = Pedido("InserirItemPedido", {N(pedido), N(b), "0", "2"}).json[0].get<int>();
    const auto aplicar = [&](const Desconto& d, int chave) {
      if (*d.metodo == '\0') return;
      EXPECT_TRUE(Verdadeiro(Pedido(d.metodo, {N(chave), d.tipo, d.valor})));
    };
    aplicar(c.itemA, itemA);
    aplicar(c.itemB, itemB);
    aplicar(c.pedido, pedido);
    // Three instalments of a third of 100 each: rescaled at the finish.
    Condicao(pedido, 100, 3);
    const double total = Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", pedido);
    const RespostaRest fim = Pedido("FinalizarVenda", {N(pedido)});
    ASSERT_EQ(fim.status, 200) << fim.corpo;
    EXPECT_EQ(fim.json, json::array({true}));

    const double nota = Real(
        "SELECT SUM(ROUND(NVALOR_UNITARIO * NQUANTIDADE, 2) - NVALOR_DESCONTO - NVALOR_DESCONTO_PEDIDO) "
        "FROM TITENS_PEDIDO_VENDA WHERE NCHPEDIDO_VENDA = " + N(pedido));
    EXPECT_NEAR(Receber(pedido), nota, 1e-9);
    EXPECT_NEAR(Receber(pedido), total, 0.005);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = 12 AND NDOCORIGEM = " + N(pedido) +
                      " AND ABS(NVALORTOTAL * 100 - ROUND(NVALORTOTAL * 100)) > 0.000001"),
              0);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = 12 AND NDOCORIGEM = " + N(pedido)),
              3);
    EXPECT_EQ(Inteiro("SELECT COALESCE(LVENDA_FINALIZADA, 0) FROM TPEDIDO_VENDA WHERE CHAVE = " + N(pedido)), 1);
  }
}

TEST_F(PedidoVendaTest, AnItemIsPricedFromItsTableAndRefusedWithoutStockOrPrice) {
  // 50 at 10 %: the line comes to the table's 45.
  Executar("UPDATE TTABELAS_PRECO SET NDESCONTO = 10 WHERE CHAVE = " + N(tabela_));
  const int produto = ProdutoEmEstoque("Mala", 50, 2);
  const int pedido = NovoPedido();
  const RespostaRest item = Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "1"});
  ASSERT_EQ(item.status, 200) << item.corpo;
  const json linha = Linha("TITENS_PEDIDO_VENDA", item.json[0].get<int>());
  EXPECT_EQ(linha["TCODIGO_PRODUTO"], "789Mala");
  EXPECT_NEAR(Valor("TITENS_PEDIDO_VENDA", "NVALOR_TOTAL", item.json[0].get<int>()), 45, 1e-9);
  EXPECT_EQ(linha["NCHSUBESTOQUE"], N(loja_));

  const RespostaRest falta = Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "3"});
  EXPECT_EQ(falta.status, 500);
  EXPECT_EQ(falta.Erro(), "Quantidade insuficiente no estoque");
  // A table with no price row for the product: 0, nothing written.
  const int outra = Inserir("TBD_TabelasPrecos", {{"NCHEMPRESA", empresa_},
                                                  {"TDESCRICAO", "Atacado"},
                                                  {"NTIPO_LUCRO", 0},
                                                  {"NLUCRO", 0.0},
                                                  {"DDATA_HORA_INICIO_VIGENCIA", "01/01/2020"}});
  Executar("DELETE FROM TTABELA_PRECO_PRODUTO WHERE NCHTABELA_PRECO = " + N(outra));
  EXPECT_EQ(Pedido("InserirItemPedido", {N(pedido), N(produto), N(outra), "1"}).json, json::array({0}));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TITENS_PEDIDO_VENDA WHERE NCHPEDIDO_VENDA = " + N(pedido)), 1);
  EXPECT_TRUE(Verdadeiro(Pedido("ExcluirItemPedido", {N(item.json[0].get<int>())})));
  EXPECT_NEAR(Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", pedido), 0, 1e-9);
}

TEST_F(PedidoVendaTest, FinishReverseAndFinishAgainNeverDoubleStockOrReceivables) {
  const int a = ProdutoEmEstoque("A", 10, 5);
  const int b = ProdutoEmEstoque("B", 4, 5);
  const int pedido = NovoPedido();
  ASSERT_EQ(Pedido("InserirItemPedido", {N(pedido), N(a), "0", "2"}).status, 200);
  ASSERT_EQ(Pedido("InserirItemPedido", {N(pedido), N(b), "0", "5"}).status, 200);
  EXPECT_TRUE(Verdadeiro(Pedido("AplicarDescontoPedido", {N(pedido), "0", "10"})));
  const double total = Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", pedido);
  EXPECT_NEAR(total, 36, 1e-9);

  // No payment condition: the message, nothing taken out.
  const RespostaRest semCondicao = Pedido("FinalizarVenda", {N(pedido)});
  EXPECT_EQ(semCondicao.status, 500);
  EXPECT_EQ(semCondicao.Erro(), "A condição de pagamento não foi informada");
  EXPECT_DOUBLE_EQ(Saldo(a, loja_), 5);

  // Another product's exit left the second item short: its message, and
  // nothing of the first item's exit stays.
  const int condicao = Condicao(pedido, 100, 2);
  EXPECT_TRUE(Verdadeiro(Pedido("VincularCondicaoPagamento", {N(pedido), N(condicao)})));
  EXPECT_EQ(Inteiro("SELECT NCHCOND_PAGAMENTO_DOC FROM TPEDIDO_VENDA WHERE CHAVE = " + N(pedido)), condicao);
  ASSERT_EQ(Movimentar("02/03/2025", b, loja_, core::tdInvenario, -1).status, 200);
  const RespostaRest curto = Pedido("FinalizarVenda", {N(pedido)});
  EXPECT_EQ(curto.status, 500);
  EXPECT_DOUBLE_EQ(Saldo(a, loja_), 5);
  EXPECT_EQ(Inteiro("SELECT COALESCE(LVENDA_FINALIZADA, 0) FROM TPEDIDO_VENDA WHERE CHAVE = " + N(pedido)), 0);
  ASSERT_EQ(Movimentar("03/03/2025", b, loja_, core::tdInvenario, 1).status, 200);

  // Finished: stock out, receivables of the order's total (the condition
  // rescaled from 100).
  EXPECT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(pedido)})));
  EXPECT_DOUBLE_EQ(Saldo(a, loja_), 3);
  EXPECT_DOUBLE_EQ(Saldo(b, loja_), 0);
  EXPECT_NEAR(Receber(pedido), total, 1e-6);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = 12 AND NDOCORIGEM = " + N(pedido)), 2);

  // Reversed: stock back, receivables stay; finished again: stock out
  // once more and no second posting.
  EXPECT_TRUE(Verdadeiro(Pedido("EstornarVendaFinalizada", {N(pedido)})));
  EXPECT_DOUBLE_EQ(Saldo(a, loja_), 5);
  EXPECT_NEAR(Receber(pedido), total, 1e-6);
  EXPECT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(pedido)})));
  EXPECT_DOUBLE_EQ(Saldo(a, loja_), 3);
  EXPECT_NEAR(Receber(pedido), total, 1e-6);

  // Finance undoes the posting: open again with its stock out; finishing
  // posts again and takes nothing out.
  EXPECT_TRUE(Verdadeiro(rest().Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                                       {N(core::tdPedidoVenda), N(pedido), "1", "true"})));
  EXPECT_EQ(Inteiro("SELECT COALESCE(LVENDA_FINALIZADA, 0) FROM TPEDIDO_VENDA WHERE CHAVE = " + N(pedido)), 0);
  EXPECT_NEAR(Receber(pedido), 0, 1e-9);
  EXPECT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(pedido)})));
  EXPECT_DOUBLE_EQ(Saldo(a, loja_), 3);
  EXPECT_DOUBLE_EQ(Saldo(b, loja_), 0);
  EXPECT_NEAR(Receber(pedido), total, 1e-6);
}

// An order with nothing in it is refused before anything is written; an
// order given away whole finishes, takes its stock out and owes nothing.
TEST_F(PedidoVendaTest, AnEmptyOrderIsRefusedAndAFreeOrderPostsNoReceivable) {
  const int vazio = NovoPedido();
  const std::string semLinhas =
      "O pedido de venda Nº " + N(vazio) + " não tem itens nem serviços; inclua ao menos um antes de finalizá-lo.";
  for (const bool comCondicao : {false, true}) {
    SCOPED_TRACE(comCondicao ? "with a payment condition" : "without one");
    if (comCondicao) Condicao(vazio, 10, 1);
    const RespostaRest r = Pedido("FinalizarVenda", {N(vazio)});
    EXPECT_EQ(r.status, 500) << r.corpo;
    EXPECT_EQ(r.Erro(), semLinhas);
    EXPECT_EQ(Inteiro("SELECT COALESCE(LVENDA_FINALIZADA, 0) FROM TPEDIDO_VENDA WHERE CHAVE = " + N(vazio)), 0);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = 12 AND NDOCORIGEM = " + N(vazio)),
              0);
  }

  const int produto = ProdutoEmEstoque("Brinde", 10, 5);
  const int gratis = NovoPedido();
  ASSERT_EQ(Pedido("InserirItemPedido", {N(gratis), N(produto), "0", "2"}).status, 200);
  EXPECT_TRUE(Verdadeiro(Pedido("AplicarDescontoPedido", {N(gratis), "0", "100"})));
  EXPECT_NEAR(Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", gratis), 0, 1e-9);
  Condicao(gratis, 20, 2);
  EXPECT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(gratis)})));
  EXPECT_EQ(Inteiro("SELECT COALESCE(LVENDA_FINALIZADA, 0) FROM TPEDIDO_VENDA WHERE CHAVE = " + N(gratis)), 1);
  EXPECT_DOUBLE_EQ(Saldo(produto, loja_), 3);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = 12 AND NDOCORIGEM = " + N(gratis)), 0);
  // Reversed and finished again: the stock comes back and leaves once more.
  EXPECT_TRUE(Verdadeiro(Pedido("EstornarVendaFinalizada", {N(gratis)})));
  EXPECT_DOUBLE_EQ(Saldo(produto, loja_), 5);
  EXPECT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(gratis)})));
  EXPECT_DOUBLE_EQ(Saldo(produto, loja_), 3);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = 12 AND NDOCORIGEM = " + N(gratis)), 0);
}

// An invoice made of part of a finished order: the order finds the
// invoice, counts the line still without one, and the invoice finds the
// order's receivables for its payment group.
TEST_F(PedidoVendaTest, AnInvoiceOfPartOfAnOrderFindsTheOrdersReceivables) {
  const int a = ProdutoEmEstoque("A", 10, 5);
  const int b = ProdutoEmEstoque("B", 4, 5);
  const int pedido = NovoPedido();
  const int itemA = Pedido("InserirItemPedido", {N(pedido), N(a), "0", "2"}).json[0].get<int>();
  ASSERT_EQ(Pedido("InserirItemPedido", {N(pedido), N(b), "0", "1"}).status, 200);
  const int condicao = Condicao(pedido, 24, 2);
  EXPECT_TRUE(Verdadeiro(Pedido("VincularCondicaoPagamento", {N(pedido), N(condicao)})));
  EXPECT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(pedido)})));
  auto pendentes = [&] {
    const auto linhas = Linhas("TBD_PedidosVenda.SQLQtdItensPendentesNotaFiscal", {{"PEDIDO", pedido}});
    return linhas.empty() ? -1 : linhas[0]["QTD_ITENS_SEM_NF"].get<int>();
  };
  EXPECT_EQ(pendentes(), 2);
  EXPECT_TRUE(Linhas("TBD_PedidosVenda.SQLNotasFiscaisPedido", {{"PEDIDO", pedido}}).empty());

  const int nota =
      Inserir("TBD_NotaFiscal", {{"NCHEMPRESA", empresa_}, {"NMODELO", 55}, {"NSERIE", 1}, {"NNUMERO", 1}});
  ASSERT_NE(nota, 0);
  // The invoice's line and its link to the order's line, as issuing writes them.
  Executar(
      "INSERT INTO TITENS_NOTA_FISCAL (NCHNOTA_FISCAL, NCHPRODUTO, NCHUNIDADE_MEDIDA, NCHUNIDADE_TRIB, "
      "NQUANTIDADE) VALUES (" +
      N(nota) + ", " + N(a) + ", " + N(unidade_) + ", " + N(unidade_) + ", 2)");
  Executar("INSERT INTO TITENS_PEDIDO_NF (NCHITEM_PEDIDO, NCHITEM_NOTA_FISCAL) SELECT " + N(itemA) +
           ", MAX(CHAVE) FROM TITENS_NOTA_FISCAL");
  EXPECT_EQ(pendentes(), 1);
  const auto notas = Linhas("TBD_PedidosVenda.SQLNotasFiscaisPedido", {{"PEDIDO", pedido}});
  ASSERT_EQ(notas.size(), 1u);
  EXPECT_EQ(notas[0]["CHAVE"], nota);
  // No payment received yet: each receivable at its own value and type.
  const auto financeiro = Linhas("TBD_NotaFiscal.SQLFinanceiroNF", {{"NOTA_FISCAL", nota}});
  ASSERT_EQ(financeiro.size(), 2u);
  double soma = 0;
  for (const auto& linha : financeiro) {
    soma += linha["NVALOR"].get<double>();
    EXPECT_EQ(linha["CHAVE_TIPO_PAGAMENTO"], tipoPagamento_);
  }
  EXPECT_NEAR(soma, Receber(pedido), 1e-6);
  // A line of the order cannot point at an order line that does not exist.
  EXPECT_ANY_THROW(
      Executar("INSERT INTO TITENS_PEDIDO_NF (NCHITEM_PEDIDO, NCHITEM_NOTA_FISCAL) VALUES (999999, NULL)"));
}

TEST_F(PedidoVendaTest, AFinishedOrderRefusesWritesAndKeepsNothingOfThem) {
  const int produto = ProdutoEmEstoque("A", 10, 5);
  const int servico = Inserir("TBD_Servicos", {{"TDESCRICAO", "Serviço"}, {"NVALOR_SERVICO", 20.0}, {"LATIVO", 1}});
  const int pedido = NovoPedido();
  const int item = Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "1"}).json[0].get<int>();
  const int linhaServico = Pedido("InserirServicoPedido", {N(pedido), N(servico), N(cliente_), "1"}).json[0].get<int>();
  const int condicao = Condicao(pedido, 30, 1);
  EXPECT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(pedido)})));
  const json pedidoAntes = Linha("TPEDIDO_VENDA", pedido);
  const json itemAntes = Linha("TITENS_PEDIDO_VENDA", item);
  const std::int64_t itens = Inteiro("SELECT COUNT(*) FROM TITENS_PEDIDO_VENDA");
  const double saldo = Saldo(produto, loja_);
  const std::string finalizado = "O pedido de venda Nº " + N(pedido) + " já foi finalizado e não pode ser alterado.";

  struct Caso {
    const char* nome;
    RespostaRest resposta;
    std::string erro;
  };
  const Caso casos[] = {
      {"client", kvt::teste::AtualizarRest(rest(), "TBD_PedidosVenda", pedido, {{"NCHCLIENTE", cliente_}}), finalizado},
      {"item quantity", kvt::teste::AtualizarRest(rest(), "TBD_ItensPedidoVenda", item, {{"NQUANTIDADE", 4.0}}),
       finalizado},
      {"new item", Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "1"}), finalizado},
      {"remove item", Pedido("ExcluirItemPedido", {N(item)}), finalizado},
      {"remove service", Pedido("ExcluirServicoPedido", {N(linhaServico)}), finalizado},
      {"generic delete of the item",
       rest().Chamar("TServerMethods", "CancelExcluirDados", {"TBD_ItensPedidoVenda", N(item)}), finalizado},
      {"generic delete of the service",
       rest().Chamar("TServerMethods", "CancelExcluirDados", {"TBD_ServicosPedidoVenda", N(linhaServico)}), finalizado},
      {"generic delete of the order",
       rest().Chamar("TServerMethods", "CancelExcluirDados", {"TBD_PedidosVenda", N(pedido)}), finalizado},
      {"order discount", Pedido("AplicarDescontoPedido", {N(pedido), "0", "50"}), finalizado},
      {"service discount", Pedido("AplicarDescontoServico", {N(linhaServico), "1", "5"}), finalizado},
      {"payment condition", Pedido("VincularCondicaoPagamento", {N(pedido), "0"}), finalizado},
      {"finish again", Pedido("FinalizarVenda", {N(pedido)}),
       "O pedido de venda Nº " + N(pedido) + " já foi finalizado."},
      {"unknown discount kind", Pedido("AplicarDescontoItem", {N(item), "2", "5"}), "Tipo de desconto inválido."},
      {"text quantity", Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "muitos"}), ""},
      {"text key", Pedido("FinalizarVenda", {"um"}), ""},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(c.resposta.status, 500) << c.nome << ": " << c.resposta.corpo;
    if (!c.erro.empty()) {
      EXPECT_EQ(c.resposta.Erro(), c.erro) << c.nome;
    }
  }
  EXPECT_EQ(Linha("TPEDIDO_VENDA", pedido), pedidoAntes);
  EXPECT_EQ(Linha("TITENS_PEDIDO_VENDA", item), itemAntes);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TITENS_PEDIDO_VENDA"), itens);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TSERVICOS_PEDIDO_VENDA WHERE CHAVE = " + N(linhaServico)), 1);
  EXPECT_DOUBLE_EQ(Saldo(produto, loja_), saldo);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TVINCULO_DOC_COND_PAG_DOC WHERE NCHCOND_PAGAMENTO_DOC = " + N(condicao)), 1);
  // The reads of a finished order: its print row, its service lines with
  // the executor, and the search that leaves finished orders out.
  const auto impressao = Linhas("TBD_PedidosVenda.SQLDadosImpressao", {{"PEDIDO", pedido}});
  ASSERT_EQ(impressao.size(), 1u);
  EXPECT_TRUE(impressao[0].contains("ENDERECO"));
  const auto servicos = Linhas("TBD_ServicosPedidoVenda.SQLListaServicosPedido", {{"PEDIDO", pedido}});
  ASSERT_EQ(servicos.size(), 1u);
  EXPECT_EQ(servicos[0]["EXECUTOR"], "Cliente");
  const auto chaves = [&](const json& parametros) {
    std::vector<int> lista;
    for (const auto& linha : Linhas("TBD_PedidosVenda.SQLPesquisa", parametros)) lista.push_back(linha["CHAVE"]);
    return lista;
  };
  EXPECT_EQ(chaves({{"NAO_FINALIZADOS", true}}), std::vector<int>{});
  EXPECT_EQ(chaves(json::object()), std::vector<int>{pedido});

  // Observations stay writable; reversing an open order is refused.
  EXPECT_EQ(
      kvt::teste::AtualizarRest(rest(), "TBD_PedidosVenda", pedido, {{"MOBSERVACOES", "Entregar à tarde"}}).status,
      200);
  EXPECT_TRUE(Verdadeiro(Pedido("EstornarVendaFinalizada", {N(pedido)})));
  const RespostaRest aberto = Pedido("EstornarVendaFinalizada", {N(pedido)});
  EXPECT_EQ(aberto.status, 500);
  EXPECT_EQ(aberto.Erro(), "O pedido de venda Nº " + N(pedido) + " não está finalizado.");
}

}  // namespace
}  // namespace kvt::commerce::testes
