// Business arguments no shop can mean, over HTTP: each is refused with a
// clear message, carries no engine text and writes nothing. Quantities of
// order, return and receipt lines are above zero, counts are zero or more,
// stock movements are not zero and stay within the bound, discounts run
// from 0 to 100 % and never past what they apply to; a cancellation's
// reason fits what the authority takes.

#include <gtest/gtest.h>

#include <string>

#include "commerce/tests/pedido_venda_teste.h"
#include "core/enums/tipos.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"
#include "testing/rest/corpos_de_muitos_nomes.h"

namespace kvt::commerce::testes {
namespace {

using kvt::teste::RespostaRest;
using nlohmann::json;

// Adds two figures that summarise what the database holds. The first test reads both before and
// after its refused calls and expects them unchanged.
class ArgumentosComercioTest : public PedidoVendaTeste {
 protected:
  // Rows of every table a refused call could have written.
  std::int64_t Escritas() {
    // Adds eight row counts in one query, so a row inserted in one of these tables raises the
    // figure. RDB$DATABASE is Firebird's one-row table, so exactly one value comes back. Rows the
    // setup inserted count too, so the number means something only when compared with an earlier
    // reading.
    return Inteiro(
        "SELECT (SELECT COUNT(*) FROM TMOVIMENTACOES_ESTOQUES) + (SELECT COUNT(*) FROM TITENS_PEDIDO_VENDA)"
        " + (SELECT COUNT(*) FROM TSERVICOS_PEDIDO_VENDA) + (SELECT COUNT(*) FROM TITENS_DEVOLUCAO)"
        " + (SELECT COUNT(*) FROM TITENS_RECEBIMENTO_PRODUTOS) + (SELECT COUNT(*) FROM TPRODUTOS_INVENTARIO_ESTOQUE)"
        " + (SELECT COUNT(*) FROM TVENDEDORES_DOCUMENTO) + (SELECT COUNT(*) FROM TINSTALADORES_ITEM_DOCUMENTO)"
        " FROM RDB$DATABASE");
  }
  // The stored discounts and totals of the order and its lines.
  double Descontos() {
    // SUM over no rows gives NULL, which would turn the whole addition into NULL, so each sum
    // falls back to 0. The receipt's two columns are also guarded one by one: NULL + 5 is NULL,
    // and that row would drop out of the sum. Receipts contribute their discounts but not a total.
    return Real(
        "SELECT (SELECT COALESCE(SUM(NPERC_DESCONTO + NVALOR_DESCONTO + NVALOR_TOTAL), 0) FROM TITENS_PEDIDO_VENDA)"
        " + (SELECT COALESCE(SUM(NPERC_DESCONTO + NVALOR_DESCONTO + NVALOR_TOTAL), 0) FROM TPEDIDO_VENDA)"
        " + (SELECT COALESCE(SUM(COALESCE(NPERC_DESCONTO, 0) + COALESCE(NVALOR_DESCONTO, 0)), 0)"
        " FROM TRECEBIMENTO_PRODUTOS) FROM RDB$DATABASE");
  }
};

TEST_F(ArgumentosComercioTest, ArgumentsNoBusinessMeansAreRefusedAndWriteNothing) {
  // Both numbers come back below: the price of 12.5 sets the largest discount allowed, and the 10
  // in stock must still be the balance at the end.
  const int produto = ProdutoEmEstoque("Caneca", 12.5, 10);
  const int pedido = NovoPedido();
  // The only valid line before the refused calls: 2 x 12.5 = 25,00. That is the value the item and
  // order discounts are measured against.
  const RespostaRest novo = Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "2"});
  ASSERT_EQ(novo.status, 200) << novo.corpo;
  // The reply is a JSON array whose first element is the new line's key; the discount and
  // installer cases use it.
  const int item = novo.json[0].get<int>();
  const int servico = Inserir("TBD_Servicos", {{"TDESCRICAO", "Entrega"}, {"NVALOR_SERVICO", 10.0}, {"LATIVO", 1}});
  const int recebimento = Inserir("TBD_RecebimentoProdutos", {{"TDESCRICAO", "Fornecedor"}, {"DDHRECEBIMENTO", "10/03/2025"}});
  const int devolucao = Inserir("TBD_Devolucoes", {{"NCHEMPRESA", empresa_},
                                                   {"NCHCLIENTE", cliente_},
                                                   {"TDESCRICAO", "Troca"},
                                                   {"NTIPODOCORIGEM", core::tdPedidoVenda},
                                                   {"NDOCORIGEM", pedido},
                                                   {"DDATAHORA_DEVOLUCAO", "10/03/2025"}});
  const int inventario = Inserir(
      "TBD_Inventarios", {{"TDESCRICAO", "Balanço"}, {"NCHESTOQUE", estoque_}, {"DDHINICIO_INVENTARIO", "15/03/2025"}});
  // Both readings belong after the setup and before casos, because the calls run while that table
  // is being built. Read any later, they would already include whatever a refused call wrote.
  const std::int64_t escritas = Escritas();
  const double descontos = Descontos();
  // Builds a line that is complete apart from its quantity, so the quantity is the only thing to
  // refuse. Return, receipt and count lines differ in the column that names their document, hence
  // the key passed as text.
  const auto linha = [&](const char* chaveDocumento, int documento, double quantidade) {
    return json{{chaveDocumento, documento},      {"NCHPRODUTO", produto}, {"TCODIGO_PRODUTO", "CAN"},
                {"NCHUNIDADE_MEDIDA", unidade_}, {"NCHSUBESTOQUE", loja_}, {"NQUANTIDADE", quantidade}};
  };
  // A count line keeps its quantity in NQUANTIDADE_CONTADA, so the shared body loses NQUANTIDADE
  // and the product code. The value -1 lies just below the lowest count allowed, 0.
  json contagem = linha("NCHINVENTARIO", inventario, 0);
  contagem.erase("NQUANTIDADE");
  contagem.erase("TCODIGO_PRODUTO");
  contagem["NQUANTIDADE_CONTADA"] = -1.0;
  const std::string movimentar = "A quantidade a movimentar";
  // A quantity written out in full, as a client's regional text.
  const auto movimentarTexto = [&](int tipo, const std::string& quantidade) {
    // The quantity travels as exactly the text given, which lets the cases send 309 digits.
    // Movimentar, used for the zero case, takes a number instead.
    return rest().Chamar("TdmServerEstoque", "MovimentarEstoque",
                         {"20/03/2025", N(produto), N(loja_), N(tipo), "1", N(unidade_), quantidade, "", ""});
  };
  // A 1 followed by 308 zeros is 1e308. It still fits a double, whose largest value is about
  // 1.8e308, so it arrives as a finite number and the range rule has to refuse it. Two of them
  // added together would no longer fit, which is why the same movement is sent twice.
  const std::string enorme = "1" + std::string(308, '0');
  const std::string desconto = "O percentual de desconto deve estar entre 0 e 100.";

