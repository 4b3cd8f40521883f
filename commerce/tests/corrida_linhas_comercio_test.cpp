// A document and its lines are one unit: clients adding lines to a
// document while others finish it, at the same moment, over HTTP. A line
// either enters before the finish and is finished with it (its stock moved,
// its value billed) or is refused with the document's "already finished";
// never a line left behind a finished document.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commerce/tests/pedido_venda_teste.h"
#include "core/enums/tipos.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/corrida_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::commerce::testes {
namespace {

using kvt::teste::ChamadaCorrida;
using kvt::teste::RespostaRest;

// One kind of document, with the call that finishes it, the call that adds a line, and the texts
// each may be refused with. Correr gives the first call to even clients and the second to odd
// ones, then uses `linhasDeixadas` to prove that no accepted line escaped the finish.
struct CasoLinhas {
  const char* nome;
  std::function<int()> preparar;  // the document
  // A plain function pointer accepts only lambdas without captures, so this call, like the two
  // refusal texts, can depend on the document's key alone. The std::function members may capture
  // products and fixture fields.
  ChamadaCorrida (*finalizar)(int documento);
  // The client's number is passed so that a case can give each client a different line, as the
  // inventory does.
  std::function<ChamadaCorrida(int documento, int cliente)> linha;  // adds one line
  std::string (*jaFinalizado)(int documento);          // the finish's refusal
  std::string (*linhaRecusada)(int documento);         // the line's refusal
  // Lines of the document that the finish did not take: none may be left.
  std::function<std::int64_t(int documento)> linhasDeixadas;
  // Optional, as only the sales order has amounts to compare; null skips it.
  std::function<void(int documento)> conferir;
};

class CorridaLinhasComercioTest : public PedidoVendaTeste {
 protected:
  // Runs the race and judges each answer by the client that sent it. Accepted lines are not
  // counted: whether none or all of them entered, the rule is that the finished document holds no
  // line the finish missed.
  void Correr(const CasoLinhas& c, int clientes, int rodadas) {
    SCOPED_TRACE(std::string(c.nome) + ", " + N(clientes) + " clients");
    // One slot per round, filled by the prepare callback and read by the other two.
    std::vector<int> documentos(static_cast<std::size_t>(rodadas));
    kvt::teste::CorridaRest(
        Porta(), kUsuario, kSenha, clientes, rodadas,
        [&](int rodada) { documentos[static_cast<std::size_t>(rodada)] = c.preparar(); },
        [&](int cliente, int rodada) {
          const int d = documentos[static_cast<std::size_t>(rodada)];
          // Two clients make one finisher against one line; eight make four finishers, 0, 2, 4 and
          // 6, against four lines.
          return cliente % 2 == 0 ? c.finalizar(d) : c.linha(d, cliente);
        },
        [&](int rodada, const std::vector<RespostaRest>& respostas) {
          const int d = documentos[static_cast<std::size_t>(rodada)];
          SCOPED_TRACE("round " + N(rodada));
          int finalizaram = 0;
          // The index is needed because parity tells a finish from a line. This relies on the
          // answers being in client order, the same numbering the call callback receives.
          for (std::size_t i = 0; i < respostas.size(); ++i) {
            const RespostaRest& r = respostas[i];
            kvt::teste::ExpectSemTextoDoMotor(r);
            // Either side may be told to try again. The call is not repeated, so a line that met a
            // conflict needs no further check.
            if (r.status == 409) continue;
            const bool finaliza = i % 2 == 0;
            if (r.status == 200) {
              // Only finishes are counted. A 200 for a line means it was accepted, and its fate is
              // checked through `linhasDeixadas`.
              if (finaliza) ++finalizaram;
              continue;
            }
            EXPECT_EQ(r.status, 500) << r.corpo;
            // The two sides may be refused with different texts: the finisher reads that the order
            // was already finished, the line also that it can no longer be changed.
            EXPECT_EQ(r.Erro(), finaliza ? c.jaFinalizado(d) : c.linhaRecusada(d));
          }
          EXPECT_EQ(finalizaram, 1);
          // This is the check that catches a line accepted too late: it would sit under the
          // finished document without the rows the finish writes.
          EXPECT_EQ(c.linhasDeixadas(d), 0);
          if (c.conferir) c.conferir(d);
        });
  }

