// What a return gives back is bounded by the sale it comes from, over HTTP:
// a line returns at most what was sold on it less what finished returns
// took back, a product the sale never had is not returned against it, and
// two returns of one sale finished at once never both pass; an abatement
// takes at most the credit left and what the order still has open.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commerce/tests/pedido_venda_teste.h"
#include "core/enums/tipos.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/corrida_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::commerce::testes {
namespace {

using kvt::teste::RespostaRest;
using nlohmann::json;

struct VendaFeita {
  int pedido = 0;
  int item = 0;
};

class LimitesDevolucaoTest : public PedidoVendaTeste {
 protected:
  void SetUp() override {
    PedidoVendaTeste::SetUp();
    caneca_ = ProdutoEmEstoque("Caneca", 5, 1000);
    prato_ = ProdutoEmEstoque("Prato", 3, 1000);
  }

  // A finished order of one line of `quantidade` mugs at 5,00.
  VendaFeita Venda(double quantidade, bool finalizar = true) {
    const int pedido = NovoPedido();
    const RespostaRest item = Pedido("InserirItemPedido", {N(pedido), N(caneca_), "0", D(quantidade)});
    EXPECT_EQ(item.status, 200) << item.corpo;
    Condicao(pedido, 5 * quantidade, 1);
    if (finalizar) {
      EXPECT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(pedido)})));
    }
    return {pedido, item.status == 200 ? item.json[0].get<int>() : 0};
  }

  int DevolucaoDe(int pedido) {
    return Inserir("TBD_Devolucoes", {{"NCHEMPRESA", empresa_},
                                      {"NCHCLIENTE", cliente_},
                                      {"TDESCRICAO", "Troca"},
                                      {"NTIPODOCORIGEM", core::tdPedidoVenda},
                                      {"NDOCORIGEM", pedido},
                                      {"DDATAHORA_DEVOLUCAO", "12/03/2025"}});
  }

  json Item(int devolucao, int produto, int itemOrigem, double quantidade) const {
    json campos = {{"NCHDEVOLUCAO", devolucao},    {"NCHPRODUTO", produto},     {"TCODIGO_PRODUTO", "P"},
                   {"NVALOR_UNITARIO_VENDA", 5.0}, {"NQUANTIDADE", quantidade}, {"NCHUNIDADE_MEDIDA", unidade_},
                   {"TUNIDADE_MEDIDA", "UN"},      {"NCHSUBESTOQUE", loja_}};
    if (itemOrigem != 0) campos["NCHITEM_DOCORIGEM"] = itemOrigem;
    return campos;
  }

  RespostaRest Devolver(int devolucao, int produto, int itemOrigem, double quantidade) {
    return TentarInserir("TBD_ItensDevolucao", Item(devolucao, produto, itemOrigem, quantidade));
  }

  RespostaRest Finalizar(int devolucao) {
    return rest().Chamar("TdmServerDevolucoes", "FinalizarDevolucao", {N(devolucao)});
  }

  double Credito(int devolucao) {
    const auto linhas = Linhas("TBD_Devolucoes.SQLSaldoDevolucao", {{"DEVOLUCAO", devolucao}});
    return linhas.empty() || linhas[0]["SALDO_DEVOLUCAO"].is_null() ? 0.0 : linhas[0]["SALDO_DEVOLUCAO"].get<double>();
  }

  // "O item I do pedido de venda Nº P vendeu ...": the line's refusal.
  std::string RecusaDoItem(const VendaFeita& v, int devolucao, const std::string& vendido, const std::string& devolvido,
                           const std::string& resta, const std::string& pede) const {
    return "O item " + N(v.item) + " do pedido de venda Nº " + N(v.pedido) + " vendeu " + vendido + " de " +
           N(caneca_) + " - Caneca, dos quais " + devolvido + " já foram devolvidos: a devolução Nº " + N(devolucao) +
           " pode devolver até " + resta + ", não " + pede + ".";
  }

  int caneca_ = 0;
  int prato_ = 0;
};

