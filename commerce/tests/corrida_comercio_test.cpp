// Two and eight clients finishing the same document at the same moment,
// over HTTP: one finishes it, the others get the document's "already
// finished" refusal (or a conflict to try again), and the stock moves
// once; the receivables of an order are posted once.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "commerce/tests/pedido_venda_teste.h"
#include "core/enums/tipos.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/corrida_rest.h"

namespace kvt::commerce::testes {
namespace {

using kvt::teste::ChamadaCorrida;
using kvt::teste::RespostaRest;

// A document of one line, as a round prepares it.
struct Documento {
  // Key the finish call receives and the refusal text quotes.
  int chave = 0;
  // Key of the document's only line, by which its stock rows are found. It is 0 when the line
  // could not be added, so the stock checks fail for that round instead of reading an answer that
  // has no key.
  int linha = 0;
};

// One kind of document to race. Correr calls `preparar` for each round, builds the same `chamada`
// for every client and judges the answers with the other fields. Some of the functions hold
// references to the test's local variables, so a case must not outlive the test that declares it.
struct CasoCorrida {
  const char* nome;
  // A finish cannot be repeated on the same document, so each round needs a new one with exactly
  // one line.
  std::function<Documento()> preparar;
  std::function<ChamadaCorrida(const Documento&)> chamada;
  std::function<std::string(const Documento&)> recusa;  // the document's "already finished"
  // What the finish wrote, once: the line's stock rows and their sum.
  int tipoDocumento;
  // Signed sum expected in the journal: a sale of one unit is -1, a receipt of two is 2.
  double quantidade;
  // May be null; Correr tests it before the call.
  std::function<void(const Documento&)> conferir;
};

class CorridaComercioTest : public PedidoVendaTeste {
 protected:
  // The movements of a document's line, past the stock the test started
  // with (its entry, dated 01/03/2025, names line 1 of a receipt).
  std::string DaLinha(int tipo, int linha) {
    // The leading space lets callers put a select list directly in front. The kind belongs in the
    // filter because a line's key is unique only within its own table: a receipt's line and a
    // return's line can both be number 1.
    return " FROM TMOVIMENTACOES_ESTOQUES WHERE NTIPO_DOCUMENTO = " + N(tipo) + " AND NCHITEM_DOCUMENTO = " +
           N(linha) + " AND DHMOVIMENTACAO_FISCAL > '2025-03-01'";
  }
  // Counts rows, whatever their quantity; Movimentado adds up what they moved.
  std::int64_t Movimentos(int tipo, int linha) { return Inteiro("SELECT COUNT(*)" + DaLinha(tipo, linha)); }
  // With no rows the sum is 0 instead of null, so a finish that moved nothing shows up as a plain
  // difference from the expected quantity.
  double Movimentado(int tipo, int linha) {
    return Real("SELECT COALESCE(SUM(NQUANTIDADE), 0)" + DaLinha(tipo, linha));
  }

