// Undoing a document's posting over HTTP: each origin kind's rule, the other
// areas' steps through the handlers they register (stand-ins here, failing
// on demand), and the refusals that leave the accounts in place.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "finance/origins/origens_documento.h"
#include "finance/tests/pagamento_teste.h"

namespace kvt::finance::testes {
namespace {

// An area's document handler that records its calls and fails on demand.
struct DocumentoFalso {
  // Gains the key on every handler call, even one told to fail, because the push comes before the
  // return.
  std::vector<int> desfeitos;
  bool falhar = false;
  // What the Existe handler answers. With falhar set, it separates a document that refuses from
  // one that is gone.
  bool existe = true;
};

// Fixture that drives the undo call over HTTP while doc_ plays the other area. The handlers
// capture this and read doc_ when called, so a test may change or replace doc_ after registering
// them.
class DesfazerLancamentosTest : public PagamentoTeste {
 protected:
  // Sends the arguments by position, all as strings: origin, document, account type (1 receivable,
  // 2 payable), then whether a document without accounts is an error.
  kvt::teste::RespostaRest Desfazer(int origem, int documento, int tipoConta, bool erroSeNaoLancado = true) {
    return rest().Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                         {std::to_string(origem), std::to_string(documento), std::to_string(tipoConta),
                          erroSeNaoLancado ? "true" : "false"});
  }
  // Registers the stand-in for the kind: only its posted flag, or its own
  // steps when `passos`.
  void Registrar(int origem, bool passos) {
    ManipuladorOrigem m;
    // Exactly one of the two undo hooks is filled and the other stays as constructed, so a
    // recorded call shows which route the service took.
    if (passos) {
      m.DesfazerLancamento = [this](core::RequestContext&, int documento) {
        doc_.desfeitos.push_back(documento);
        return !doc_.falhar;
      };
    } else {
      m.MarcarLancado = [this](core::RequestContext&, int documento, bool lancado) {
        // Undoing may only clear the posted flag; a call that tried to set it would fail the test
        // here.
        EXPECT_FALSE(lancado);
        doc_.desfeitos.push_back(documento);
        return !doc_.falhar;
      };
    }
    m.Existe = [this](core::RequestContext&, int) { return doc_.existe; };
    Origens().Registrar(origem, std::move(m));
  }
  // Counts the whole ledger table without filtering by origin or document, so a zero is meaningful
  // only if the test left no other account there.
  std::int64_t Contas(int tipo) { return banco().Inteiro(std::string("SELECT COUNT(*) FROM ") + Ledger(tipo)); }

