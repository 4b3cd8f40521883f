// A goods receipt posted to payables, over HTTP as an ordinary user and as
// the master: its supplier, values, date and items are refused at every
// door (generic writes, the receipt's own methods) with the sentence naming
// the posting and its undo, while posted; a receipt paid in two parts whose
// payments are undone has its posting undone (no circle of "not
// implemented" and "undo it first"), after which it is writable and posts
// again.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "commerce/tests/comercio_teste.h"
#include "core/context/request_context.h"
#include "core/enums/tipos.h"
#include "core/types/regional.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::commerce::testes {
namespace {

using kvt::teste::ClienteRest;
using kvt::teste::RespostaRest;
using nlohmann::json;

// Posts a goods receipt to payables over HTTP and checks what may be written to it before, during
// and after the posting. The fixture builds the receipt and its two-instalment condition. One
// helper posts, one undoes, one lists the payables and one pays them, while a table of named write
// attempts lets the same attempts run as different users. A text snapshot of the database shows
// whether a refused attempt left a trace. The order is fixed: a posting needs a receipt with an
// item, and its undo is accepted once the payments on its payables have been undone.
std::string Chave(std::int64_t v) { return std::to_string(v); }

class RecebimentoLancadoTest : public ComercioServidorTeste {
 protected:
  // The base set-up runs first because the inserts below go through the server it prepares. The
  // bank, its account and the payment type follow in that order, since each row holds the key of
  // the one before.
  void SetUp() override {
    ComercioServidorTeste::SetUp();
    fornecedor_ = Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Fornecedor Ltda"}});
    outroFornecedor_ = Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Outro fornecedor"}});
    produto_ = NovoProduto("Parafuso", {{"TCODIGO_PRODUTO", "PAR"}});
    const int banco = Inserir("TBD_Bancos", {{"TCODIGOBANCO", "001"}, {"TDESCRICAO", "Banco"}});
    contaBancaria_ = Inserir("TBD_ContasBancarias", {{"TDESCRICAO", "Principal"}, {"TAGENCIA", "0001"},
                                                     {"TCC", "12345-6"}, {"LATIVA", "T"}, {"NBANCO", banco}});
    dinheiro_ = Inserir("TBD_TiposPagamento", {{"TDESCRICAO", "Dinheiro"}, {"NTIPO", 2}, {"NMODALIDADE", 0},
                                               {"NCONTABANCARIA", contaBancaria_}, {"LATIVO", 1}});
  }

  // A receipt of 10 screws at 10,00 from the supplier.
  std::pair<int, int> NovoRecebimento() {
    // The supplier is stored by key here, because the posting passes the same fornecedor_. With 10
    // x 10,00 the receipt comes to 100, the amount that Condicao() splits and Lancar() posts.
    const int r = Inserir("TBD_RecebimentoProdutos", {{"TDESCRICAO", "Fornecedor Ltda"},
                                                      {"NCHFORNECEDOR", fornecedor_},
                                                      {"DDHRECEBIMENTO", "10/03/2025"}});
    const int item = Inserir("TBD_ItensRecebimentoProdutos", {{"NCHRECEBIMENTO_PRODUTOS", r},
                                                              {"NCHPRODUTO", produto_},
                                                              {"TCODIGO_PRODUTO", "PAR"},
                                                              {"NCHUNIDADE_MEDIDA", unidade_},
                                                              {"NCHSUBESTOQUE", loja_},
                                                              {"NQUANTIDADE", 10.0},
                                                              {"NVALOR_UNITARIO", 10.0}});
    return {r, item};
  }

  // Two payable instalments of 50,00 in cash.
  int Condicao() {
    // The condition is written straight into the tables, so its amounts must agree by hand: 2
    // instalments of 50 make the 100. The key is read back as the highest one, which holds as long
    // as nothing else inserts conditions between the two statements.
    Executar("INSERT INTO TCONDICAO_PAGAMENTO_DOCUMENTO (NVALOR, NVALORTOTAL, NQTD_PARCELAS) VALUES (100, 100, 2)");
    const int condicao = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TCONDICAO_PAGAMENTO_DOCUMENTO"));
    for (int parcela : {1, 2}) {
      // The month is built as '0' plus 3 + parcela, so instalment 1 falls due on 2025-04-10 and
      // instalment 2 on 2025-05-10. The single leading zero limits this to six instalments.
      Executar(
          "INSERT INTO TPARCELAS_COND_PAGAMENTO_DOC (NCHCOND_PAGAMENTO_DOC, NPARCELA, NVALOR, NJUROS, NACRESCIMOS, "
          "NDESCONTO, NVALORTOTAL, DDATA_VENCIMENTO, NCHTIPO_PAGAMENTO) VALUES (" +
          Chave(condicao) + ", " + Chave(parcela) + ", 50, 0, 0, 0, 50, '2025-0" + Chave(3 + parcela) + "-10', " +
          Chave(dinheiro_) + ")");
    }
    return condicao;
  }