  // Races `clientes` identical finishes over a new document in each of `rodadas` rounds. The three
  // callbacks prepare the document, build each client's call and check the answers; they share
  // only `documentos`, indexed by round.
  void Correr(const CasoCorrida& c, int clientes, int rodadas) {
    SCOPED_TRACE(std::string(c.nome) + ", " + N(clientes) + " clients");
    // Sized before the race, so the callbacks only index it and a reference to a slot stays valid.
    std::vector<Documento> documentos(static_cast<std::size_t>(rodadas));
    kvt::teste::CorridaRest(
        Porta(), kUsuario, kSenha, clientes, rodadas,
        [&](int rodada) { documentos[static_cast<std::size_t>(rodada)] = c.preparar(); },
        [&](int, int rodada) { return c.chamada(documentos[static_cast<std::size_t>(rodada)]); },
        [&](int rodada, const std::vector<RespostaRest>& respostas) {
          const Documento& d = documentos[static_cast<std::size_t>(rodada)];
          SCOPED_TRACE("round " + N(rodada));
          // Counts answers of 200. Refusals and conflicts are accepted in any proportion, but they
          // cannot replace the one success.
          int finalizaram = 0;
          for (const RespostaRest& r : respostas) {
            kvt::teste::ExpectSemTextoDoMotor(r);
            if (r.status == 200) {
              EXPECT_EQ(r.json, nlohmann::json::array({true})) << r.corpo;
              ++finalizaram;
            } else if (r.status == 409) {
              // A conflict has no fixed text here: it needs some message, and it counts as neither
              // a success nor a refusal.
              EXPECT_FALSE(r.Erro().empty()) << r.corpo;
            } else {
              // Every other answer must be the document's own refusal, word for word, so a lock
              // error or a time-out reported with status 500 also fails here.
              EXPECT_EQ(r.status, 500) << r.corpo;
              EXPECT_EQ(r.Erro(), c.recusa(d));
            }
          }
          // Zero is as wrong as two: a round in which every client got a conflict would leave the
          // document open.
          EXPECT_EQ(finalizaram, 1);
          // The number of rows per line is left open; the sum below is what catches a doubled
          // finish. A sale finished twice would sum to -2 instead of -1.
          EXPECT_GE(Movimentos(c.tipoDocumento, d.linha), 1);
          EXPECT_DOUBLE_EQ(Movimentado(c.tipoDocumento, d.linha), c.quantidade);
          if (c.conferir) c.conferir(d);
        });
  }
};

TEST_F(CorridaComercioTest, ClientsFinishingOneDocumentAtOnceFinishItOnce) {
  // The sales case takes one unit per round, 20 + 10 = 30 in all, so 1000 cannot run out and turn
  // a race into a shortage.
  const int produto = ProdutoEmEstoque("Caneca", 12.5, 1000);
  const CasoCorrida casos[] = {
      {"sales order",
       [&] {
         const int pedido = NovoPedido();
         const RespostaRest item = Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "1"});
         // EXPECT is used because ASSERT cannot be used in a lambda that returns a value; the
         // status is therefore tested again before the key is read.
         EXPECT_EQ(item.status, 200) << item.corpo;
         // The amount matches the single line, 1 x 12.50, and `conferir` looks for the same 12.5
         // among the receivables.
         Condicao(pedido, 12.5, 1);
         return Documento{pedido, item.status == 200 ? item.json[0].get<int>() : 0};
       },
       [](const Documento& d) {
         return ChamadaCorrida{"TdmServerPedidoVenda", "FinalizarVenda", {N(d.chave)}, ""};
       },
       [](const Documento& d) { return "O pedido de venda Nº " + N(d.chave) + " já foi finalizado."; },
       core::tdPedidoVenda, -1,
       [&](const Documento& d) {
         // A finish posted twice would leave two rows here.
         EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = 12 AND NDOCORIGEM = " +
                           N(d.chave)),
                   1);
         EXPECT_NEAR(Receber(d.chave), 12.5, 1e-9);
         EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TSAIDAS_ITENS_PEDIDO WHERE NCHITEM_PEDIDO = " + N(d.linha)), 1);
       }},
      {"goods receipt",
       [&] {
         const int recebimento =
             Inserir("TBD_RecebimentoProdutos", {{"TDESCRICAO", "Fornecedor"}, {"DDHRECEBIMENTO", "10/03/2025"}});
         // The line brings in 2 units, the sum expected for this case.
         const int item = Inserir("TBD_ItensRecebimentoProdutos", {{"NCHRECEBIMENTO_PRODUTOS", recebimento},
                                                                   {"NCHPRODUTO", produto},
                                                                   {"TCODIGO_PRODUTO", "CAN"},
                                                                   {"NCHUNIDADE_MEDIDA", unidade_},
                                                                   {"NCHSUBESTOQUE", loja_},
                                                                   {"NQUANTIDADE", 2.0},
                                                                   {"NVALOR_UNITARIO", 5.0}});
         return Documento{recebimento, item};
       },
       [](const Documento& d) {
         return ChamadaCorrida{"TdmServerRecebimentoProdutos", "FinalizarRecebimento", {N(d.chave)}, ""};
       },
       [](const Documento&) { return std::string("O recebimento já foi finalizado."); }, core::tdRecebimento, 2,
       nullptr},
      {"return",
       [&] {
         // Names a sales order as the kind of origin but gives no order number.
         const int devolucao = Inserir("TBD_Devolucoes", {{"NCHEMPRESA", empresa_},
                                                          {"NCHCLIENTE", cliente_},
                                                          {"TDESCRICAO", "Troca"},
                                                          {"NTIPODOCORIGEM", core::tdPedidoVenda},
                                                          {"DDATAHORA_DEVOLUCAO", "10/03/2025"}});
         const int item = Inserir("TBD_ItensDevolucao", {{"NCHDEVOLUCAO", devolucao},
                                                         {"NCHPRODUTO", produto},
                                                         {"TCODIGO_PRODUTO", "CAN"},
                                                         {"NVALOR_UNITARIO_VENDA", 12.5},
                                                         {"NQUANTIDADE", 3.0},
                                                         {"NCHUNIDADE_MEDIDA", unidade_},
                                                         {"TUNIDADE_MEDIDA", "UN"},
                                                         {"NCHSUBESTOQUE", loja_}});
         return Documento{devolucao, item};
       },
       [](const Documento& d) {
         return ChamadaCorrida{"TdmServerDevolucoes", "FinalizarDevolucao", {N(d.chave)}, ""};
       },
       [](const Documento& d) { return "A devolução Nº " + N(d.chave) + " já foi finalizada."; },
       core::tdDevolucaoVenda, 3, nullptr},
      {"inventory",
       [&] {
         // The balance is read again in each round because each finished inventory raises it.
         // After the earlier cases it stands at 1000 - 30 + 60 + 90 = 1120, so the first count is
         // 1121 and the next 1122.
         const int inventario = Inserir("TBD_Inventarios", {{"TDESCRICAO", "Balanço"},
                                                            {"NCHESTOQUE", estoque_},
                                                            {"DDHINICIO_INVENTARIO", "15/03/2025"}});
         // One more than the balance: the finish adds 1.
         const RespostaRest contagem =
             rest().Chamar("TdmServerInventario", "ContarProdutoInventario",
                           {N(inventario), N(produto), N(loja_), D(Saldo(produto, loja_) + 1)});
         EXPECT_EQ(contagem.status, 200) << contagem.corpo;
         return Documento{inventario, contagem.status == 200 ? contagem.json[0].get<int>() : 0};
       },
       [](const Documento& d) {
         return ChamadaCorrida{"TdmServerInventario", "FinalizarInventario", {N(d.chave), "false"}, ""};
       },
       [](const Documento&) { return std::string("O inventário já foi finalizado."); }, core::tdInvenario, 1, nullptr},
  };
  for (const CasoCorrida& c : casos) {
    Correr(c, 2, 20);
    Correr(c, 8, 10);
  }
}