  DocumentoFalso doc_;
};

TEST_F(DesfazerLancamentosTest, EachOriginKindByItsRule) {
  struct Caso {
    int origem;
    bool registrado;
    // Read only when registrado is true: picks the handler with its own steps over the one that
    // just clears the flag.
    bool passos;
    bool falhar;
    bool existe;
    const char* erro;  // nullptr: undone
  } casos[] = {
      {core::tdAvulso, false, false, false, true, nullptr},
      {core::tdVendaPacoteViagem, false, false, false, true, nullptr},
      {core::tdMulta, true, false, false, true, nullptr},
      {core::tdMulta, true, false, true, true, "Ocorreu um erro ao desfazer o lançamento no financeiro da multa (9)."},
      // A fine that vanished: its account goes all the same.
      {core::tdMulta, true, false, true, false, nullptr},
      {core::tdMulta, false, false, false, true, "Estorno de lançamento não implementado."},
      {core::tdAbastecimentoFrota, true, false, true, true,
       "Ocorreu um erro ao desfazer o lançamento no financeiro do abastecimento (9)."},
      {core::tdPedidoVenda, true, true, false, true, nullptr},
      {core::tdPedidoVenda, true, true, true, true,
       "Ocorreu um erro ao desfazer o lançamento no financeiro do pedido de venda (9)."},
      {core::tdManutencaoFrota, true, true, false, true, nullptr},
      {core::tdViagemPlanilha, true, true, true, true,
       "Não foi possível excluir o lançamento do controle de viagens da frota. Não será possível desfazer o mesmo."},
      {core::tdComissao, false, false, false, true, "Estorno de lançamento não implementado."},
      {core::tdFaturaCartao, false, false, false, true, "Estorno de lançamento não implementado."},
  };
  for (const Caso& c : casos) {
    const std::string nome = std::to_string(c.origem) + (c.falhar ? " falhando" : "") + (c.existe ? "" : " ausente");
    // Replaces whatever an earlier row registered for this origin. Without it, the unregistered
    // tdMulta row would still find the previous row's handler and never reach "não implementado".
    Origens().Registrar(c.origem, {});
    if (c.registrado) Registrar(c.origem, c.passos);
    // Starts each row with an empty call list and its own answers. Doing this after Registrar
    // works because the handlers look at doc_ only when they run.
    doc_ = DocumentoFalso{{}, c.falhar, c.existe};
    // Every row posts one payable of 10 for document 9, which is why the expected messages carry
    // "(9)".
    const int conta = Conta(2, "10", c.origem, 9);
    const kvt::teste::RespostaRest r = Desfazer(c.origem, 9, 2);
    if (c.erro) {
      EXPECT_EQ(r.status, 500) << nome;
      EXPECT_EQ(r.json.value("erro", ""), c.erro) << nome;
      // Reading the account's own key back proves that the refusal left the row in place.
      EXPECT_EQ(Inteiro(2, conta, "CHAVE"), conta) << nome;
      // A refused row leaves its payable behind; removing it lets the next successful row expect a
      // count of 0.
      banco().Executar("DELETE FROM TCONTASPAGAR");
    } else {
      EXPECT_EQ(r.status, 200) << nome << r.corpo;
      EXPECT_EQ(r.json, nlohmann::json::array({true})) << nome;
      EXPECT_EQ(Contas(2), 0) << nome;
      // Unregistered origins have nothing to record, and for the vanished fine the table checks
      // only that the account goes, not whether the handler was called.
      if (c.registrado && c.existe) {
        EXPECT_EQ(doc_.desfeitos, std::vector<int>{9}) << nome;
      }
    }
  }
}

TEST_F(DesfazerLancamentosTest, ADocumentWithoutAccountsAndASettledAccount) {
  const kvt::teste::RespostaRest semContas = Desfazer(core::tdAvulso, 77, 1);
  EXPECT_EQ(semContas.status, 500);
  EXPECT_EQ(semContas.json.value("erro", ""), "O documento não está lançado no financeiro.");
  // The same missing document counts as success once the last flag is false.
  EXPECT_EQ(Desfazer(core::tdAvulso, 77, 1, false).json, nlohmann::json::array({true}));

  const int aberta = Conta(1, "10", core::tdAvulso, 8);
  // A second instalment of document 8, this one settled. One settled account is enough to block
  // the undo of the whole document.
  const int quitada = Conta(1, "10", core::tdAvulso, 8, 2);
  const kvt::teste::RespostaRest r = Desfazer(core::tdAvulso, 8, 1);
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.json.value("erro", ""), "O lançamento não pode ser desfeito, pois a conta está 'Quitada'.");
  // Nothing went, the open instalment neither.
  EXPECT_EQ(Inteiro(1, aberta, "CHAVE"), aberta);
  EXPECT_EQ(Inteiro(1, quitada, "CHAVE"), quitada);
  // Account types other than 1 and 2 are refused, even though document 8 does have accounts.
  EXPECT_EQ(Desfazer(core::tdAvulso, 8, 3).json.value("erro", ""), "Tipo de conta inválida");
}