  // Each call makes a condition of its own through Condicao(), so a receipt posted a second time
  // does not share instalments with its first posting. The response is returned unchecked and the
  // caller decides what to expect.
  RespostaRest Lancar(int recebimento) {
    return rest().Chamar("TdmServerFinanceiro", "LancarDocumentoFinanceiro",
                         {Chave(empresa_), Chave(Condicao()), "2", Chave(core::tdRecebimento), Chave(recebimento),
                          Chave(fornecedor_), "0", "0", "10/03/2025", "100"});
  }
  // Used for the refusal as well as for the success, hence the raw response: a receipt with paid
  // accounts answers 500, one with open accounts answers [true].
  RespostaRest Desfazer(int recebimento) {
    return rest().Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                         {Chave(core::tdRecebimento), Chave(recebimento), "2", "true"});
  }
  // The payables are found by origin type and document key together, as a key alone could belong
  // to another kind of document. Two keys mean that the receipt is posted in two instalments, and
  // an empty list that its posting is gone.
  std::vector<int> Pagar(int recebimento) {
    std::vector<int> contas;
    for (const auto& linha : Linhas("TBD_ContaPagar.SQLContasDocumento",
                                    {{"ORIGEM", core::tdRecebimento}, {"DOCUMENTO", recebimento}})) {
      contas.push_back(linha["CHAVE"].get<int>());
    }
    return contas;
  }

  // One cash payment of the payable's 50,00 settling it.
  void PagarEmDinheiro(int conta) {
    // The first element describes the columns and the second holds rows whose values go by
    // position: dinheiro_ for TIPO_PAGAMENTO, 50.0 for VALOR, 0 for CHAVE_PAGAMENTO. ordered_json
    // keeps the columns as written; a plain json object would sort them by name and put
    // CHAVE_PAGAMENTO first, out of step with the row.
    nlohmann::ordered_json campos = {{"TIPO_PAGAMENTO", {0, 0}}, {"VALOR", {2, 0}}, {"CHAVE_PAGAMENTO", {0, 0}}};
    const std::string pagamentos =
        nlohmann::ordered_json::array({campos, json::array({json::array({dinheiro_, 50.0, 0})})}).dump();
    // The payment's parts are stored before EfetuarPagamento settles the account. ASSERT_ macros
    // return from the function they stand in, so this helper has to stay void.
    ASSERT_EQ(rest()
                  .Chamar("TdmServerFinanceiro", "UpdateCriarParcelasPagamento", {"2", Chave(conta), "0", "false"},
                          pagamentos)
                  .status,
              200);
    // The date comes from the context's clock, not from a literal, and is formatted the way the
    // other date arguments are written.
    const std::string hoje = core::Regional().FormatDate(ctx().Agora());
    ASSERT_EQ(rest()
                  .Chamar("TdmServerFinanceiro", "EfetuarPagamento",
                          {"2", Chave(conta), hoje, Chave(conta), "", "50", "50", "0", "0", "false", "0", "0"})
                  .CorpoOuErro(),
              "[true]");
  }

