// Returns through the generic data API and TdmServerDevolucoes over HTTP:
// finishing puts the goods back into stock in one transaction, the credit
// of finished returns is abated up to what is left of it, and a finished
// return keeps its lines, parties, company and date.

#include <gtest/gtest.h>

#include <atomic>

#include "commerce/tests/comercio_teste.h"
#include "core/enums/tipos.h"
#include "testing/linhas_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::commerce::testes {
namespace {

using nlohmann::json;

// Gives each test two products, a client and short forms of the calls on returns. Writes under
// test go through HTTP, while direct SQL prepares states the API would not produce and reads back
// what was stored.
class DevolucoesTest : public ComercioServidorTeste {
 protected:
  void SetUp() override {
    // Comes first because the products, prices and client below are written to the database the
    // base fixture prepares.
    ComercioServidorTeste::SetUp();
    camisa_ = NovoProduto("Camisa");
    calca_ = NovoProduto("Calça");
    // A return of no sale gives back at most the price in force: 10,00.
    Executar("UPDATE TTABELA_PRECO_PRODUTO SET NVALOR_COMPRA = 10 WHERE NCHPRODUTO IN (" + std::to_string(camisa_) +
             ", " + std::to_string(calca_) + ")");
    Executar("INSERT INTO TENTIDADES (TDESCRICAO) VALUES ('Cliente da loja')");
    // The highest key is the client just inserted, as nothing else writes during the setup.
    cliente_ = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TENTIDADES"));
  }

  // An open return without lines; the tests add lines and finish it as they need.
  int NovaDevolucao() { return Inserir("TBD_Devolucoes", CamposDevolucao(cliente_)); }

  // An order of that total to abate from, written as it stands: one line
  // of a shirt at that price, which its recalculations keep.
  int PedidoDeValor(double total) {
    Executar("INSERT INTO TPEDIDO_VENDA (NCHEMPRESA, NCHCLIENTE, NVALOR_VENDA, NVALOR_TOTAL) VALUES (" +
             std::to_string(empresa_) + ", " + std::to_string(cliente_) + ", " + std::to_string(total) + ", " +
             std::to_string(total) + ")");
    // Read before the line is inserted, because the line has to name its order.
    const int pedido = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TPEDIDO_VENDA"));
    Executar("INSERT INTO TITENS_PEDIDO_VENDA (NCHPEDIDO_VENDA, NCHPRODUTO, NCHUNIDADE_MEDIDA, NVALOR_UNITARIO, "
             "NQUANTIDADE, NVALOR_TOTAL) VALUES (" +
             std::to_string(pedido) + ", " + std::to_string(camisa_) + ", " + std::to_string(unidade_) + ", " +
             std::to_string(total) + ", 1, " + std::to_string(total) + ")");
    return pedido;
  }

  // Fields of a return line, ready for an insert. Item(d, camisa_, 2, 10, loja_) sends a total of
  // 0 and should be stored with 20.
  json Item(int devolucao, int produto, double quantidade, double unitario, int subestoque) {
    return {{"NCHDEVOLUCAO", devolucao},
            {"NCHPRODUTO", produto},
            {"TCODIGO_PRODUTO", "P" + std::to_string(produto)},
            {"NVALOR_UNITARIO_VENDA", unitario},
            {"NQUANTIDADE", quantidade},
            {"NCHUNIDADE_MEDIDA", unidade_},
            {"TUNIDADE_MEDIDA", "UN"},
            {"NCHSUBESTOQUE", subestoque},
            // Whatever the client sends, the total follows price and quantity.
            {"NVALOR_TOTAL", 0.0}};
  }

  // Serves the module's methods that take a single key. It is a return's key for finishing and
  // recalculating, but a line's key for ExcluirItemDevolucao.
  kvt::teste::RespostaRest Modulo(const std::string& metodo, int chave) {
    return rest().Chamar("TdmServerDevolucoes", metodo, {std::to_string(chave)});
  }