// Two sales sharing two products, their lines in opposite orders, finished
// at the same moment as the master and as an ordinary user: each locks the
// links of both products in key order before its first exit, so one waits
// for the other and both finish, with no deadlock, no wait that runs out
// and no call run again.
TEST_F(CorridaComercioTest, TwoSalesSharingTwoProductsFinishedAtOnceBothFinish) {
  UsuarioComum();
  // A finish posts receivables: the ordinary user's group may make them.
  Executar(
      "INSERT INTO TPERMISSOES_FINANCEIRO (NCHGRUPOPERMISSOES, LCONTASREC_ACESSAR, LCONTASREC_CADASTRAR) "
      "VALUES (9030, 1, 1)");
  const std::vector<kvt::teste::UsuarioCorrida> usuarios{{kUsuario, kSenha}, {"balcao", "senha-balcao"}};
  const int copo = ProdutoEmEstoque("Copo", 2, 1000);
  const int jarra = ProdutoEmEstoque("Jarra", 3, 1000);
  std::vector<std::array<int, 2>> pedidos;
  // The order of the arguments is the order of the lines, which is what crosses the two sales.
  const auto venda = [&](int primeiro, int segundo) {
    const int pedido = NovoPedido();
    for (const int produto : {primeiro, segundo}) {
      EXPECT_EQ(Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "1"}).status, 200);
    }
    // One glass at 2 and one jug at 3 make the 5 charged, whichever line comes first.
    Condicao(pedido, 5, 1);
    return pedido;
  };
  kvt::teste::CorridaSemEspera(
      Porta(), usuarios, 2, 30,
      [&](int rodada) {
        pedidos.resize(static_cast<std::size_t>(rodada) + 1);
        // Slot 0 has the glass first and slot 1 the jug first; the client's number picks the slot.
        pedidos[static_cast<std::size_t>(rodada)] = {venda(copo, jarra), venda(jarra, copo)};
      },
      [&](int cliente, int rodada) {
        return ChamadaCorrida{"TdmServerPedidoVenda",
                              "FinalizarVenda",
                              {N(pedidos[static_cast<std::size_t>(rodada)][static_cast<std::size_t>(cliente)])},
                              ""};
      },
      [&](int rodada, const std::vector<RespostaRest>& respostas) {
        // Each client finishes its own order, so neither a refusal nor a conflict is acceptable
        // here.
        for (const RespostaRest& r : respostas) EXPECT_EQ(r.CorpoOuErro(), "[true]");
        for (const int pedido : pedidos[static_cast<std::size_t>(rodada)]) {
          EXPECT_EQ(Inteiro("SELECT COALESCE(LVENDA_FINALIZADA, 0) FROM TPEDIDO_VENDA WHERE CHAVE = " + N(pedido)), 1);
          // The journal names lines and not orders, hence the join. Two lines of one unit each
          // give -2.
          EXPECT_DOUBLE_EQ(Real("SELECT COALESCE(SUM(M.NQUANTIDADE), 0) FROM TMOVIMENTACOES_ESTOQUES M JOIN "
                                "TITENS_PEDIDO_VENDA I ON I.CHAVE = M.NCHITEM_DOCUMENTO WHERE M.NTIPO_DOCUMENTO = 12 "
                                "AND I.NCHPEDIDO_VENDA = " +
                                N(pedido)),
                           -2.0);
        }
      });
  EXPECT_DOUBLE_EQ(Saldo(copo, loja_), 1000 - 2 * 2 * 30);
  EXPECT_DOUBLE_EQ(Saldo(jarra, loja_), 1000 - 2 * 2 * 30);
}

}  // namespace
}  // namespace kvt::commerce::testes