  // The doors to what the posting read, each answering for itself.
  std::vector<std::pair<std::string, std::function<RespostaRest(ClienteRest&)>>> Portas(int r, int item) {
    // Building the list sends nothing; a request goes out when an entry is called with a client.
    // The lambdas hold copies of the key and the fields because they outlive this function, while
    // the "item added" entry also holds the fixture.
    const auto cabecalho = [r](json campos) {
      return [r, campos](ClienteRest& c) { return kvt::teste::AtualizarRest(c, "TBD_RecebimentoProdutos", r, campos); };
    };
    const auto modulo = [](const char* metodo, std::vector<std::string> args) {
      return [metodo, args](ClienteRest& c) { return c.Chamar("TdmServerRecebimentoProdutos", metodo, args); };
    };
    // The order matters to the callers. "deleted" has to stay last, since the first test fetches
    // it with back(), and the names "deleted" and "ExcluirItemRecebimento" are compared as text
    // there.
    return {
        {"supplier", cabecalho({{"NCHFORNECEDOR", outroFornecedor_}})},
        {"date", cabecalho({{"DDHRECEBIMENTO", "11/03/2025"}})},
        {"total", cabecalho({{"NVALOR_TOTAL", 1.0}})},
        {"item added",
         [r, this](ClienteRest& c) {
           return kvt::teste::InserirRest(c, "TBD_ItensRecebimentoProdutos",
                                          {{"NCHRECEBIMENTO_PRODUTOS", r},
                                           {"NCHPRODUTO", produto_},
                                           {"TCODIGO_PRODUTO", "PAR"},
                                           {"NCHUNIDADE_MEDIDA", unidade_},
                                           {"NCHSUBESTOQUE", loja_},
                                           {"NQUANTIDADE", 1.0},
                                           {"NVALOR_UNITARIO", 10.0}});
         }},
        {"item quantity",
         [item](ClienteRest& c) {
           return kvt::teste::AtualizarRest(c, "TBD_ItensRecebimentoProdutos", item, {{"NQUANTIDADE", 20.0}});
         }},
        {"AplicarDescontoRecebimento", modulo("AplicarDescontoRecebimento", {Chave(r), "1", "10"})},
        {"ExcluirItemRecebimento", modulo("ExcluirItemRecebimento", {Chave(item)})},
        {"deleted",
         [r](ClienteRest& c) { return c.Chamar("TServerMethods", "CancelExcluirDados", {"TBD_RecebimentoProdutos", Chave(r)}); }},
    };
  }

  // Joins four parts into one text: the receipt's supplier, values and date, its items with their
  // quantities, the payables' totals (50.00,50.00 after a posting) and the number of audit rows.
  // The count exposes a refused write that still left an audit record. COALESCE is needed because
  // a NULL joined with || makes the whole text NULL, and two such texts would hide a difference.
  std::string Estado(int r) {
    return ctx()
        .Conexao()
        .Query("SELECT (SELECT LIST(NCHFORNECEDOR || ':' || NVALOR_TOTAL || ':' || COALESCE(NVALOR_DESCONTO, 0) || "
               "':' || DDHRECEBIMENTO) FROM TRECEBIMENTO_PRODUTOS WHERE CHAVE = " +
               Chave(r) +
               ") || '/' || (SELECT LIST(CHAVE || ':' || NQUANTIDADE) FROM TITENS_RECEBIMENTO_PRODUTOS WHERE "
               "NCHRECEBIMENTO_PRODUTOS = " +
               Chave(r) + ") || '/' || (SELECT LIST(CAST(NVALORTOTAL AS NUMERIC(18, 2))) FROM TCONTASPAGAR) || '/' "
               "|| (SELECT COUNT(*) FROM TAUDITORIAGERAL) FROM RDB$DATABASE")
        .AsText(0, 0);
  }

  int fornecedor_ = 0, outroFornecedor_ = 0, produto_ = 0, contaBancaria_ = 0, dinheiro_ = 0;
};