  // Gives a number, null, or the text "no row" when the query finds nothing, so the tests can tell
  // a missing row from an empty balance. It hides the base class's Saldo of a product, which is
  // why stock checks here spell out ComercioServidorTeste::Saldo.
  json Saldo(int devolucao) {
    const auto linhas = Linhas("TBD_Devolucoes.SQLSaldoDevolucao", {{"DEVOLUCAO", devolucao}});
    return linhas.empty() ? json("no row") : json(linhas[0]["SALDO_DEVOLUCAO"]);
  }

  // The journal's kind-15 rows: item and quantity, in key order.
  std::vector<std::pair<int, double>> EntradasDevolucao() {
    // Covers every return in the database, not just one. A test that compares the whole list
    // therefore also proves that no other return moved stock.
    std::vector<std::pair<int, double>> linhas;
    const auto rows = ctx().Conexao().Query(
        "SELECT NCHITEM_DOCUMENTO, NQUANTIDADE FROM TMOVIMENTACOES_ESTOQUES WHERE NTIPO_DOCUMENTO = 15 ORDER BY CHAVE");
    for (std::size_t i = 0; i < rows.RecordCount(); ++i) {
      linhas.emplace_back(static_cast<int>(rows.AsInteger(i, 0)), rows.AsReal(i, 1));
    }
    return linhas;
  }

  // Keeps the order in which the query returns the rows, and the expected lists depend on it.
  std::vector<int> Pesquisa(const json& parametros) {
    std::vector<int> chaves;
    for (const auto& linha : Linhas("TBD_Devolucoes.SQLPesquisa", parametros)) chaves.push_back(linha["CHAVE"]);
    return chaves;
  }

