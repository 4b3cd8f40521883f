// Paying accounts over HTTP with the client library: the payment rows of a
// payment account, the settlement that recomputes the accounts of its own
// type and nets those of the other ledger, its bank movements with the
// operation's fee, and the refusals that leave everything as it was.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "core/enums/tipos.h"
#include "finance/origins/origens_documento.h"
#include "finance/tests/pagamento_teste.h"

namespace kvt::finance::testes {
namespace {

// Adds nothing to PagamentoTeste and only names the suite. Each test runs on a new fixture object,
// so c_ is filled again by SetUp, and what a test registers in Origens() is emptied by TearDown.
class PagamentoContasTest : public PagamentoTeste {};

// Follows one payable of 100.00 through settle, undo and settle again, because the second
// settlement starts from the charges the first one left on the account.
TEST_F(PagamentoContasTest, ChargesAndRetentionOfASettlementStayWhenItIsUndoneAndPaidAgain) {
  const int conta = Conta(2, "100");
  ASSERT_EQ(CriarParcelas(2, conta, Pagamentos({{c_.dinheiroPagar, "100", 0}})).status, 200);
  const std::string chave = std::to_string(conta);
  // The last two arguments are percentages: 10 on 100.00 gives charges of 10.00 and 5 gives a
  // retention of 5.00, so the total becomes 100 + 10 - 5 = 105.00.
  const kvt::teste::RespostaRest r = Efetuar(2, conta, chave, "", "100", "100", "10", "5");
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(r.json, nlohmann::json::array({true}));
  EXPECT_EQ(Centavos(2, conta, "NACRESCIMOS"), 1000);
  EXPECT_EQ(Centavos(2, conta, "NRETENCAO_IMPOSTOS"), 500);
  EXPECT_EQ(Centavos(2, conta, "NVALORTOTAL"), 10500);
  // The account counts as paid for its recomputed total of 105.00, while the bank balance checked
  // below follows the payment row of 100.00.
  EXPECT_EQ(Centavos(2, conta, "NVALORPAGO"), 10500);
  EXPECT_EQ(Inteiro(2, conta, "NSTATUS"), 2);
  // A settled account stores the key and the ledger type of the account it was paid through. Here
  // it was paid through itself, so it points to its own key.
  EXPECT_EQ(Inteiro(2, conta, "NCONTAPAGAMENTO"), conta);
  EXPECT_EQ(Inteiro(2, conta, "NTIPOCONTAPAGAMENTO"), 2);
  // The cash row left the bank account, posted for the payables' ledger.
  EXPECT_EQ(Saldo(), -10000);
  EXPECT_EQ(banco().Texto("SELECT TDESCRICAO || '|' || NTIPO || '|' || NTIPOCONTAPAGAMENTO FROM TMOVIMENTACAOBANCARIA"),
            "Conta(s) a pagar " + chave + "|2|2");
  // Each write of the account left its audit row.
  EXPECT_GE(banco().Inteiro("SELECT COUNT(*) FROM TAUDITORIAGERAL WHERE TTABELA = 'TCONTASPAGAR' AND NCHAVETABELA = " +
                            chave),
            1);

  // The undo has to take back each trace of the settlement: status, paid amount, link, settlement
  // date, payment row and bank movement.
  const kvt::teste::RespostaRest desfeito = DesfazerPagamento(2, conta);
  ASSERT_EQ(desfeito.status, 200) << desfeito.corpo;
  EXPECT_EQ(Inteiro(2, conta, "NSTATUS"), 1);
  EXPECT_EQ(Centavos(2, conta, "NVALORPAGO"), 0);
  // Inteiro reads NULL as 0, so this accepts a link that was cleared either way.
  EXPECT_EQ(Inteiro(2, conta, "NCONTAPAGAMENTO"), 0);
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TCONTASPAGAR WHERE DTQUITACAO IS NOT NULL"), 0);
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TPAGAMENTOSEFETUADOS"), 0);
  EXPECT_EQ(Saldo(), 0);

  // Settled again without percentages: the retention comes back, the other
  // charges stay.
  ASSERT_EQ(CriarParcelas(2, conta, Pagamentos({{c_.dinheiroPagar, "110", 0}})).status, 200);
  // The undo removed the payment row, so a new one had to be sent first. It is for 110 because the
  // 10.00 of charges survived and the retention, with its default of 0 percent, no longer reduces
  // the total: 100 + 10 - 0.
  ASSERT_EQ(Efetuar(2, conta, chave, "", "110", "110").status, 200);
  EXPECT_EQ(Centavos(2, conta, "NVALORTOTAL"), 11000);
  EXPECT_EQ(Centavos(2, conta, "NRETENCAO_IMPOSTOS"), 0);
  EXPECT_EQ(Centavos(2, conta, "NACRESCIMOS"), 1000);
  EXPECT_EQ(Saldo(), -11000);
}

// A payable of 100.00 is set off against a receivable of 40.00, so only 60.00 is paid in money,
// and the fee is worked out on those 60.00.
TEST_F(PagamentoContasTest, APayableNettingAReceivableRecomputesOnlyItselfAndPostsTheFee) {
  // Direction 2, fee kind 1 (percent), rate 2: the operation charges 2 % of what goes through it.
  const int transferencia = TipoComTaxa(2, 1, "2");
  const int pagar = Conta(2, "100");
  const int receber = Conta(1, "40");
  ASSERT_EQ(CriarParcelas(2, pagar, Pagamentos({{transferencia, "60", 0}})).status, 200);
  // The payable goes in the first list and the receivable in the second. The total stays at 100
  // while the paid amount is the net 60, and the final true asks for the renegotiation that gives
  // status 3.
  const kvt::teste::RespostaRest r =
      Efetuar(2, pagar, std::to_string(pagar), std::to_string(receber), "100", "60", "0", "0", true);
  ASSERT_EQ(r.status, 200) << r.corpo;
  for (const int tipo : {1, 2}) {
    const int conta = tipo == 2 ? pagar : receber;
    EXPECT_EQ(Inteiro(tipo, conta, "NSTATUS"), 3) << tipo;  // renegotiated
    // Both accounts point to the payable. The type must go with the key, since each ledger is a
    // table of its own and the same key can exist in both.
    EXPECT_EQ(Inteiro(tipo, conta, "NCONTAPAGAMENTO"), pagar) << tipo;
    EXPECT_EQ(Inteiro(tipo, conta, "NTIPOCONTAPAGAMENTO"), 2) << tipo;
  }
  EXPECT_EQ(Centavos(2, pagar, "NVALORPAGO"), 6000);
  // The netted receivable keeps its values.
  EXPECT_EQ(Centavos(1, receber, "NVALORTOTAL"), 4000);
  EXPECT_EQ(Centavos(1, receber, "NVALORPAGO"), 0);
  // -60.00 and the operation's 2 % fee, both of this payment.
  EXPECT_EQ(Saldo(), -6120);
  // Describes one movement as text: description, ledger type, LESTORNO ('-' when NULL) and value
  // in cents. The argument is MIN or MAX, which picks the movement with the lowest or the highest
  // key.
  auto movimento = [](const std::string& qual) {
    return "SELECT TDESCRICAO || ':' || NTIPOCONTAPAGAMENTO || ':' || COALESCE(LESTORNO, '-') || ':' || "
           "CAST(NVALORMOVIMENTACAO * 100 "
           "AS INTEGER) FROM TMOVIMENTACAOBANCARIA WHERE CHAVE = (SELECT " +
           qual + "(CHAVE) FROM TMOVIMENTACAOBANCARIA)";
  };
  // The payment was posted first and lists the netted receivable before the payable. Its LESTORNO
  // is NULL, unlike the fee's, which is 'F'.
  EXPECT_EQ(banco().Texto(movimento("MIN")),
            "Conta(s) a pagar " + std::to_string(receber) + ", " + std::to_string(pagar) + ":2:-:-6000");
  // 2 % of 60.00 is 1.20, posted as a movement of its own that carries the description Operacao
  // gave the bank operation.
  EXPECT_EQ(banco().Texto(movimento("MAX")), "Taxa da operação(Depósito):2:F:-120");

  // Undoing through the payable must also reopen the receivable it settled, although the call
  // names only the payable.
  ASSERT_EQ(DesfazerPagamento(2, pagar).status, 200);
  EXPECT_EQ(Inteiro(2, pagar, "NSTATUS"), 1);
  EXPECT_EQ(Inteiro(1, receber, "NSTATUS"), 1);
  EXPECT_EQ(Inteiro(1, receber, "NTIPOCONTAPAGAMENTO"), 0);
  // The count covers the whole table, so it shows that the fee went together with the payment's
  // own movement.
  EXPECT_EQ(Movimentos(), 0);
}

// Guards against an undo that finds bank movements by the payment row's key alone: with equal keys
// in the two payment tables, it would take the payable's movement as well.
TEST_F(PagamentoContasTest, UndoingAReceiptTakesItsFeeAndLeavesTheOtherLedgersPayment) {
  // Direction 1, fee kind 2 (fixed): 3.50 whatever the amount received.
  const int deposito = TipoComTaxa(1, 2, "3.5");
  // Both payment tables start their keys alike: the payable's payment row
  // and the receivable's share a key.
  const int pagar = Conta(2, "30");
  PagarEmDinheiro(2, pagar, "30");
  const int receber = Conta(1, "100");
  ASSERT_EQ(CriarParcelas(1, receber, Pagamentos({{deposito, "100", 0}})).status, 200);
  ASSERT_EQ(Efetuar(1, receber, "", std::to_string(receber), "100", "100").status, 200);
  // This is a condition of the test, not a result. If the two keys differed, the undo below could
  // not mix up the ledgers and the test would prove nothing.
  EXPECT_EQ(banco().Inteiro("SELECT MIN(CHAVE) FROM TPAGAMENTOSRECEBIDOS"),
            banco().Inteiro("SELECT MIN(CHAVE) FROM TPAGAMENTOSEFETUADOS"));
  // The payable took 30.00, the receipt brought 100.00 and its fixed fee took 3.50, which leaves
  // 66.50.
  EXPECT_EQ(Saldo(), -3000 + 10000 - 350);

  ASSERT_EQ(DesfazerPagamento(1, receber).status, 200);
  // The receipt's credit and its fee (a debit) went; the payable's debit stays.
  EXPECT_EQ(Saldo(), -3000);
  // The payable keeps its settled status and, below, its payment row.
  EXPECT_EQ(Inteiro(2, pagar, "NSTATUS"), 2);
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TPAGAMENTOSEFETUADOS"), 1);
}

// The generic delete (and every module's Excluir through it) refuses an
// account with a payment, its own or one that settled it with another,
// and keeps every row; once the payment is undone, or for an account never
// paid, the delete goes through.
TEST_F(PagamentoContasTest, AnAccountWithAPaymentIsDeletedOnlyAfterThePaymentIsUndone) {
  // The generic delete takes the server class of the table and the key, so the ledger type is
  // turned into the matching class name.
  const auto excluir = [this](int tipo, int conta) {
    return rest().Chamar("TServerMethods", "CancelExcluirDados",
                         {tipo == 1 ? "TBD_ContaReceber" : "TBD_ContaPagar", std::to_string(conta)});
  };
  // Builds the exact refusal expected, so that a 500 raised for some other reason does not pass as
  // this one.
  const auto recusa = [](int tipo, int conta) {
    return std::string("A ") + (tipo == 1 ? "conta a receber" : "conta a pagar") + " nº " + std::to_string(conta) +
           " tem pagamento lançado: desfaça o pagamento antes de excluí-la.";
  };
  const int pagar = Conta(2, "100");
  PagarEmDinheiro(2, pagar, "100");
  const int receber = Conta(1, "70");
  PagarEmDinheiro(1, receber, "70");
  // A receivable netted by a payable's payment: no payment rows of its own.
  const int abatida = Conta(1, "40");
  const int abatendo = Conta(2, "100");
  // The row is for 60 because the receivable of 40.00 covers the rest of the payable's 100.00.
  ASSERT_EQ(CriarParcelas(2, abatendo, Pagamentos({{c_.dinheiroPagar, "60", 0}})).status, 200);
  ASSERT_EQ(Efetuar(2, abatendo, std::to_string(abatendo), std::to_string(abatida), "100", "60", "0", "0", true).status,
            200);
  // Payment rows recorded, the account not settled yet.
  const int preparada = Conta(2, "30");
  ASSERT_EQ(CriarParcelas(2, preparada, Pagamentos({{c_.dinheiroPagar, "30", 0}})).status, 200);
  // The snapshots are taken once everything is set up. The balance here is -100.00 + 70.00 - 60.00
  // = -90.00; the account with rows but no settlement has not moved the bank.
  const std::int64_t saldo = Saldo();
  const std::int64_t movimentos = Movimentos();
  // RDB$DATABASE is Firebird's system table with a single row, used here to get the sum of two
  // counts from one SELECT.
  const std::int64_t pagamentos = banco().Inteiro(
      "SELECT (SELECT COUNT(*) FROM TPAGAMENTOSEFETUADOS) + (SELECT COUNT(*) FROM TPAGAMENTOSRECEBIDOS) "
      "FROM RDB$DATABASE");

  // Covers a payment of the account's own in each ledger, one settled through another account, the
  // account that settled it, and one whose rows exist without a settlement.
  const std::pair<int, int> pagas[] = {{2, pagar}, {1, receber}, {1, abatida}, {2, abatendo}, {2, preparada}};
  for (const auto& [tipo, conta] : pagas) {
    // The loop body is shared, so the trace adds type and key to a failure message to tell which
    // account failed.
    SCOPED_TRACE(std::to_string(tipo) + "/" + std::to_string(conta));
    const kvt::teste::RespostaRest r = excluir(tipo, conta);
    EXPECT_EQ(r.status, 500) << r.corpo;
    EXPECT_EQ(r.Erro(), recusa(tipo, conta));
    // The status alone would not show that the row survived, so it is looked up in its own ledger.
    EXPECT_EQ(banco().Inteiro(std::string("SELECT COUNT(*) FROM ") + Ledger(tipo) +
                              " WHERE CHAVE = " + std::to_string(conta)),
              1);
  }
  EXPECT_EQ(Saldo(), saldo);
  EXPECT_EQ(Movimentos(), movimentos);
  EXPECT_EQ(banco().Inteiro("SELECT (SELECT COUNT(*) FROM TPAGAMENTOSEFETUADOS) + (SELECT COUNT(*) FROM "
                            "TPAGAMENTOSRECEBIDOS) FROM RDB$DATABASE"),
            pagamentos);

  // Undone, then deleted; an account never paid is deleted as it always was.
  ASSERT_EQ(DesfazerPagamento(2, pagar).status, 200);
  EXPECT_EQ(excluir(2, pagar).json, nlohmann::json::array({true}));
  // Only the 100.00 of the undone payable came back, which takes the balance from -90.00 to 10.00;
  // the other payments stay posted.
  EXPECT_EQ(Saldo(), saldo + 10000);
  const int nuncaPaga = Conta(1, "15");
  EXPECT_EQ(excluir(1, nuncaPaga).json, nlohmann::json::array({true}));
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER WHERE CHAVE = " + std::to_string(nuncaPaga)), 0);
}

// The first refusals come from bad arguments, the last one from a fee that cannot be posted. After
// each of them the account must still be open and the bank without movements.
TEST_F(PagamentoContasTest, RefusedPaymentsLeaveEveryRowAsItWas) {
  const int aberta = Conta(2, "50");
  // Created with status 2, settled, directly in the ledger, so there is no payment or movement
  // behind it to disturb the counts.
  const int quitada = Conta(2, "50", 1, 0, 2);
  ASSERT_EQ(CriarParcelas(2, aberta, Pagamentos({{c_.dinheiroPagar, "50", 0}})).status, 200);
  const std::string a = std::to_string(aberta);
  // One refused call: the list of payables as sent, the amount, the ledger type and the exact
  // message. A list with a space after the comma is still read as a list, since it fails on the
  // account not found and not on its format; a malformed one is quoted back in the message.
  struct Caso {
    std::string pagar;
    std::string total;
    int tipo;
    std::string erro;
  } casos[] = {
      {a + "," + std::to_string(quitada), "100", 2,
       "A conta " + std::to_string(quitada) +
           " não está disponível para pagamento, pois encontra-se com o status "
           "'Quitada'."},
      {a + ", 999999", "100", 2, "Conta não localizada."},
      {a, "0", 2, "O valor total do pagamento deve ser maior que zero."},
      {a + ";1", "50", 2, "Valor inválido para o parâmetro AContasPagar: " + a + ";1"},
      {a + ", 1) OR (1=1", "50", 2, "Valor inválido para o parâmetro AContasPagar: " + a + ", 1) OR (1=1"},
      {a, "50", 3, "Tipo de conta inválida"},
  };
  for (const Caso& c : casos) {
    // The open account is the paying one in each case, and the case's amount serves as both total
    // and paid amount, so nothing but the tested argument is out of place.
    const kvt::teste::RespostaRest r = Efetuar(c.tipo, aberta, c.pagar, "", c.total, c.total);
    EXPECT_EQ(r.status, 500) << c.pagar;
    EXPECT_EQ(r.json.value("erro", ""), c.erro) << c.pagar;
    EXPECT_EQ(Inteiro(2, aberta, "NSTATUS"), 1) << c.pagar;
    EXPECT_EQ(Movimentos(), 0) << c.pagar;
  }
  // A fee the configuration cannot post fails the settlement after the
  // account was saved: the whole call is rolled back.
  const int comTaxa = TipoPagamento(2, 0, Operacao(1, "1"));
  ASSERT_EQ(CriarParcelas(2, aberta, Pagamentos({{comTaxa, "50", 0}})).status, 200);
  const kvt::teste::RespostaRest semTipoTaxa = Efetuar(2, aberta, a, "", "50", "50");
  EXPECT_EQ(semTipoTaxa.status, 500);
  EXPECT_EQ(semTipoTaxa.json.value("erro", ""),
            "O tipo de pagamento para taxas de operações bancárias não foi informado nas configurações de sistema.");
  // Status, paid amount and movements are checked together because a partial rollback could leave
  // one of them changed.
  EXPECT_EQ(Inteiro(2, aberta, "NSTATUS"), 1);
  EXPECT_EQ(Centavos(2, aberta, "NVALORPAGO"), 0);
  EXPECT_EQ(Movimentos(), 0);
  // The server keeps serving.
  ASSERT_EQ(CriarParcelas(2, aberta, Pagamentos({{c_.dinheiroPagar, "50", 0}})).status, 200);
  // The same account and amounts now pass with a payment type that has no fee, so the failed call
  // left nothing behind that blocks a later payment.
  EXPECT_EQ(Efetuar(2, aberta, a, "", "50", "50").status, 200);
  EXPECT_EQ(Inteiro(2, aberta, "NSTATUS"), 2);
}

TEST_F(PagamentoContasTest, CardInterestAndThePaidAmountAreSharedToTheCent) {
  // Three payables of 10.00 paid together by card with 1.00 of interest:
  // thirds of a cent are not lost, the last account takes the remainder.
  const int cartao = TipoPagamento(2, 2);
  const int a = Conta(2, "10"), b = Conta(2, "10"), c = Conta(2, "10");
  ASSERT_EQ(CriarParcelas(2, a, Pagamentos({{cartao, "31", 0}})).status, 200);
  // The card row must refer to the payment row just created. CriarParcelas does not return its
  // key, so the highest one is read.
  const std::string pagamento = std::to_string(banco().Inteiro("SELECT MAX(CHAVE) FROM TPAGAMENTOSEFETUADOS"));
  // The instalment is written straight into the table. A rate of 3.3333333333333 % on 30.00 is
  // 1.00, which makes up the 31.00 of the payment row.
  banco().Executar(
      "INSERT INTO TPAGAMENTOSCARTAO (NPARCELAS, NPARCELA, NVALORPARCELA, NCHPAGAMENTO, NTIPO, "
      "NTAXA_JUROS, LEFETIVADO) VALUES (1, 1, 31, " +
      pagamento + ", 2, 3.3333333333333, 'F')");
  const std::string lista = std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
  // The amounts sent are the 30.00 of the three accounts without interest. The first account
  // carries the payment and the list names all three.
  const kvt::teste::RespostaRest r = Efetuar(2, a, lista, "", "30", "30");
  ASSERT_EQ(r.status, 200) << r.corpo;
  // 1.00 over three accounts is 0.33 + 0.33 + 0.34. The sum is checked as well as the shares,
  // since rounding each share alone would give 0.99.
  EXPECT_EQ(Centavos(2, a, "NJUROS") + Centavos(2, b, "NJUROS") + Centavos(2, c, "NJUROS"), 100);
  EXPECT_EQ(Centavos(2, a, "NJUROS"), 33);
  EXPECT_EQ(Centavos(2, c, "NJUROS"), 34);
  // With the interest the accounts come to 10.33 + 10.33 + 10.34 = 31.00, the amount of the card
  // payment.
  EXPECT_EQ(Centavos(2, a, "NVALORTOTAL") + Centavos(2, b, "NVALORTOTAL") + Centavos(2, c, "NVALORTOTAL"), 3100);
  EXPECT_EQ(Centavos(2, a, "NVALORPAGO") + Centavos(2, b, "NVALORPAGO") + Centavos(2, c, "NVALORPAGO"), 3100);
  // A card payment moves no money now: its instalments do, when deposited.
  EXPECT_EQ(Movimentos(), 0);
}

TEST_F(PagamentoContasTest, PaymentRowsTakeTheirTypesFlagsAndTheCashGoesToTheOpenCashBox) {
  // Modality 2 is card and 1 is cheque; they decide the LCARTAO and LCHEQUE flags checked below.
  const int cartao = TipoPagamento(1, 2);
  const int cheque = TipoPagamento(1, 1);
  const int conta = Conta(1, "80");
  // Holds what the server hands to the cash box service; empty means the service was not called.
  std::optional<MovimentoCaixa> lancado;
  bool caixaAberto = true;
  // The cash box belongs to another module, so the test registers its own callbacks for it. They
  // refer to local variables of this test and must not be called after it returns; TearDown
  // replaces them.
  ServicosFrota frota;
  // Answers cash box 7 with sheet 3, or none while caixaAberto is false. The flag is captured by
  // reference, so changing it later needs no new registration.
  frota.CaixaAbertoDoUsuario = [&](core::RequestContext&, int) -> std::optional<CaixaAberto> {
    if (!caixaAberto) return std::nullopt;
    return CaixaAberto{7, 3};
  };
  frota.LancarMovimentoCaixa = [&](core::RequestContext&, const MovimentoCaixa& m) {
    lancado = m;
    return true;
  };
  Origens().RegistrarFrota(frota);

  const std::string pagamentos =
      Pagamentos({{c_.dinheiroReceber, "30", 0}, {c_.dinheiroReceber, "20", 0}, {cartao, "25", 0}, {cheque, "5", 0}});
  const kvt::teste::RespostaRest r = CriarParcelas(1, conta, pagamentos, true);
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(r.json, nlohmann::json::array({true}));
  ASSERT_TRUE(lancado.has_value());
  // Only the two cash rows reach the cash box, added together: 30 + 20 = 50. The card's 25 and the
  // cheque's 5 stay out of it.
  EXPECT_EQ(lancado->valor, 50);
  EXPECT_EQ(lancado->caixa.caixa, 7);
  EXPECT_EQ(lancado->tipoDocumentoOrigem, core::tdContasReceber);
  EXPECT_EQ(lancado->documentoOrigem, conta);
  EXPECT_EQ(lancado->entidade, c_.entidade);
  // Each entry is value, cheque flag, card flag and ledger type, so 25FT1 is the card row of 25 in
  // the receivables.
  EXPECT_EQ(banco().Texto("SELECT LIST(CAST(NVALOR AS INTEGER) || LCHEQUE || LCARTAO || NTIPOCONTA, ',') FROM "
                          "(SELECT * FROM TPAGAMENTOSRECEBIDOS ORDER BY CHAVE)"),
            "30FF1,20FF1,25FT1,5TF1");

  // Sent again, a row with its key keeps it; the rest are replaced.
  const int mantida = static_cast<int>(banco().Inteiro("SELECT MAX(CHAVE) FROM TPAGAMENTOSRECEBIDOS"));
  caixaAberto = false;
  lancado.reset();
  // The kept row changes its value from 5 to 80 and the other three disappear. No cash row is sent
  // and no cash box is open, so nothing may be posted there.
  ASSERT_EQ(CriarParcelas(1, conta, Pagamentos({{cheque, "80", mantida}}), true).status, 200);
  EXPECT_FALSE(lancado.has_value());
  EXPECT_EQ(banco().Texto("SELECT LIST(CHAVE || ':' || CAST(NVALOR AS INTEGER)) FROM TPAGAMENTOSRECEBIDOS"),
            std::to_string(mantida) + ":80");

  // A settled account takes no payment rows.
  const int quitada = Conta(1, "10", 1, 0, 2);
  const kvt::teste::RespostaRest recusada = CriarParcelas(1, quitada, pagamentos, true);
  EXPECT_EQ(recusada.status, 500);
  EXPECT_EQ(recusada.json.value("erro", ""),
            "A conta " + std::to_string(quitada) +
                " não está disponível para pagamento, pois encontra-se com o status 'Quitada'.");
  // A refused cash box rolls back the payment rows too.
  caixaAberto = true;
  // Keeps the lookup of the open cash box and replaces only the posting, which now answers false,
  // so the failure comes after the box was found.
  Origens().RegistrarFrota(
      {frota.CaixaAbertoDoUsuario, [](core::RequestContext&, const MovimentoCaixa&) { return false; }, {}});
  const kvt::teste::RespostaRest semCaixa = CriarParcelas(1, conta, pagamentos, true);
  EXPECT_EQ(semCaixa.status, 500);
  EXPECT_EQ(semCaixa.json.value("erro", ""),
            "Ocorreu um erro ao lançar as parcelas de pagamento da Contas a receber nº " + std::to_string(conta) +
                " no caixa da planilha (caixa 7, planilha 3).");
  // Without the rollback, the four rows sent again would have taken the place of the one kept
  // above.
  EXPECT_EQ(banco().Texto("SELECT LIST(CHAVE || ':' || CAST(NVALOR AS INTEGER)) FROM TPAGAMENTOSRECEBIDOS"),
            std::to_string(mantida) + ":80");
  // Malformed rows are a clear error.
  EXPECT_EQ(CriarParcelas(1, conta, "[{\"VALOR\": 5}]").status, 500);
}

TEST_F(PagamentoContasTest, AnAccountsOriginAndADocumentsAccounts) {
  // Three payables with different kinds of origin; only the last kind gets a handler here.
  const int fatura = Conta(2, "10", core::tdFaturaCartao, 4);
  const int multa = Conta(2, "10", core::tdMulta, 5);
  const int despesa = Conta(2, "10", core::tdDespesaPacoteViagem, 6);
  // The handler names the parent of a document. Multiplying by 10 makes the parent's number, 60
  // for document 6, impossible to confuse with the child's.
  ManipuladorOrigem m;
  m.DocumentoPai = [](core::RequestContext&, int documento) -> std::optional<DocumentoOrigem> {
    return DocumentoOrigem{core::tdPacoteViagem, documento * 10};
  };
  Origens().Registrar(core::tdDespesaPacoteViagem, m);
  auto origem = [&](int conta) {
    const kvt::teste::RespostaRest r =
        rest().Chamar("TdmServerFinanceiro", "DocumentosOrigemConta", {"2", std::to_string(conta)});
    EXPECT_EQ(r.status, 200) << r.corpo;
    return r.json;
  };
  // For this origin the document is the outer level and the child carries the account's own key.
  EXPECT_EQ(
      origem(fatura),
      nlohmann::json::parse(R"([{"TIPO_ORIGEM":7,"DOCUMENTO_ORIGEM":4,"FILHO":{"TIPO_ORIGEM":7,"DOCUMENTO_ORIGEM":)" +
                            std::to_string(fatura) + "}}]"));
  EXPECT_EQ(origem(multa), nlohmann::json::array());
  // The parent given by the handler, type 19 document 60, encloses the account's own document,
  // type 20 document 6.
  EXPECT_EQ(origem(despesa),
            nlohmann::json::parse(
                R"([{"TIPO_ORIGEM":19,"DOCUMENTO_ORIGEM":60,"FILHO":{"TIPO_ORIGEM":20,"DOCUMENTO_ORIGEM":6}}])"));

  // Has the same origin and document as the first payable, so the list must bring accounts from
  // both ledgers.
  const int receber = Conta(1, "7", core::tdFaturaCartao, 4);
  const kvt::teste::RespostaRest lista = rest().Chamar("TdmServerFinanceiro", "ListaContasDocumento", {"7", "4"});
  ASSERT_EQ(lista.status, 200) << lista.corpo;
  // The row count is checked apart from the keys: a set merges equal values, and the two ledgers
  // may have given their accounts the same key.
  ASSERT_EQ(lista.json.at(1).size(), 2u);
  std::set<int> chaves;
  for (const auto& linha : lista.json.at(1)) chaves.insert(linha.at(1).get<int>());
  EXPECT_EQ(chaves, (std::set<int>{fatura, receber}));

  // The rate is sent with a decimal comma; 5,25 is stored as 5.25, read below as 525 hundredths.
  const kvt::teste::RespostaRest cotacao = rest().Chamar(
      "TdmServerFinanceiro", "UpdateAtualizarCotacaoMoedaContaReceber", {std::to_string(receber), "5,25"});
  ASSERT_EQ(cotacao.status, 200) << cotacao.corpo;
  EXPECT_EQ(Centavos(1, receber, "NVALOR_COTACAO"), 525);
  EXPECT_EQ(rest().Chamar("TdmServerFinanceiro", "UpdateAtualizarCotacaoMoedaContaReceber", {"999999", "1"}).status,
            500);
  // Updating a key that does not exist must fail and not create an account.
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER"), 1);
}

// A settled payment moves the bank once: posting it again, paying with no
// account listed, paying it again or rewriting its payment rows is refused
// and moves nothing.
TEST_F(PagamentoContasTest, ASettledPaymentMovesTheBankOnce) {
  const int conta = Conta(1, "392");
  PagarEmDinheiro(1, conta, "392");
  ASSERT_EQ(Saldo(), 39200);
  const std::string chave = std::to_string(conta);
  // One refused call with its label and expected message. The calls run while the array is being
  // filled, in the order written, so the balance and the count in the loop show the state after
  // all four.
  struct Caso {
    const char* oQue;
    kvt::teste::RespostaRest resposta;
    std::string erro;
  } casos[] = {
      {"posted again",
       rest().Chamar("TdmServerMovimentacoesBancarias", "LancarMovimentacaoConta", {"1", chave, "30/12/1899"}),
       "Os pagamentos da conta nº " + chave + " já foram lançados na movimentação bancária."},
      {"no account listed", Efetuar(1, conta, "", "", "392", "392"), "Nenhuma conta foi informada para o pagamento."},
      {"paid again", Efetuar(1, conta, "", chave, "392", "392"),
       "A conta " + chave + " não está disponível para pagamento, pois encontra-se com o status 'Quitada'."},
      {"rows rewritten", CriarParcelas(1, conta, Pagamentos({{c_.dinheiroReceber, "392", 0}})),
       "A conta " + chave + " não está disponível para pagamento, pois encontra-se com o status 'Quitada'."},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(c.resposta.status, 500) << c.oQue;
    EXPECT_EQ(c.resposta.Erro(), c.erro) << c.oQue;
    EXPECT_EQ(Saldo(), 39200) << c.oQue;
    EXPECT_EQ(Movimentos(), 1) << c.oQue;
  }
  // The repair run finds nothing missing.
  EXPECT_EQ(rest().Chamar("TdmServerMovimentacoesBancarias", "LancarMovimentacaoContasAjuste", {}).json,
            nlohmann::json::array({true}));
  // The balance is read again because the repair run answers true here without posting anything.
  EXPECT_EQ(Saldo(), 39200);
}

// Money the server stores is whole cents, halves away from zero.
TEST_F(PagamentoContasTest, StoredAmountsAreWholeCents) {
  // The amount 10,005 lies exactly between two cents and must go up to 10.01.
  const kvt::teste::RespostaRest nova = rest().Chamar(
      "TdmServerFinanceiro", "LancarNovaConta",
      {std::to_string(c_.empresa), "2", "1", "0", "10,005", std::to_string(c_.entidade), "0", "0", "0", "46000"});
  ASSERT_EQ(nova.status, 200) << nova.corpo;
  const int conta = nova.json.at(0).get<int>();
  // Read with four decimals on purpose: Centavos rounds, so it would hide a third decimal left in
  // the column.
  EXPECT_EQ(banco().Texto("SELECT CAST(NVALOR AS NUMERIC(18, 4)) || ' ' || CAST(NVALORTOTAL AS NUMERIC(18, 4)) FROM TCONTASPAGAR "
                          "WHERE CHAVE = " +
                          std::to_string(conta)),
            "10.0100 10.0100");
  // 3.335 is a half and goes up to 3.34, 6.674 goes down to 6.67; together they make the account's
  // 10.01.
  ASSERT_EQ(CriarParcelas(2, conta, Pagamentos({{c_.dinheiroPagar, "3.335", 0}, {c_.dinheiroPagar, "6.674", 0}}))
                .status,
            200);
  EXPECT_EQ(banco().Texto("SELECT LIST(V, ' ') FROM (SELECT CAST(NVALOR AS NUMERIC(18, 4)) V FROM TPAGAMENTOSEFETUADOS "
                          "ORDER BY CHAVE)"),
            "3.3400 6.6700");
}

}  // namespace
}  // namespace kvt::finance::testes