TEST_F(RecebimentoLancadoTest, APostedReceiptKeepsItsSupplierValuesAndItemsUntilItsUndo) {
  ClienteRest comum = UsuarioDeGrupoComum(90, "estoquista");
  const auto [r, item] = NovoRecebimento();
  ASSERT_EQ(Lancar(r).CorpoOuErro(), "[true]");
  ASSERT_EQ(Pagar(r).size(), 2u);
  // Taken after the posting, so that the payables and audit rows it made belong to the expected
  // state.
  const std::string antes = Estado(r);
  for (ClienteRest* cliente : {&comum, &rest()}) {
    SCOPED_TRACE(cliente == &comum ? "ordinary user" : "master");
    // One receipt can serve all eight attempts of both users, because a refused write must leave
    // it as it was. If one got through, the snapshot compared after the round would differ.
    for (const auto& [porta, escrever] : Portas(r, item)) {
      const RespostaRest resposta = escrever(*cliente);
      EXPECT_EQ(resposta.status, 500) << porta << ": " << resposta.corpo;
      // Just the fixed part of the sentence is compared, up to the point where it goes on to name
      // the payables.
      EXPECT_NE(resposta.Erro().find("O recebimento " + Chave(r) + " foi lançado no financeiro (contas a pagar "),
                std::string::npos)
          << porta << ": " << resposta.Erro();
      EXPECT_NE(resposta.Erro().find("desfaça o lançamento antes de alterá-lo"), std::string::npos)
          << porta << ": " << resposta.Erro();
    }
    EXPECT_EQ(Estado(r), antes);
  }
  // A recalculation that changes nothing is no write.
  EXPECT_EQ(rest().Chamar("TdmServerRecebimentoProdutos", "RecalcularTotaisRecebimento", {Chave(r)}).CorpoOuErro(),
            "[true]");

  ASSERT_EQ(Desfazer(r).CorpoOuErro(), "[true]");
  EXPECT_TRUE(Pagar(r).empty());
  for (const auto& [porta, escrever] : Portas(r, item)) {
    // The two deletions are held back because they would take away the item or the receipt that
    // other entries still need. They are exercised separately below.
    if (porta == "deleted" || porta == "ExcluirItemRecebimento") continue;
    EXPECT_EQ(escrever(comum).status, 200) << porta;
  }
  // Its items and then the receipt itself may go.
  for (const auto& linha : Linhas("TBD_ItensRecebimentoProdutos.SQLChaveItensRecebimento", {{"RECEBIMENTO", r}})) {
    EXPECT_EQ(comum.Chamar("TdmServerRecebimentoProdutos", "ExcluirItemRecebimento", {Chave(linha["CHAVE"].get<int>())})
                  .CorpoOuErro(),
              "[true]");
  }
  EXPECT_EQ(Portas(r, item).back().second(comum).CorpoOuErro(), "[true]");
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TRECEBIMENTO_PRODUTOS WHERE CHAVE = " + Chave(r)), 0);
}

TEST_F(RecebimentoLancadoTest, AReceiptPaidInTwoPartsWhosePaymentsAreUndoneHasItsPostingUndone) {
  ClienteRest comum = UsuarioDeGrupoComum(90, "estoquista");
  const auto [r, item] = NovoRecebimento();
  ASSERT_EQ(Lancar(r).CorpoOuErro(), "[true]");
  const std::vector<int> contas = Pagar(r);
  ASSERT_EQ(contas.size(), 2u);
  // Both instalments are settled, so each of the two accounts has a payment to undo before the
  // posting can go.
  for (const int conta : contas) PagarEmDinheiro(conta);
  // Paid, the posting stays: the sentence names the account's state.
  const RespostaRest pago = Desfazer(r);
  EXPECT_EQ(pago.status, 500);
  EXPECT_EQ(pago.Erro(), "O lançamento não pode ser desfeito, pois a conta está 'Quitada'.");
  for (const int conta : contas) {
    // Payments are undone account by account. The undo of the posting is tried again after the
    // last of them.
    ASSERT_EQ(rest().Chamar("TdmServerFinanceiro", "DesfazerPagamento", {"2", Chave(conta)}).CorpoOuErro(), "[true]");
  }
  ASSERT_EQ(Desfazer(r).CorpoOuErro(), "[true]");
  EXPECT_TRUE(Pagar(r).empty());
  // Looks at the table of postings itself, since an empty list of payables would not show a
  // posting row left behind.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TDOCUMENTOS_LANCADOS WHERE NTIPODOCORIGEM = 14 AND NDOCORIGEM = " + Chave(r)),
            0);
  // Its own again, it posts once more.
  EXPECT_EQ(kvt::teste::AtualizarRest(comum, "TBD_ItensRecebimentoProdutos", item, {{"NQUANTIDADE", 12.0}}).status,
            200);
  // The item is now 12 x 10,00, while Lancar() still posts a condition of 100 in two parts. The
  // check is that the receipt can be posted anew and yields two payables.
  ASSERT_EQ(Lancar(r).CorpoOuErro(), "[true]");
  EXPECT_EQ(Pagar(r).size(), 2u);
}

}  // namespace
}  // namespace kvt::commerce::testes