  // Holds a reply already received, not a call to make. An empty erro drops only the comparison of
  // the exact text; the other checks still apply.
  struct Caso {
    const char* nome;
    RespostaRest resposta;
    std::string erro;  // empty: any clear refusal
  };
  // The requests go out here, in the order written, because a braced list is evaluated from left
  // to right. Several values sit one step past a limit: 1000000000 against 999.999.999, 25,01
  // against 25,00, 101 against 100 % and 256 characters against 255. In the discount calls the
  // second argument "0" means a percentage and "1" an amount. The "origem 12" in the messages is
  // the number of core::tdPedidoVenda, so these texts depend on that enum value.
  const Caso casos[] = {
      {"huge movement", movimentarTexto(core::tdRecebimento, enorme),
       movimentar + " deve estar entre -999.999.999 e 999.999.999."},
      {"huge movement again", movimentarTexto(core::tdRecebimento, enorme),
       movimentar + " deve estar entre -999.999.999 e 999.999.999."},
      {"huge exit", movimentarTexto(core::tdPedidoVenda, "-" + enorme),
       movimentar + " deve estar entre -999.999.999 e 999.999.999."},
      {"just past the bound", movimentarTexto(core::tdRecebimento, "1000000000"),
       movimentar + " deve estar entre -999.999.999 e 999.999.999."},
      {"movement of nothing", Movimentar("20/03/2025", produto, loja_, core::tdRecebimento, 0),
       movimentar + " deve ser diferente de zero."},
      {"negative item", Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "-4"}),
       "A quantidade deve ser maior que zero."},
      {"item of nothing", Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "0"}),
       "A quantidade deve ser maior que zero."},
      {"huge item", Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "1e300"}), ""},
      {"negative service", Pedido("InserirServicoPedido", {N(pedido), N(servico), "0", "-1"}),
       "A quantidade deve ser maior que zero."},
      {"item discount of 250 %", Pedido("AplicarDescontoItem", {N(item), "0", "250"}), desconto},
      {"item discount of -50 %", Pedido("AplicarDescontoItem", {N(item), "0", "-50"}), desconto},
      {"item discount above the line", Pedido("AplicarDescontoItem", {N(item), "1", "25,01"}),
       "O valor do desconto (25,01) não pode ser maior que o valor a que se aplica (25,00)."},
      {"negative item discount", Pedido("AplicarDescontoItem", {N(item), "1", "-1"}),
       "O valor do desconto não pode ser negativo(a)."},
      {"order discount of 101 %", Pedido("AplicarDescontoPedido", {N(pedido), "0", "101"}), desconto},
      {"order discount above the order", Pedido("AplicarDescontoPedido", {N(pedido), "1", "30"}),
       "O valor do desconto (30,00) não pode ser maior que o valor a que se aplica (25,00)."},
      {"receipt discount of 250 %",
       rest().Chamar("TdmServerRecebimentoProdutos", "AplicarDescontoRecebimento", {N(recebimento), "0", "250"}),
       desconto},
      {"return line of -2", TentarInserir("TBD_ItensDevolucao", linha("NCHDEVOLUCAO", devolucao, -2)),
       "A quantidade devolvida deve ser maior que zero."},
      {"receipt line of 0", TentarInserir("TBD_ItensRecebimentoProdutos", linha("NCHRECEBIMENTO_PRODUTOS", recebimento, 0)),
       "A quantidade recebida deve ser maior que zero."},
      {"receipt line of -1",
       TentarInserir("TBD_ItensRecebimentoProdutos", linha("NCHRECEBIMENTO_PRODUTOS", recebimento, -1)),
       "A quantidade recebida deve ser maior que zero."},
      {"count line of -1", TentarInserir("TBD_ProdutosInventario", contagem),
       "A quantidade contada deve estar entre 0 e 999.999.999."},
      {"count of -1",
       rest().Chamar("TdmServerInventario", "ContarProdutoInventario", {N(inventario), N(produto), N(loja_), "-1"}),
       "A quantidade contada deve estar entre 0 e 999.999.999."},
      {"long cancellation reason",
       rest().Chamar("TdmServerNotaFiscal", "UpdateCancelarNotaFiscal", {"999999", std::string(256, 'x')}),
       "A justificativa do cancelamento aceita no máximo 255 caracteres."},
      {"infinite quantity", Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "inf"}), ""},
      // Links to documents, lines and people that do not exist.
      {"salesperson on order 0",
       rest().Chamar("TdmServerVendedores", "UpdateAdicionarVendedorDocumento", {N(core::tdPedidoVenda), "0", "1"}),
       "Documento 0 (origem 12) não encontrado."},
      {"salesperson on order -1",
       rest().Chamar("TdmServerVendedores", "UpdateAdicionarVendedorDocumento", {N(core::tdPedidoVenda), "-1", "1"}),
       "Documento -1 (origem 12) não encontrado."},
      {"salesperson on order 99999999",
       rest().Chamar("TdmServerVendedores", "UpdateAdicionarVendedorDocumento",
                     {N(core::tdPedidoVenda), "99999999", "1"}),
       "Documento 99999999 (origem 12) não encontrado."},
      {"salesperson 99999999",
       rest().Chamar("TdmServerVendedores", "UpdateAdicionarVendedorDocumento",
                     {N(core::tdPedidoVenda), N(pedido), "99999999"}),
       "Vendedor 99999999 não encontrado."},
      {"salesperson of origin 99999999",
       rest().Chamar("TdmServerVendedores", "UpdateAdicionarVendedorDocumento", {"99999999", N(pedido), "1"}),
       "A origem de documento 99999999 não aceita vendedores nem instaladores."},
      {"installer on line -1",
       rest().Chamar("TdmServerInstaladores", "UpdateAdicionarInstaladorItemDocumento",
                     {N(core::tdPedidoVenda), "-1", "1"}),
       "Item de documento -1 (origem 12) não encontrado."},
      {"installer on line 99999999",
       rest().Chamar("TdmServerInstaladores", "UpdateAdicionarInstaladorItemDocumento",
                     {N(core::tdPedidoVenda), "99999999", "1"}),
       "Item de documento 99999999 (origem 12) não encontrado."},
      {"installer 0",
       rest().Chamar("TdmServerInstaladores", "UpdateAdicionarInstaladorItemDocumento",
                     {N(core::tdPedidoVenda), N(item), "0"}),
       "Instalador 0 não encontrado."},
      {"item discount left empty", Pedido("AplicarDescontoItem", {N(item), "1", ""}),
       "O argumento 3 ('') não é um valor válido para o método."},
      {"totals of order 99999999", Pedido("RecalcularTotaisPedidoVenda", {"99999999"}),
       "Pedido de venda Nº 99999999 não encontrado."},
      {"condition of order -1", Pedido("VincularCondicaoPagamento", {"-1", "1"}),
       "Pedido de venda Nº -1 não encontrado."},
      {"totals of receipt -1",
       rest().Chamar("TdmServerRecebimentoProdutos", "RecalcularTotaisRecebimento", {"-1"}),
       "Recebimento de produtos Nº -1 não encontrado."},
      {"totals of return 99999999", rest().Chamar("TdmServerDevolucoes", "RecalcularTotaisDevolucao", {"99999999"}),
       "Devolução Nº 99999999 não encontrada."},
  };
  // Checks only replies already collected, so one failing case does not stop the others from being
  // checked; the trace names the case.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Any status but 200 counts as a refusal here; the precise check is the error text.
    EXPECT_NE(c.resposta.status, 200) << c.resposta.corpo;
    EXPECT_FALSE(c.resposta.Erro().empty()) << c.resposta.corpo;
    // Two cases leave the text open, the quantities 1e300 and inf: they need some message,
    // whatever its wording.
    if (!c.erro.empty()) {
      EXPECT_EQ(c.resposta.Erro(), c.erro);
    }
    kvt::teste::ExpectSemTextoDoMotor(c.resposta);
  }
  // Compared once, after all the calls, so a difference shows that one of them wrote but not
  // which.
  EXPECT_EQ(Escritas(), escritas);
  EXPECT_DOUBLE_EQ(Descontos(), descontos);

  // The product's balance, its sub-stock situation and the stock report
  // still read after the refused movements, and valid values still work.
  EXPECT_DOUBLE_EQ(Saldo(produto, loja_), 10);
  // The product was stocked in one sub-stock, so exactly one row is expected; the size is asserted
  // before the row is indexed.
  const auto situacao = Linhas("TBD_ProdutosSubestoques.SQLSituacaoProdutoSubestoque", {{"PRODUTO", produto}});
  ASSERT_EQ(situacao.size(), 1u);
  EXPECT_DOUBLE_EQ(situacao[0]["QTD"].get<double>(), 10);
  EXPECT_FALSE(Linhas("TBD_ProdutosSubestoques.SQLRelatorioEstoqueProdutos", {{"TABELA_PRECO", tabela_}}).empty());
  // The valid calls write, so they must stay below the comparisons above. An amount of 25 equals
  // the line's value (2 x 12.5) and is accepted where 25,01 was refused: the limit itself is
  // allowed.
  EXPECT_TRUE(Verdadeiro(Pedido("AplicarDescontoItem", {N(item), "1", "25"})));
  // The upper end of the percentage range is allowed too, here on a line that already carries the
  // 25,00 discount.
  EXPECT_TRUE(Verdadeiro(Pedido("AplicarDescontoItem", {N(item), "0", "100"})));
  // A decimal comma and a fraction are both valid: the rule is above zero, not at least one.
  EXPECT_EQ(Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "0,5"}).status, 200);
  // Zero is a valid count, unlike the quantity of an order or receipt line.
  EXPECT_EQ(rest().Chamar("TdmServerInventario", "ContarProdutoInventario", {N(inventario), N(produto), N(loja_), "0"})
                .status,
            200);
}