TEST_F(LimitesDevolucaoTest, AReturnTakesBackAtMostWhatItsSaleSoldLessWhatWasReturned) {
  const double estoque = Saldo(caneca_, loja_);
  // The whole line: stock back, credit of 50,00.
  const VendaFeita inteira = Venda(10);
  const int toda = DevolucaoDe(inteira.pedido);
  EXPECT_EQ(Devolver(toda, caneca_, inteira.item, 10).status, 200);
  EXPECT_EQ(Finalizar(toda).CorpoOuErro(), "[true]");
  EXPECT_DOUBLE_EQ(Credito(toda), 50.0);
  // Nothing is left of that line.
  const int mais = DevolucaoDe(inteira.pedido);
  EXPECT_EQ(Devolver(mais, caneca_, inteira.item, 1).Erro(), RecusaDoItem(inteira, mais, "10", "10", "0", "1"));

  // Two halves in two returns both finish; a third unit is refused.
  const VendaFeita metades = Venda(10);
  const int primeira = DevolucaoDe(metades.pedido), segunda = DevolucaoDe(metades.pedido);
  EXPECT_EQ(Devolver(primeira, caneca_, metades.item, 5).status, 200);
  EXPECT_EQ(Devolver(segunda, caneca_, metades.item, 5).status, 200);
  EXPECT_EQ(Finalizar(primeira).CorpoOuErro(), "[true]");
  EXPECT_EQ(Finalizar(segunda).CorpoOuErro(), "[true]");
  EXPECT_DOUBLE_EQ(Credito(primeira) + Credito(segunda), 50.0);
  EXPECT_EQ(Devolver(DevolucaoDe(metades.pedido), caneca_, metades.item, 1).status, 500);
  EXPECT_DOUBLE_EQ(Saldo(caneca_, loja_), estoque);

  // Refusals of a line as it is written, on a sale of 10 mugs.
  const VendaFeita venda = Venda(10);
  const VendaFeita outra = Venda(2);
  const VendaFeita aberta = Venda(2, false);
  const int devolucao = DevolucaoDe(venda.pedido);
  const int daAberta = DevolucaoDe(aberta.pedido);
  const std::string pedido = N(venda.pedido);
  struct Caso {
    const char* nome;
    RespostaRest resposta;
    std::string erro;
  };
  const Caso casos[] = {
      {"twice the line", Devolver(devolucao, caneca_, venda.item, 20),
       RecusaDoItem(venda, devolucao, "10", "0", "10", "20")},
      {"a product the sale never had", Devolver(devolucao, prato_, 0, 11),
       "O produto " + N(prato_) + " - Prato não foi vendido no pedido de venda Nº " + pedido +
           " e não pode ser devolvido por ele (devolução Nº " + N(devolucao) + ")."},
      {"the product without its line, past the sale", Devolver(devolucao, caneca_, 0, 11),
       "O pedido de venda Nº " + pedido + " vendeu 10 de " + N(caneca_) +
           " - Caneca, dos quais 0 já foram devolvidos: a devolução Nº " + N(devolucao) +
           " pode devolver até 10, não 11."},
      {"another sale's line", Devolver(devolucao, caneca_, outra.item, 1),
       "O item " + N(outra.item) + " não é do pedido de venda Nº " + pedido + ", de que a devolução Nº " +
           N(devolucao) + " é feita."},
      {"the line as another product", Devolver(devolucao, prato_, venda.item, 1),
       "O produto " + N(prato_) + " - Prato não foi vendido no pedido de venda Nº " + pedido +
           " e não pode ser devolvido por ele (devolução Nº " + N(devolucao) + ")."},
      {"an order not finished", Devolver(daAberta, caneca_, aberta.item, 1),
       "O pedido de venda Nº " + N(aberta.pedido) + " não foi finalizado: nada dele foi vendido para a devolução Nº " +
           N(daAberta) + " devolver."},
  };
  for (const Caso& c : casos) {
    kvt::teste::ExpectSemTextoDoMotor(c.resposta);
    EXPECT_EQ(c.resposta.status, 500) << c.nome;
    EXPECT_EQ(c.resposta.Erro(), c.erro) << c.nome;
  }
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TITENS_DEVOLUCAO WHERE NCHDEVOLUCAO IN (" + N(devolucao) + ", " +
                    N(daAberta) + ")"),
            0);

  // Two lines of one return on the same sold line add up; a change of a
  // line counts its new quantity, not both.
  const int linha = Inserir("TBD_ItensDevolucao", Item(devolucao, caneca_, venda.item, 6));
  EXPECT_EQ(Devolver(devolucao, caneca_, venda.item, 6).Erro(), RecusaDoItem(venda, devolucao, "10", "0", "10", "12"));
  EXPECT_EQ(kvt::teste::AtualizarRest(rest(), "TBD_ItensDevolucao", linha, {{"NQUANTIDADE", 10.0}}).status, 200);
  EXPECT_EQ(kvt::teste::AtualizarRest(rest(), "TBD_ItensDevolucao", linha, {{"NQUANTIDADE", 10.5}}).Erro(),
            RecusaDoItem(venda, devolucao, "10", "0", "10", "10,5"));
}