  // Lines of `tabela` under `documento` (in `coluna`) without a stock
  // movement of their own for the document's kind.
  std::int64_t SemMovimento(const std::string& tabela, const std::string& coluna, int documento, int tipo) {
    // Each line is matched by its own key, so two lines of the same product need a movement each.
    // The kind keeps a line of another table with the same key from hiding a missing movement.
    // Table and column names go straight into the SQL, so callers pass literals.
    return Inteiro("SELECT COUNT(*) FROM " + tabela + " L WHERE L." + coluna + " = " + N(documento) +
                   " AND NOT EXISTS (SELECT 1 FROM TMOVIMENTACOES_ESTOQUES M WHERE M.NTIPO_DOCUMENTO = " + N(tipo) +
                   " AND M.NCHITEM_DOCUMENTO = L.CHAVE)");
  }
};

TEST_F(CorridaLinhasComercioTest, ALineAddedWhileItsDocumentIsFinishedIsFinishedWithItOrRefused) {
  // At most one starting line and four added ones are sold per round: 10 x 2 + 10 x 5 = 70 units,
  // far below the stock, so a shortage cannot cause a refusal.
  const int produto = ProdutoEmEstoque("Caneca", 12.5, 100000);
  std::vector<int> contados;
  // Four products serve the four line clients of the largest race. More than eight clients would
  // index past the end, as client 9 would ask for position 4.
  for (const char* nome : {"Prato", "Copo", "Jarra", "Tigela"}) contados.push_back(ProdutoEmEstoque(nome, 3, 10));
  const CasoLinhas casos[] = {
      {"sales order and InserirItemPedido",
       [&] {
         const int pedido = NovoPedido();
         // The order starts with a line, so it has something to sell and bill even when the finish
         // beats every added line.
         EXPECT_EQ(Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "1"}).status, 200);
         // The condition covers the first line only. Lines that enter before the finish raise the
         // total, and `conferir` expects the receivables to follow it: two added lines make 3 x
         // 12.50 = 37.50.
         Condicao(pedido, 12.5, 1);
         return pedido;
       },
       [](int d) { return ChamadaCorrida{"TdmServerPedidoVenda", "FinalizarVenda", {N(d)}, ""}; },
       [produto](int d, int) { return ChamadaCorrida{"TdmServerPedidoVenda", "InserirItemPedido", {N(d), N(produto), "0", "1"}, ""}; },
       [](int d) { return "O pedido de venda Nº " + N(d) + " já foi finalizado."; },
       [](int d) { return "O pedido de venda Nº " + N(d) + " já foi finalizado e não pode ser alterado."; },
       [&](int d) {
         // A sale's line counts as taken when it has a row in TSAIDAS_ITENS_PEDIDO, so this case
         // looks there instead of calling SemMovimento.
         return Inteiro("SELECT COUNT(*) FROM TITENS_PEDIDO_VENDA I WHERE I.NCHPEDIDO_VENDA = " + N(d) +
                        " AND NOT EXISTS (SELECT 1 FROM TSAIDAS_ITENS_PEDIDO S WHERE S.NCHITEM_PEDIDO = I.CHAVE)");
       },
       [&](int d) {
         // Every line is billed: the receivables are the order's total,
         // which is its lines'.
         const double linhas = Real("SELECT SUM(NQUANTIDADE * NVALOR_UNITARIO) FROM TITENS_PEDIDO_VENDA "
                                    "WHERE NCHPEDIDO_VENDA = " + N(d));
         EXPECT_NEAR(Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", d), linhas, 1e-6);
         EXPECT_NEAR(Receber(d), linhas, 1e-6);
       }},
      {"return and a line through the generic insert",
       [&] { return Inserir("TBD_Devolucoes", CamposDevolucao(cliente_)); },
       [](int d) { return ChamadaCorrida{"TdmServerDevolucoes", "FinalizarDevolucao", {N(d)}, ""}; },
       [&](int d, int) {
         // The return starts empty, so the finish may win with no line at all and every insert is
         // then refused. The line goes in through the generic insert, which has to respect the
         // finish just as a dedicated method would.
         return ChamadaCorrida{"TServerMethods", "AcceptInserirDados", {},
                               kvt::teste::DeltaRest("TBD_ItensDevolucao", {{"NCHDEVOLUCAO", d},
                                                                            {"NCHPRODUTO", produto},
                                                                            {"TCODIGO_PRODUTO", "CAN"},
                                                                            {"NVALOR_UNITARIO_VENDA", 12.5},
                                                                            {"NQUANTIDADE", 1.0},
                                                                            {"NCHUNIDADE_MEDIDA", unidade_},
                                                                            {"TUNIDADE_MEDIDA", "UN"},
                                                                            {"NCHSUBESTOQUE", loja_}})};
       },
       [](int d) { return "A devolução Nº " + N(d) + " já foi finalizada."; },
       [](int d) { return "A devolução Nº " + N(d) + " já foi finalizada e não pode ser alterada."; },
       [&](int d) { return SemMovimento("TITENS_DEVOLUCAO", "NCHDEVOLUCAO", d, core::tdDevolucaoVenda); }, nullptr},
      {"goods receipt and a line through the generic insert",
       [&] {
         // Also starts without lines, so zero lines left is a valid result when the finish comes
         // first.
         return Inserir("TBD_RecebimentoProdutos", {{"TDESCRICAO", "Fornecedor"}, {"DDHRECEBIMENTO", "10/03/2025"}});
       },
       [](int d) { return ChamadaCorrida{"TdmServerRecebimentoProdutos", "FinalizarRecebimento", {N(d)}, ""}; },
       [&](int d, int) {
         // The clients send identical lines; each accepted one gets its own key and must have its
         // own movement.
         return ChamadaCorrida{"TServerMethods", "AcceptInserirDados", {},
                               kvt::teste::DeltaRest("TBD_ItensRecebimentoProdutos", {{"NCHRECEBIMENTO_PRODUTOS", d},
                                                                                      {"NCHPRODUTO", produto},
                                                                                      {"TCODIGO_PRODUTO", "CAN"},
                                                                                      {"NCHUNIDADE_MEDIDA", unidade_},
                                                                                      {"NCHSUBESTOQUE", loja_},
                                                                                      {"NQUANTIDADE", 2.0},
                                                                                      {"NVALOR_UNITARIO", 5.0}})};
       },
       [](int) { return std::string("O recebimento já foi finalizado."); },
       [](int d) { return "O recebimento nº " + N(d) + " já foi finalizado e não pode ser alterado."; },
       [&](int d) {
         return SemMovimento("TITENS_RECEBIMENTO_PRODUTOS", "NCHRECEBIMENTO_PRODUTOS", d, core::tdRecebimento);
       },
       nullptr},
      {"inventory and a count through the generic insert",
       [&] {
         return Inserir("TBD_Inventarios", {{"TDESCRICAO", "Balanço"},
                                            {"NCHESTOQUE", estoque_},
                                            {"DDHINICIO_INVENTARIO", "15/03/2025"}});
       },
       [](int d) { return ChamadaCorrida{"TdmServerInventario", "FinalizarInventario", {N(d), "false"}, ""}; },
       // A product counts once per inventory: each client its own.
       [&](int d, int cliente) {
         // Odd clients 1, 3, 5 and 7 halve to positions 0 to 3, so no two of them count the same
         // product. Without that, an insert could be refused as a repeated count instead of
         // because of the finish.
         return ChamadaCorrida{"TServerMethods", "AcceptInserirDados", {},
                               kvt::teste::DeltaRest("TBD_ProdutosInventario", {{"NCHINVENTARIO", d},
                                                                                {"NCHPRODUTO", contados[cliente / 2]},
                                                                                {"NCHUNIDADE_MEDIDA", unidade_},
                                                                                {"NCHSUBESTOQUE", loja_},
                                                                                {"NQUANTIDADE_ANTERIOR", 0.0},
                                                                                {"NQUANTIDADE_CONTADA", 1.0}})};
       },
       [](int) { return std::string("O inventário já foi finalizado."); },
       [](int) { return std::string("O inventário já foi finalizado."); },
       [&](int d) {
         return SemMovimento("TPRODUTOS_INVENTARIO_ESTOQUE", "NCHINVENTARIO", d, core::tdInvenario);
       },
       nullptr},
  };
  // Each case runs with both race sizes, 20 documents in all.
  for (const CasoLinhas& c : casos) {
    Correr(c, 2, 10);
    Correr(c, 8, 10);
  }
}

}  // namespace
}  // namespace kvt::commerce::testes