// An order or a receipt is linked only to a document's condition that
// exists; 0 unlinks it. A refused link leaves the one stored.
TEST_F(ArgumentosComercioTest, ADocumentIsLinkedOnlyToAConditionThatExists) {
  // Orders and receipts have the same linking method in two server classes, so one loop puts both
  // through the same steps.
  const int pedido = NovoPedido();
  const int recebimento =
      Inserir("TBD_RecebimentoProdutos", {{"TDESCRICAO", "Fornecedor"}, {"DDHRECEBIMENTO", "10/03/2025"}});
  const int condicao = Condicao(pedido, 100, 2);
  // A key of 0 would turn the first link below into an unlink, and the refusals would then have no
  // link to preserve.
  ASSERT_GT(condicao, 0);
  // The class receives the REST call and the table is read directly by SQL, so each pair must
  // describe the same document.
  struct Documento {
    const char* classe;
    const char* tabela;
    int chave;
  };
  const Documento documentos[] = {{"TdmServerPedidoVenda", "TPEDIDO_VENDA", pedido},
                                  {"TdmServerRecebimentoProdutos", "TRECEBIMENTO_PRODUTOS", recebimento}};
  // The key is text so that a case can hold a number no int can.
  struct Caso {
    std::string condicao;
    std::string erro;
  };
  // The first three are valid integers that match no condition, so the lookup refuses them;
  // condicao + 1 is the nearest key to the real one. The last is 2^31, one past the largest int,
  // and is refused while the argument is converted, hence the different message. Arguments are
  // counted from 1, so the condition is argument 2.
  const Caso casos[] = {
      {"99999999", "Condição de pagamento do documento 99999999 não encontrada."},
      {"-1", "Condição de pagamento do documento -1 não encontrada."},
      {N(condicao + 1), "Condição de pagamento do documento " + N(condicao + 1) + " não encontrada."},
      {"2147483648", "O argumento 2 ('2147483648') não é um valor válido para o método: o número está fora do "
                     "intervalo de -2147483648 a 2147483647."},
  };
  for (const Documento& d : documentos) {
    SCOPED_TRACE(d.classe);
    // An unlinked document reads as 0 whether its column holds NULL or 0.
    const std::string vinculada =
        "SELECT COALESCE(NCHCOND_PAGAMENTO_DOC, 0) FROM " + std::string(d.tabela) + " WHERE CHAVE = " + N(d.chave);
    // This must succeed before the refusals mean anything: they are checked by finding this same
    // link still stored.
    ASSERT_TRUE(Verdadeiro(rest().Chamar(d.classe, "VincularCondicaoPagamento", {N(d.chave), N(condicao)})));
    EXPECT_EQ(Inteiro(vinculada), condicao);
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.condicao);
      const RespostaRest r = rest().Chamar(d.classe, "VincularCondicaoPagamento", {N(d.chave), c.condicao});
      // Stricter than the test above, which accepts any status but 200.
      EXPECT_EQ(r.status, 500) << r.corpo;
      EXPECT_EQ(r.Erro(), c.erro);
      // Read again after each refusal, so a failure names both the document's class and the
      // condition that changed the link.
      EXPECT_EQ(Inteiro(vinculada), condicao);
    }
    // Unlinking comes last because the refusals need a stored link to leave alone.
    EXPECT_TRUE(Verdadeiro(rest().Chamar(d.classe, "VincularCondicaoPagamento", {N(d.chave), "0"})));
    EXPECT_EQ(Inteiro(vinculada), 0);
  }
}

// Every method of the area that takes a JSON body (the invoices and orders among
// them) refuses an object of very many names in time linear in its size.
TEST_F(ArgumentosComercioTest, AnObjectOfManyNamesIsRefusedInTimeLinearInItsSize) {
  // The helper's result must be above zero: a result of 0 fails the test even if no check inside
  // the helper failed.
  EXPECT_GT(kvt::teste::ConferirCorposDeMuitosNomes(rest(), Modulos()), 0);
}

}  // namespace
}  // namespace kvt::commerce::testes