TEST_F(LimitesDevolucaoTest, TheFinishCountsWhatReturnsFinishedMeanwhileTookBack) {
  // Two returns of 6 on a line of 10, each written while the other was
  // open: the first finishes, the second is refused whole.
  const VendaFeita venda = Venda(10);
  const double estoque = Saldo(caneca_, loja_);
  const int primeira = DevolucaoDe(venda.pedido), segunda = DevolucaoDe(venda.pedido);
  EXPECT_EQ(Devolver(primeira, caneca_, venda.item, 6).status, 200);
  EXPECT_EQ(Devolver(segunda, caneca_, venda.item, 6).status, 200);
  EXPECT_EQ(Finalizar(primeira).CorpoOuErro(), "[true]");
  const RespostaRest recusada = Finalizar(segunda);
  EXPECT_EQ(recusada.status, 500);
  EXPECT_EQ(recusada.Erro(), RecusaDoItem(venda, segunda, "10", "6", "4", "6"));
  EXPECT_DOUBLE_EQ(Saldo(caneca_, loja_), estoque + 6);
  EXPECT_DOUBLE_EQ(Credito(primeira), 30.0);
  EXPECT_EQ(Inteiro("SELECT COALESCE(LDEVOLUCAO_FINALIZADA, 0) FROM TDEVOLUCOES WHERE CHAVE = " + N(segunda)), 0);
  // A sale with a finished return is not reversed: its goods came back once.
  EXPECT_EQ(Pedido("EstornarVendaFinalizada", {N(venda.pedido)}).Erro(),
            "O pedido de venda Nº " + N(venda.pedido) + " tem a devolução Nº " + N(primeira) +
                " finalizada, que já devolveu mercadorias ao estoque: o pedido não pode ser estornado.");
  EXPECT_DOUBLE_EQ(Saldo(caneca_, loja_), estoque + 6);
}

TEST_F(LimitesDevolucaoTest, AnAbatementTakesAtMostTheCreditLeftAndWhatTheOrderHasOpen) {
  const VendaFeita venda = Venda(10);
  const int devolucao = DevolucaoDe(venda.pedido);
  EXPECT_EQ(Devolver(devolucao, caneca_, venda.item, 10).status, 200);
  ASSERT_EQ(Finalizar(devolucao).CorpoOuErro(), "[true]");
  // An open order of 20,00 and one of 100,00 to abate the 50,00 from.
  const VendaFeita de20 = Venda(4, false);
  const VendaFeita de100 = Venda(20, false);
  const auto abater = [&](int pedido, double valor) {
    return TentarInserir("TBD_AbatimentoDevolucaoDocumento", {{"NCHDEVOLUCAO", devolucao},
                                                              {"NTIPODOCORIGEM", core::tdPedidoVenda},
                                                              {"NDOCORIGEM", pedido},
                                                              {"NVALOR_ABATIDO", valor}});
  };
  const std::string d20 = N(de20.pedido), d100 = N(de100.pedido), dev = N(devolucao);
  EXPECT_EQ(abater(de20.pedido, 50).Erro(),
            "O valor abatido (50,00) é maior que o valor em aberto do pedido de venda Nº " + d20 +
                " (20,00: total de 20,00 sem abatimentos, dos quais 0,00 já foram pagos e 0,00 abatidos).");
  EXPECT_EQ(abater(de20.pedido, 20).status, 200);
  // The abatement wrote the order's abated value; a client sending it
  // unchanged passes, and what the order has open stays 0.
  EXPECT_EQ(
      kvt::teste::AtualizarRest(rest(), "TBD_PedidosVenda", de20.pedido, {{"NVALOR_DEVOLUCAO_ABATIDO", 20.0}}).status,
      200);
  EXPECT_EQ(abater(de20.pedido, 0.01).Erro(),
            "O valor abatido (0,01) é maior que o valor em aberto do pedido de venda Nº " + d20 +
                " (0,00: total de 20,00 sem abatimentos, dos quais 0,00 já foram pagos e 20,00 abatidos).");
  // Up to the credit on the larger order, not a cent more.
  EXPECT_EQ(abater(de100.pedido, 30).status, 200);
  EXPECT_DOUBLE_EQ(Credito(devolucao), 0.0);
  EXPECT_EQ(abater(de100.pedido, 0.01).Erro(),
            "O valor abatido (0,01) é maior que o saldo da devolução Nº " + dev + " (0,00).");
  const int ultimo = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TABATIMENTO_DEVOLUCAO_DOC"));
  EXPECT_EQ(
      kvt::teste::AtualizarRest(rest(), "TBD_AbatimentoDevolucaoDocumento", ultimo, {{"NVALOR_ABATIDO", 25.0}}).status,
      200);
  EXPECT_EQ(
      kvt::teste::AtualizarRest(rest(), "TBD_AbatimentoDevolucaoDocumento", ultimo, {{"NVALOR_ABATIDO", 30.01}}).status,
      500);
  // A document that takes no abatement, or none at all.
  EXPECT_EQ(TentarInserir("TBD_AbatimentoDevolucaoDocumento", {{"NCHDEVOLUCAO", devolucao},
                                                               {"NTIPODOCORIGEM", core::tdRecebimento},
                                                               {"NDOCORIGEM", 1},
                                                               {"NVALOR_ABATIDO", 1.0}})
                .Erro(),
            "Um documento do tipo 14 não recebe abatimentos de devoluções: informe um pedido de venda (tipo 12).");
  EXPECT_EQ(
      TentarInserir("TBD_AbatimentoDevolucaoDocumento", {{"NCHDEVOLUCAO", devolucao}, {"NVALOR_ABATIDO", 1.0}}).Erro(),
      "O documento de que o valor é abatido não foi informado.");
  EXPECT_EQ(abater(999999, 1).Erro(), "O pedido de venda Nº 999999, de que o valor é abatido, não foi encontrado.");
  EXPECT_DOUBLE_EQ(Real("SELECT SUM(NVALOR_ABATIDO) FROM TABATIMENTO_DEVOLUCAO_DOC"), 45.0);
}