TEST_F(DesfazerLancamentosTest, AFleetBookingTakesItsPayablesAndConditionsButNotWhenInACommissionClosing) {
  Registrar(core::tdUtilizacaoFrota, true);
  const int condicao =
      banco().Inserir("TCONDICAO_PAGAMENTO_DOCUMENTO", "NVALOR, NVALORTOTAL, NQTD_PARCELAS", "10, 10, 1");
  // Ties the condition to document 5. The literal 3 here, and in the commission row below, has to
  // match core::tdUtilizacaoFrota or the service would not find these rows.
  banco().Executar(
      "INSERT INTO TVINCULO_DOC_COND_PAG_DOC (NORIGEM_DOCUMENTO, NDOCUMENTO, NCHCOND_PAGAMENTO_DOC) "
      "VALUES (3, 5, " +
      std::to_string(condicao) + ")");
  const int receber = Conta(1, "10", core::tdUtilizacaoFrota, 5);
  // Posted in the other ledger on purpose: the undo below asks for type 1 only, yet this payable
  // must go too.
  const int pagar = Conta(2, "4", core::tdUtilizacaoFrota, 5);
  // Counted in a commission closing: refused, nothing changes.
  banco().Executar("INSERT INTO TDETALHES_COMISSAO (NORIGEM_DOCUMENTO, NCHAVE_DOCUMENTO) VALUES (3, 5)");
  const kvt::teste::RespostaRest recusada = Desfazer(core::tdUtilizacaoFrota, 5, 1);
  EXPECT_EQ(recusada.status, 500);
  EXPECT_EQ(recusada.json.value("erro", ""),
            "O lançamento faz parte de um fechamento de comissão. Não será possível desfazer o mesmo.");
  EXPECT_EQ(Inteiro(1, receber, "CHAVE"), receber);
  // The commission check has to come before the origin's own steps, otherwise the fleet side would
  // be undone while the accounts stayed.
  EXPECT_TRUE(doc_.desfeitos.empty());

  // The closing row is the only thing that changes between the two identical calls, so it alone
  // explains the refusal.
  banco().Executar("DELETE FROM TDETALHES_COMISSAO");
  const kvt::teste::RespostaRest r = Desfazer(core::tdUtilizacaoFrota, 5, 1);
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(Contas(1), 0);
  EXPECT_EQ(Contas(2), 0);
  EXPECT_EQ(
      banco().Inteiro("SELECT COUNT(*) FROM TCONDICAO_PAGAMENTO_DOCUMENTO WHERE CHAVE = " + std::to_string(condicao)),
      0);
  // Asks only that the fleet steps ran, not how many times.
  EXPECT_FALSE(doc_.desfeitos.empty());
  (void)pagar;
}