  int camisa_ = 0;
  int calca_ = 0;
  int cliente_ = 0;
};

TEST_F(DevolucoesTest, AFinishedReturnPutsItsGoodsBackAndItsCreditIsAbatedUpToItsBalance) {
  const int devolucao = NovaDevolucao();
  // Two shirts at 10 and one pair of trousers at 5 give a credit of 25, the figure all the
  // balances below start from. The lines go to different substocks to show that each is put back
  // where it says.
  const int item1 = Inserir("TBD_ItensDevolucao", Item(devolucao, camisa_, 2, 10, loja_));
  const int item2 = Inserir("TBD_ItensDevolucao", Item(devolucao, calca_, 1, 5, deposito_));
  // An open return of the same client adds nothing to the credit.
  const int aberta = NovaDevolucao();
  Inserir("TBD_ItensDevolucao", Item(aberta, camisa_, 3, 4, loja_));

  const auto itens = Linhas("TBD_ItensDevolucao.SQLListaItensDevolucao", {{"DEVOLUCAO", devolucao}});
  ASSERT_EQ(itens.size(), 2u);
  // The 0.0 sent by Item was replaced by quantity times price.
  EXPECT_DOUBLE_EQ(itens[0]["NVALOR_TOTAL"].get<double>(), 20.0);
  EXPECT_DOUBLE_EQ(itens[1]["NVALOR_TOTAL"].get<double>(), 5.0);
  // An unfinished return has a row but no credit yet, hence null and not zero.
  EXPECT_EQ(Saldo(devolucao), json(nullptr));
  EXPECT_EQ(Pesquisa({{"START_PESQUISA", 0}}), (std::vector<int>{devolucao, aberta}));

  const kvt::teste::RespostaRest fim = Modulo("FinalizarDevolucao", devolucao);
  ASSERT_EQ(fim.status, 200) << fim.corpo;
  EXPECT_EQ(fim.json, json::array({true}));
  // One entry per line, with the line's key and its quantity. The list is compared again after the
  // second finish.
  const std::vector<std::pair<int, double>> entradas = {{item1, 2.0}, {item2, 1.0}};
  EXPECT_EQ(EntradasDevolucao(), entradas);
  // The product had no stock before, so the balance equals what came back.
  EXPECT_DOUBLE_EQ(ComercioServidorTeste::Saldo(camisa_, loja_), 2.0);
  EXPECT_DOUBLE_EQ(ComercioServidorTeste::Saldo(calca_, deposito_), 1.0);
  // The search lists only open returns unless asked for every one.
  EXPECT_EQ(Pesquisa({{"START_PESQUISA", 0}}), std::vector<int>{aberta});
  EXPECT_EQ(Pesquisa({{"START_PESQUISA", 0}, {"NAO_FINALIZADOS", 1}}), (std::vector<int>{devolucao, aberta}));

  // A second finish puts nothing back twice.
  const kvt::teste::RespostaRest segunda = Modulo("FinalizarDevolucao", devolucao);
  EXPECT_EQ(segunda.status, 500);
  EXPECT_EQ(segunda.Erro(), "A devolução Nº " + std::to_string(devolucao) + " já foi finalizada.");
  EXPECT_EQ(EntradasDevolucao(), entradas);

  // Both orders are worth more than the 25 of credit, so a refusal below comes from the return's
  // balance and not from the order's total.
  const int pedido = PedidoDeValor(100);
  const int outro = PedidoDeValor(100);
  const auto abater = [&](double valor, int documento) {
    // Returns the answer instead of failing the test, so the same lambda serves accepted and
    // refused abatements.
    return TentarInserir("TBD_AbatimentoDevolucaoDocumento", {{"NCHDEVOLUCAO", devolucao},
                                                              {"NTIPODOCORIGEM", core::tdPedidoVenda},
                                                              {"NDOCORIGEM", documento},
                                                              {"NVALOR_ABATIDO", valor}});
  };
  EXPECT_EQ(abater(10, pedido).status, 200);
  EXPECT_EQ(abater(5, pedido).status, 200);
  // 25 - 10 - 5 = 10.
  EXPECT_DOUBLE_EQ(Saldo(devolucao).get<double>(), 10.0);
  const auto doCliente = Linhas("TBD_Devolucoes.SQLSaldoDevolucoes", {{"CLIENTE", cliente_}});
  // One row only: the open return of the same client is left out.
  ASSERT_EQ(doCliente.size(), 1u);
  EXPECT_DOUBLE_EQ(doCliente[0]["SALDO_DEVOLUCAO"].get<double>(), 10.0);
  const auto abatido =
      Linhas("TBD_AbatimentoDevolucaoDocumento.SQLValorAbatidoDocumento", {{"TIPO_DOC", 12}, {"DOCUMENTO", pedido}});
  ASSERT_EQ(abatido.size(), 1u);
  // The two abatements of this order are added up, 10 + 5.
  EXPECT_DOUBLE_EQ(abatido[0]["VALOR_ABATIDO"].get<double>(), 15.0);

  // Beyond the balance: refused, and nothing of it kept.
  const kvt::teste::RespostaRest excesso = abater(10.01, outro);
  EXPECT_EQ(excesso.status, 500);
  EXPECT_EQ(excesso.Erro(),
            "O valor abatido (10,01) é maior que o saldo da devolução Nº " + std::to_string(devolucao) + " (10,00).");
  // A negative abatement would increase the credit, so it is refused as well.
  EXPECT_EQ(abater(-1, outro).status, 500);
  // Counts by the second order, which only refused calls have named.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TABATIMENTO_DEVOLUCAO_DOC WHERE NDOCORIGEM = " + std::to_string(outro)), 0);
  // An abatement changed counts what it had taken as still available.
  const int abatimento = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TABATIMENTO_DEVOLUCAO_DOC"));
  EXPECT_EQ(
      kvt::teste::AtualizarRest(rest(), "TBD_AbatimentoDevolucaoDocumento", abatimento, {{"NVALOR_ABATIDO", 15.01}})
          .status,
      500);
  EXPECT_EQ(
      kvt::teste::AtualizarRest(rest(), "TBD_AbatimentoDevolucaoDocumento", abatimento, {{"NVALOR_ABATIDO", 15.0}})
          .status,
      200);
  // 25 - 10 - 15 = 0.
  EXPECT_DOUBLE_EQ(Saldo(devolucao).get<double>(), 0.0);
  // The whole balance is used: not a cent more.
  EXPECT_EQ(abater(0.01, outro).status, 500);
}

TEST_F(DevolucoesTest, AFailedStockEntryKeepsNothingOfTheFinish) {
  // A line of a negative quantity (stored before quantities were checked)
  // takes goods out, and the shop has no trousers: the second entry fails
  // after the first was written.
  const int devolucao = NovaDevolucao();
  Inserir("TBD_ItensDevolucao", Item(devolucao, camisa_, 2, 10, loja_));
  // Inserted with a valid quantity, because the row is only made negative by the SQL that follows.
  const int calca = Inserir("TBD_ItensDevolucao", Item(devolucao, calca_, 1, 5, loja_));
  Executar("UPDATE TITENS_DEVOLUCAO SET NQUANTIDADE = -1 WHERE CHAVE = " + std::to_string(calca));
  const kvt::teste::RespostaRest fim = Modulo("FinalizarDevolucao", devolucao);
  EXPECT_EQ(fim.status, 500) << fim.corpo;
  EXPECT_EQ(fim.Erro(),
            "O produto " + std::to_string(calca_) + " - Calça não possui quantidade suficiente no estoque.");
  // The shirt's entry, written before the failure, must be gone too. Left in the journal, it would
  // be posted again by the next attempt to finish.
  EXPECT_TRUE(EntradasDevolucao().empty());
  // The return is still open, so it can be corrected and finished later.
  EXPECT_EQ(
      Inteiro("SELECT COALESCE(LDEVOLUCAO_FINALIZADA, 0) FROM TDEVOLUCOES WHERE CHAVE = " + std::to_string(devolucao)),
      0);
}

TEST_F(DevolucoesTest, AnOpenReturnsItemsAreDeletedAndItsTotalsRecomputed) {
  const int devolucao = NovaDevolucao();
  const int item1 = Inserir("TBD_ItensDevolucao", Item(devolucao, camisa_, 2, 10, loja_));
  Inserir("TBD_ItensDevolucao", Item(devolucao, calca_, 3, 5, loja_));
  // A total broken behind the table objects' back.
  Executar("UPDATE TITENS_DEVOLUCAO SET NVALOR_TOTAL = 1 WHERE NCHDEVOLUCAO = " + std::to_string(devolucao));
  // Each line was set to 1, so adding up the stored totals would give 2. Only working again from
  // price and quantity gives 2 x 10 + 3 x 5 = 35.
  const kvt::teste::RespostaRest recalculo = Modulo("RecalcularTotaisDevolucao", devolucao);
  EXPECT_EQ(recalculo.json, json::array({true})) << recalculo.corpo;
  auto totais = Linhas("TBD_ItensDevolucao.SQLValoresTotaisItens", {{"DEVOLUCAO", devolucao}});
  ASSERT_EQ(totais.size(), 1u);
  EXPECT_DOUBLE_EQ(totais[0]["NVALOR_TOTAL"].get<double>(), 35.0);
  // The return's own total and the sum of its lines are separate columns and have to agree.
  EXPECT_DOUBLE_EQ(totais[0]["SOMA_VALOR_ITENS"].get<double>(), 35.0);

  EXPECT_EQ(Modulo("ExcluirItemDevolucao", item1).json, json::array({true}));
  // An item that no longer exists: nothing to delete, and the answer says so.
  EXPECT_EQ(Modulo("ExcluirItemDevolucao", item1).Erro(),
            "Item de devolução Nº " + std::to_string(item1) + " não encontrado.");
  totais = Linhas("TBD_ItensDevolucao.SQLValoresTotaisItens", {{"DEVOLUCAO", devolucao}});
  // Deleting the shirts leaves 3 x 5 = 15, without another call to recalculate.
  EXPECT_DOUBLE_EQ(totais[0]["NVALOR_TOTAL"].get<double>(), 15.0);
  const auto pesquisa = Linhas("TBD_ItensDevolucao.SQLPesquisa", {{"DEVOLUCAO", devolucao}, {"START_PESQUISA", 0}});
  ASSERT_EQ(pesquisa.size(), 1u);
  EXPECT_EQ(pesquisa[0]["NCHPRODUTO"], calca_);
}

TEST_F(DevolucoesTest, AFinishedReturnRefusesChangesAndBadInputIsAnErrorThatKeepsNothing) {
  const int devolucao = NovaDevolucao();
  const int item = Inserir("TBD_ItensDevolucao", Item(devolucao, camisa_, 2, 10, loja_));
  // Stays open: it is the target for moving a line out of the finished return, and the return that
  // cannot be abated yet.
  const int aberta = NovaDevolucao();
  ASSERT_EQ(Modulo("FinalizarDevolucao", devolucao).json, json::array({true}));
  const std::string finalizada =
      "A devolução Nº " + std::to_string(devolucao) + " já foi finalizada e não pode ser alterada.";
  const auto atualizar = [&](const std::string& classe, int chave, const json& campos) {
    return kvt::teste::AtualizarRest(rest(), classe, chave, campos);
  };
  // Holds an answer already received, not a call still to be made.
  struct Caso {
    const char* nome;
    kvt::teste::RespostaRest resposta;
    std::string erro;  // "*": any message
  };
  // The calls run in the order written while the array is being built. All of them are over before
  // the first check, so the state read after the loop shows their combined effect.
  const Caso casos[] = {
      {"client", atualizar("TBD_Devolucoes", devolucao, {{"NCHCLIENTE", nullptr}}), finalizada},
      {"company", atualizar("TBD_Devolucoes", devolucao, {{"NCHEMPRESA", nullptr}}), finalizada},
      {"date", atualizar("TBD_Devolucoes", devolucao, {{"DDATAHORA_DEVOLUCAO", "11/03/2025"}}), finalizada},
      {"origin", atualizar("TBD_Devolucoes", devolucao, {{"NDOCORIGEM", 78}}), finalizada},
      {"reopen", atualizar("TBD_Devolucoes", devolucao, {{"LDEVOLUCAO_FINALIZADA", 0}}),
       "O campo LDEVOLUCAO_FINALIZADA da tabela TDEVOLUCOES só é alterado pelo método FinalizarDevolucao; deixe-o fora "
       "da alteração ou envie o valor gravado."},
      {"new line", TentarInserir("TBD_ItensDevolucao", Item(devolucao, calca_, 1, 5, loja_)), finalizada},
      {"quantity", atualizar("TBD_ItensDevolucao", item, {{"NQUANTIDADE", 3.0}}), finalizada},
      {"price", atualizar("TBD_ItensDevolucao", item, {{"NVALOR_UNITARIO_VENDA", 1.0}}), finalizada},
      {"line moved out", atualizar("TBD_ItensDevolucao", item, {{"NCHDEVOLUCAO", aberta}}), finalizada},
      {"line deleted", Modulo("ExcluirItemDevolucao", item), finalizada},
      {"line deleted generically",
       rest().Chamar("TServerMethods", "CancelExcluirDados", {"TBD_ItensDevolucao", std::to_string(item)}), finalizada},
      {"open return abated",
       TentarInserir("TBD_AbatimentoDevolucaoDocumento", {{"NCHDEVOLUCAO", aberta}, {"NVALOR_ABATIDO", 1.0}}),
       "A devolução Nº " + std::to_string(aberta) + " não foi finalizada e não pode ser abatida."},
      {"unknown return", Modulo("FinalizarDevolucao", 999999), "A devolução Nº 999999 não foi encontrada."},
      {"text key", rest().Chamar("TdmServerDevolucoes", "FinalizarDevolucao", {"dez"}), "*"},
      {"text key of a query", kvt::teste::DadosRest(rest(), "TBD_Devolucoes.SQLSaldoDevolucao", {{"DEVOLUCAO", "x"}}),
       "*"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(c.resposta.status, 500) << c.nome << ": " << c.resposta.corpo;
    // For a malformed key only the status matters, since its message is not fixed here.
    if (c.erro != "*") {
      EXPECT_EQ(c.resposta.Erro(), c.erro) << c.nome;
    }
  }
  // Everything as the finish left it.
  const auto linhas = ctx().Conexao().Query(
      "SELECT D.NCHCLIENTE, D.NCHEMPRESA, D.NDOCORIGEM, D.LDEVOLUCAO_FINALIZADA, I.NQUANTIDADE, I.NVALOR_TOTAL, "
      "I.NCHDEVOLUCAO FROM TDEVOLUCOES D JOIN TITENS_DEVOLUCAO I ON I.NCHDEVOLUCAO = D.CHAVE WHERE D.CHAVE = " +
      std::to_string(devolucao));
  // The join gives one row per line, so a single row shows that no line was added, deleted or
  // moved to the other return.
  ASSERT_EQ(linhas.RecordCount(), 1u);
  EXPECT_EQ(linhas.AsInteger(0, 0), cliente_);
  EXPECT_EQ(linhas.AsInteger(0, 1), empresa_);
  // The origin number 78 sent above was not kept.
  EXPECT_EQ(linhas.AsInteger(0, 2), 0);
  EXPECT_EQ(linhas.AsInteger(0, 3), 1);
  EXPECT_DOUBLE_EQ(linhas.AsReal(0, 4), 2.0);
  EXPECT_DOUBLE_EQ(linhas.AsReal(0, 5), 20.0);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TABATIMENTO_DEVOLUCAO_DOC"), 0);
  // The stock still holds the 2 shirts of the only successful finish.
  EXPECT_DOUBLE_EQ(ComercioServidorTeste::Saldo(camisa_, loja_), 2.0);

  // The description stays writable, and so does a field sent unchanged.
  const kvt::teste::RespostaRest descricao =
      atualizar("TBD_Devolucoes", devolucao, {{"TDESCRICAO", "Troca por defeito"}, {"NCHCLIENTE", cliente_}});
  EXPECT_EQ(descricao.status, 200) << descricao.corpo;
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TDEVOLUCOES WHERE TDESCRICAO = 'Troca por defeito'"), 1);
}

TEST_F(DevolucoesTest, TwoAbatementsOfTheSameCreditNeverBothWin) {
  // Three rounds abate 10 each, 30 in all, so an order of 1000 never becomes the limit.
  const int pedido = PedidoDeValor(1000);
  for (int rodada = 0; rodada < 3; ++rodada) {
    const int devolucao = NovaDevolucao();
    // A credit of 3 x 5 = 15 covers one abatement of 10 but not two, so exactly one of them must
    // be refused.
    Inserir("TBD_ItensDevolucao", Item(devolucao, camisa_, 3, 5, loja_));
    ASSERT_EQ(Modulo("FinalizarDevolucao", devolucao).json, json::array({true}));
    // Both threads update the counters, hence atomics.
    std::atomic<int> aceitos{0};
    std::atomic<int> recusados{0};
    const auto abater = [&] {
      // Each thread has its own client, so the two requests do not share one and can overlap on
      // the server.
      kvt::teste::ClienteRest cliente(Porta(), kUsuario, kSenha);
      const kvt::teste::RespostaRest r = kvt::teste::InserirRest(cliente, "TBD_AbatimentoDevolucaoDocumento",
                                                                 {{"NCHDEVOLUCAO", devolucao},
                                                                  {"NTIPODOCORIGEM", core::tdPedidoVenda},
                                                                  {"NDOCORIGEM", pedido},
                                                                  {"NVALOR_ABATIDO", 10.0}});
      // An accepted insert also has to return a key other than 0. Any answer that fits neither
      // branch goes uncounted, and the totals below then fail.
      if (r.status == 200 && r.json[0].get<int>() != 0) {
        ++aceitos;
      } else if (r.status == 500) {
        ++recusados;
      }
    };
    kvt::teste::LinhasTeste abatimentos;
    abatimentos.Iniciar(abater);
    abatimentos.Iniciar(abater);
    // Waits for both threads before the counters are read. They hold references to this round's
    // variables, so the round must not end while they run.
    abatimentos.Juntar();
    EXPECT_EQ(aceitos.load(), 1) << "round " << rodada;
    EXPECT_EQ(recusados.load(), 1) << "round " << rodada;
    // 15 - 10 = 5; had both been accepted, the credit would be overdrawn by 5.
    EXPECT_DOUBLE_EQ(Saldo(devolucao).get<double>(), 5.0) << "round " << rodada;
  }
}

}  // namespace
}  // namespace kvt::commerce::testes