// Returns of one sale finished at the same moment, as the master and as an
// ordinary user: two of 6 on a line of 10 (one passes), eight of 2 (five
// pass). What they put back is never more than the sale.
TEST_F(LimitesDevolucaoTest, ReturnsOfOneSaleFinishedAtOnceNeverTakeBackMoreThanItSold) {
  UsuarioComum();
  const std::vector<kvt::teste::UsuarioCorrida> usuarios{{kUsuario, kSenha}, {"balcao", "senha-balcao"}};
  struct Rodada {
    int clientes;
    double quantidade;
    int passam;
  };
  for (const Rodada& r : {Rodada{2, 6, 1}, Rodada{8, 2, 5}}) {
    std::vector<VendaFeita> vendas;
    std::vector<std::vector<int>> devolucoes;
    kvt::teste::CorridaSemEspera(
        Porta(), usuarios, r.clientes, r.clientes == 2 ? 30 : 10,
        [&](int rodada) {
          vendas.resize(static_cast<std::size_t>(rodada) + 1);
          devolucoes.resize(static_cast<std::size_t>(rodada) + 1);
          vendas[static_cast<std::size_t>(rodada)] = Venda(10);
          auto& desta = devolucoes[static_cast<std::size_t>(rodada)];
          desta.clear();
          for (int c = 0; c < r.clientes; ++c) {
            desta.push_back(DevolucaoDe(vendas[static_cast<std::size_t>(rodada)].pedido));
            Inserir("TBD_ItensDevolucao",
                    Item(desta.back(), caneca_, vendas[static_cast<std::size_t>(rodada)].item, r.quantidade));
          }
        },
        [&](int cliente, int rodada) {
          return kvt::teste::ChamadaCorrida{
              "TdmServerDevolucoes",
              "FinalizarDevolucao",
              {N(devolucoes[static_cast<std::size_t>(rodada)][static_cast<std::size_t>(cliente)])},
              ""};
        },
        [&](int rodada, const std::vector<RespostaRest>& respostas) {
          const VendaFeita& v = vendas[static_cast<std::size_t>(rodada)];
          int passaram = 0;
          for (const RespostaRest& resposta : respostas) {
            kvt::teste::ExpectSemTextoDoMotor(resposta);
            if (resposta.status == 200) {
              EXPECT_EQ(resposta.corpo, "[true]");
              ++passaram;
            } else {
              EXPECT_EQ(resposta.status, 500) << resposta.corpo;
              EXPECT_NE(resposta.Erro().find("O item " + N(v.item) + " do pedido de venda Nº " + N(v.pedido) +
                                             " vendeu 10 de "),
                        std::string::npos)
                  << resposta.corpo;
            }
          }
          EXPECT_EQ(passaram, r.passam);
          EXPECT_DOUBLE_EQ(Real("SELECT COALESCE(SUM(M.NQUANTIDADE), 0) FROM TMOVIMENTACOES_ESTOQUES M JOIN "
                                "TITENS_DEVOLUCAO I ON I.CHAVE = M.NCHITEM_DOCUMENTO WHERE M.NTIPO_DOCUMENTO = 15 "
                                "AND I.NCHITEM_DOCORIGEM = " +
                                N(v.item)),
                           r.passam * r.quantidade);
        });
  }
}

}  // namespace
}  // namespace kvt::commerce::testes