TEST_F(DesfazerLancamentosTest, UndoingAPaymentOfAReceivableThatSettledTwoPayablesFreesItsCardsAndCheques) {
  const int cartao = TipoPagamento(1, 2);
  const int cheque = TipoPagamento(1, 1);
  const int receber = Conta(1, "100");
  const int pagar1 = Conta(2, "20"), pagar2 = Conta(2, "30");
  // The receivable of 100 is to be met by 30 on card, 20 by cheque and the two payables, 20 + 30,
  // set against it.
  ASSERT_EQ(CriarParcelas(1, receber, Pagamentos({{cartao, "30", 0}, {cheque, "20", 0}})).status, 200);
  // Only two payments exist at this point, so the lowest key is the card, listed first, and the
  // highest is the cheque.
  const std::string pgCartao = std::to_string(banco().Inteiro("SELECT MIN(CHAVE) FROM TPAGAMENTOSRECEBIDOS"));
  const std::string pgCheque = std::to_string(banco().Inteiro("SELECT MAX(CHAVE) FROM TPAGAMENTOSRECEBIDOS"));
  banco().Executar(
      "INSERT INTO TPAGAMENTOSCARTAO (NPARCELAS, NPARCELA, NVALORPARCELA, NCHPAGAMENTO, NTIPO) VALUES "
      "(1, 1, 30, " +
      pgCartao + ", 1)");
  // The three cheques share one payment key and differ in NTIPO, which decides their fate: 2 is
  // deleted, 3 is kept but released, 4 is left untouched.
  const int recebido = banco().Inserir("TCHEQUES", "TNUMEROCHEQUE, NTIPO, NCHPAGAMENTO, NVALORCHEQUE, NSTATUS",
                                       "'1', 2, " + pgCheque + ", 10, 1");
  const int terceiro = banco().Inserir("TCHEQUES", "TNUMEROCHEQUE, NTIPO, NCHPAGAMENTO, NVALORCHEQUE, NSTATUS",
                                       "'2', 3, " + pgCheque + ", 10, 1");
  // A cheque of a condition document, whose key space is another.
  const int pre = banco().Inserir("TCHEQUES", "TNUMEROCHEQUE, NTIPO, NCHPAGAMENTO, NVALORCHEQUE, NSTATUS",
                                  "'3', 4, " + pgCheque + ", 10, 1");
  const kvt::teste::RespostaRest pago =
      Efetuar(1, receber, std::to_string(pagar1) + "," + std::to_string(pagar2), std::to_string(receber), "100", "50");
  ASSERT_EQ(pago.status, 200) << pago.corpo;
  EXPECT_EQ(Inteiro(2, pagar2, "NSTATUS"), 2);

  // Only the receivable is named; the payables settled with it have to be reopened through their
  // link to it.
  ASSERT_EQ(DesfazerPagamento(1, receber).status, 200);
  for (const auto& [tipo, conta] : {std::pair{1, receber}, {2, pagar1}, {2, pagar2}}) {
    EXPECT_EQ(Inteiro(tipo, conta, "NSTATUS"), 1) << conta;
    // A link left behind would keep the account tied to a payment that no longer exists.
    EXPECT_EQ(Inteiro(tipo, conta, "NCONTAPAGAMENTO"), 0) << conta;
  }
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TPAGAMENTOSCARTAO"), 0);
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TPAGAMENTOSRECEBIDOS"), 0);
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TCHEQUES WHERE CHAVE = " + std::to_string(recebido)), 0);
  // COALESCE accepts either null or 0 as released. If the cheque had been deleted, the query would
  // find no row at all.
  EXPECT_EQ(banco().Inteiro("SELECT COALESCE(NCHPAGAMENTO, 0) FROM TCHEQUES WHERE CHAVE = " + std::to_string(terceiro)),
            0);
  EXPECT_EQ(banco().Texto("SELECT NCHPAGAMENTO FROM TCHEQUES WHERE CHAVE = " + std::to_string(pre)), pgCheque);

  EXPECT_EQ(DesfazerPagamento(3, receber).json.value("erro", ""), "O tipo de conta do pagamento é inválido.");
}

TEST_F(DesfazerLancamentosTest, ACashBoxThatRefusesKeepsThePaymentWhole) {
  const int conta = Conta(2, "40");
  PagarEmDinheiro(2, conta, "40");
  std::vector<std::pair<int, int>> chamadas;
  ServicosFrota frota;
  // The return type is spelled out because the body only throws, and the lambda would otherwise be
  // deduced as returning void.
  frota.CancelMovimentacaoCaixaPlanilha = [&](core::RequestContext&, int tipo, int documento) -> bool {
    chamadas.emplace_back(tipo, documento);
    throw core::TExcecoesWebService(
        "Não é possível excluir a movimentação de caixa (%d) porque ela pertence a uma "
        "planilha (%d) com caixa já fechado.",
        3, 4);
  };
  Origens().RegistrarFrota(frota);
  const kvt::teste::RespostaRest r = DesfazerPagamento(2, conta);
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.json.value("erro", ""),
            "Não é possível excluir a movimentação de caixa (3) porque ela pertence a uma planilha (4) com caixa já "
            "fechado.");
  // The cash box is asked exactly once, with the document kind core::tdContasPagar rather than the
  // account type 2 used in the request.
  EXPECT_EQ(chamadas, (std::vector<std::pair<int, int>>{{core::tdContasPagar, conta}}));
  EXPECT_EQ(Inteiro(2, conta, "NSTATUS"), 2);
  // The balance is in hundredths: the 40 paid out stays as -4000, so the refused undo put no cash
  // back.
  EXPECT_EQ(Saldo(), -4000);
}

}  // namespace
}  // namespace kvt::finance::testes
