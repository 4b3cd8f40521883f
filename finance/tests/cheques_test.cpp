// Cheques deposited, discounted, returned and stepped back over HTTP with
// the client library: each state change and its bank movement (and the fee
// its operation charges) are written and undone together, and the balance
// is always the movements' sum with no fee left behind.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/types/regional.h"
#include "finance/tests/pagamento_teste.h"

namespace kvt::finance::testes {
namespace {

// Checks the cheque life cycle by comparing, after a call, the cheque's row, the list of bank
// movements and the balance. Cheques are inserted directly in the state a case needs, then moved
// by deposit, discount, return or undo requests. Small helpers turn a cheque and the ledger into
// short strings, so one comparison covers status, dates and movements. Days are offsets from the
// current day of the test context, sent in regional format and compared in ISO format.
// Table-driven steps often depend on the ledger left by the step before, so their order matters.
class ChequesTest : public PagamentoTeste {
 protected:
  // An empty date is left out of the arguments rather than sent as empty text, since the undo call
  // takes the cheque's key alone.
  kvt::teste::RespostaRest Cheques(const char* metodo, int cheque, const std::string& data = {}) {
    std::vector<std::string> args{std::to_string(cheque)};
    if (!data.empty()) args.push_back(data);
    return rest().Chamar("TdmServerCheques", metodo, args);
  }
  // The format the requests use; negative offsets are days in the past.
  std::string Dia(int dias) { return core::Regional().FormatDate(ctx().Agora() + dias); }
  // The same day as the engine prints a DATE cast to text. The buffer holds the ten characters of
  // yyyy-mm-dd and the terminator.
  std::string Iso(int dias) {
    const core::DateParts d = (ctx().Agora() + dias).Date();
    char texto[11];
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02d", d.year, d.month, d.day);
    return texto;
  }
  // A cheque of 250.00 into the main account; payment 0: none.
  int Cheque(int tipo, int status, int tipoPagamento, int pagamento = 0, bool comConta = true) {
    return banco().Inserir(
        "TCHEQUES",
        "TNUMEROCHEQUE, NTIPO, NCHPAGAMENTO, NVALORCHEQUE, NSTATUS, NCONTABANCARIADEPOSITADO, NCHTIPOPAGAMENTO, "
        "NCHEMPRESA",
        "'850" + std::to_string(tipo) + "', " + std::to_string(tipo) + ", " +
            (pagamento ? std::to_string(pagamento) : std::string("NULL")) + ", 250, " + std::to_string(status) + ", " +
            (comConta ? std::to_string(c_.contaBancaria) : std::string("NULL")) + ", " + std::to_string(tipoPagamento) +
            ", " + std::to_string(c_.empresa));
  }
  // NSTATUS:deposited day:returned day ("-" for none).
  std::string Estado(int cheque) {
    return banco().Texto(
        "SELECT NSTATUS || ':' || COALESCE(CAST(CAST(DTDEPOSITADO AS DATE) AS VARCHAR(10)), '-') || ':' || "
        "COALESCE(CAST(CAST(DDATADEVOLVIDO AS DATE) AS VARCHAR(10)), '-') FROM TCHEQUES WHERE CHAVE = " +
        std::to_string(cheque));
  }
  // The movements in writing order: value, reversal flag, and "+fee" on a
  // fee row linked to the movement it follows.
  std::string Extrato() {
    return banco().Texto(
        "SELECT COALESCE(LIST(TRIM(V), ' '), '') FROM (SELECT CAST(M.NVALORMOVIMENTACAO AS NUMERIC(18, 2)) || "
        "COALESCE(M.LESTORNO, '') || IIF(M.NCHMOVIMENTACAO_TAXA IS NULL, '', '+fee') V FROM TMOVIMENTACAOBANCARIA M "
        "ORDER BY M.CHAVE)");
  }
  // Counts movements tied neither to a cheque nor to another movement, which is how a fee looks
  // once it has lost its link. It suits tests where all other movements come from cheques.
  std::int64_t TaxasSoltas() {
    return banco().Inteiro(
        "SELECT COUNT(*) FROM TMOVIMENTACAOBANCARIA WHERE NCHEQUE IS NULL AND NCHMOVIMENTACAO_TAXA IS NULL");
  }
};

TEST_F(ChequesTest, AChequeDepositedReturnedRedepositedAndUndoneStepByStep) {
  // A received cheque paying a receivable through a deposit operation that
  // charges 3.50.
  const int comTaxa = TipoComTaxa(1, 2, "3.50");
  // The cheque's payment type is given the same bank operation as the type with the fee, so
  // depositing the cheque charges 3.50.
  const int operacao = static_cast<int>(
      banco().Inteiro("SELECT NOPERACAOBANCARIA FROM TTIPOSPAGAMENTO WHERE CHAVE = " + std::to_string(comTaxa)));
  const int chequeTipo = TipoPagamento(1, 1, operacao);
  const int conta = Conta(1, "250");
  ASSERT_EQ(CriarParcelas(1, conta, Pagamentos({{chequeTipo, "250", 0}})).status, 200);
  const int pagamento = static_cast<int>(banco().Inteiro("SELECT MAX(CHAVE) FROM TPAGAMENTOSRECEBIDOS"));
  const int cheque = Cheque(2, 1, chequeTipo, pagamento);
  // Settling the receivable writes no bank movement here: the last undo step expects an empty
  // ledger and a zero balance.
  ASSERT_EQ(Efetuar(1, conta, "", std::to_string(conta), "250", "250").status, 200);

  // Each row assumes the ones before it. The deposit gives 250.00 - 3.50 = 246.50. The return
  // takes back 250.00 but keeps the fee, leaving -3.50, and the second deposit brings 243.00. Each
  // undo then removes the latest movement together with its fee, instead of adding a
  // counter-entry, and restores the earlier dates. With nothing left to undo the answer is false,
  // and the state does not change.
  struct Passo {
    const char* metodo;
    int dia;  // days from today of the date sent (none for the undo)
    nlohmann::json resposta;
    std::string estado, extrato;
    std::int64_t saldo;
  } passos[] = {
      {"DepositarCheque", -3, {true}, "2:" + Iso(-3) + ":-", "250.00 -3.50F+fee", 24650},
      {"DevolverCheque", -2, {true}, "4:" + Iso(-3) + ":" + Iso(-2), "250.00 -3.50F+fee -250.00T", -350},
      {"DepositarCheque",
       -1,
       {true},
       "2:" + Iso(-1) + ":" + Iso(-2),
       "250.00 -3.50F+fee -250.00T 250.00 -3.50F+fee",
       24300},
      {"UpdateEstornaUltimaMovimentacao",
       0,
       {true},
       "4:" + Iso(-3) + ":" + Iso(-2),
       "250.00 -3.50F+fee -250.00T",
       -350},
      {"UpdateEstornaUltimaMovimentacao", 0, {true}, "2:" + Iso(-3) + ":-", "250.00 -3.50F+fee", 24650},
      {"UpdateEstornaUltimaMovimentacao", 0, {true}, "1:-:-", "", 0},
      {"UpdateEstornaUltimaMovimentacao", 0, {false}, "1:-:-", "", 0},
  };
  for (const Passo& p : passos) {
    // The undo gets an empty date, which the helper drops from the call.
    const kvt::teste::RespostaRest r =
        Cheques(p.metodo, cheque, std::string(p.metodo) == "UpdateEstornaUltimaMovimentacao" ? "" : Dia(p.dia));
    ASSERT_EQ(r.status, 200) << p.metodo << " " << r.corpo;
    EXPECT_EQ(r.json, p.resposta) << p.metodo;
    EXPECT_EQ(Estado(cheque), p.estado) << p.metodo;
    EXPECT_EQ(Extrato(), p.extrato) << p.metodo;
    EXPECT_EQ(Saldo(), p.saldo) << p.metodo;
    EXPECT_EQ(TaxasSoltas(), 0) << p.metodo;
  }
  // The cheque's payment was never touched.
  EXPECT_EQ(banco().Inteiro("SELECT NCHPAGAMENTO FROM TCHEQUES WHERE CHAVE = " + std::to_string(cheque)), pagamento);
}

TEST_F(ChequesTest, WhatEachStateAllowsAndTheMovementItWrites) {
  // Two operations without a fee, so each case writes a single movement and its operation key
  // tells a deposit from a return.
  const int normal = Operacao(2, "0"), estorno = Operacao(2, "0");
  const int tipoRecebido =
      banco().Inserir("TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NOPERACAOBANCARIA, NOPERACAOBANCARIA_ESTORNO",
                      "'Cheque', 1, 1, " + std::to_string(normal) + ", " + std::to_string(estorno));
  const int tipoEmitido =
      banco().Inserir("TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NOPERACAOBANCARIA, NOPERACAOBANCARIA_ESTORNO",
                      "'Cheque emitido', 2, 1, " + std::to_string(normal) + ", " + std::to_string(estorno));
  // A printf pattern: the type fills the last digit of the cheque number, so one text serves
  // cheques of different types.
  const std::string jaDepositado = "O cheque nº 850%d já foi depositado ou descontado.";
  const std::string naoDepositado = "O cheque nº 850%d não foi depositado e não pode ser devolvido.";
  // Types 2 and 3 bring money in on deposit and type 1 takes it out; a return has the opposite
  // sign, the return flag and the return operation. Deposits start from status 0, 1 or 4, returns
  // from 2 or 3. The same text field holds either the expected result or the expected error, told
  // apart by its opening words.
  struct Caso {
    int tipo, status;
    const char* metodo;
    std::string resultado;  // status:value:reversal:operation, or the error
  } casos[] = {
      {2, 0, "DepositarCheque", "2:250:F:N"},  {2, 1, "DepositarCheque", "2:250:F:N"},
      {2, 4, "DepositarCheque", "2:250:F:N"},  {2, 1, "DescontarCheque", "3:250:F:N"},
      {3, 4, "DescontarCheque", "3:250:F:N"},  {1, 1, "DepositarCheque", "2:-250:F:N"},
      {2, 2, "DepositarCheque", jaDepositado}, {2, 3, "DescontarCheque", jaDepositado},
      {2, 2, "DevolverCheque", "4:-250:T:E"},  {3, 3, "DevolverCheque", "4:-250:T:E"},
      {1, 2, "DevolverCheque", "4:250:T:E"},   {2, 1, "DevolverCheque", naoDepositado},
      {2, 4, "DevolverCheque", naoDepositado}, {2, 0, "DevolverCheque", naoDepositado},
  };
  for (const Caso& c : casos) {
    const int cheque = Cheque(c.tipo, c.status, c.tipo == 1 ? tipoEmitido : tipoRecebido);
    const kvt::teste::RespostaRest r = Cheques(c.metodo, cheque, Dia(0));
    const std::string onde = std::string(c.metodo) + " " + std::to_string(c.tipo) + "/" + std::to_string(c.status);
    // A refusal must leave the status as inserted, both dates empty and the ledger without rows.
    if (c.resultado.starts_with("O cheque")) {
      char esperado[200];
      std::snprintf(esperado, sizeof esperado, c.resultado.c_str(), c.tipo);
      EXPECT_EQ(r.status, 500) << onde;
      EXPECT_EQ(r.Erro(), esperado) << onde;
      EXPECT_EQ(Estado(cheque), std::to_string(c.status) + ":-:-") << onde;
      EXPECT_EQ(Extrato(), "") << onde;
      continue;
    }
    ASSERT_EQ(r.status, 200) << onde << " " << r.corpo;
    // The join relies on the cheque having exactly one movement; an operation other than the
    // normal one is shown as 'E'.
    EXPECT_EQ(banco().Texto("SELECT C.NSTATUS || ':' || CAST(M.NVALORMOVIMENTACAO AS INTEGER) || ':' || M.LESTORNO || "
                            "':' || IIF(M.NOPERACAOBANCARIA = " +
                            std::to_string(normal) +
                            ", 'N', 'E') FROM TCHEQUES C JOIN TMOVIMENTACAOBANCARIA M ON "
                            "M.NCHEQUE = C.CHAVE WHERE C.CHAVE = " +
                            std::to_string(cheque)),
              c.resultado)
        << onde;
    // Dated the day sent, described by the cheque's number.
    EXPECT_EQ(banco().Texto("SELECT CAST(DDATAMOVIMENTACAO AS DATE) || ' ' || TDESCRICAO FROM TMOVIMENTACAOBANCARIA"),
              Iso(0) + " 850" + std::to_string(c.tipo))
        << onde;
    // The description check above and the empty-ledger check read the table without a filter, so
    // it has to be empty again before the next case.
    banco().Executar("DELETE FROM TMOVIMENTACAOBANCARIA");
  }
  // A post-dated cheque names a condition instalment, not a payment: its
  // movement carries no payment key for a payment's undoing to take.
  const int preDatado = Cheque(4, 1, tipoRecebido, 4242);
  ASSERT_EQ(Cheques("DepositarCheque", preDatado, Dia(0)).status, 200);
  EXPECT_EQ(banco().Texto("SELECT CAST(NVALORMOVIMENTACAO AS INTEGER) || ':' || COALESCE(NCHPAGAMENTO, 0) FROM "
                          "TMOVIMENTACAOBANCARIA WHERE NCHEQUE = " +
                          std::to_string(preDatado)),
            "250:0");
}

TEST_F(ChequesTest, BadCallsAreRefusedAndLeaveNothing) {
  const int tipo = TipoPagamento(1, 1);
  const int cheque = Cheque(2, 1, tipo);
  // Refused for its missing account, so it stays in its first state throughout this test.
  const int semConta = Cheque(3, 1, tipo, 0, false);
  ASSERT_EQ(Cheques("DepositarCheque", cheque, Dia(0)).status, 200);
  // Taken after the one valid deposit, as the picture every refused call must leave unchanged.
  const std::string depositado = Estado(cheque), extrato = Extrato();
  // Returns are bounded on both sides, by the deposit day and by today. The cheque without an
  // account, sent with a future date, gets the date error, which shows that the date is checked
  // before the account.
  struct Caso {
    const char* metodo;
    int cheque;
    std::string data;
    std::string erro;
  } casos[] = {
      {"DepositarCheque", 999999, Dia(0), "Cheque não localizado."},
      {"DevolverCheque", 0, Dia(0), "Cheque não localizado."},
      {"DevolverCheque", cheque, Dia(-1), "A data da devolução não pode ser menor que a data do depósito."},
      {"DevolverCheque", cheque, Dia(2), "A data da devolução não pode ser maior que a data atual."},
      {"DepositarCheque", semConta, Dia(2), "A data de depósito não pode ser maior que a data atual."},
      {"DepositarCheque", semConta, Dia(0), "O cheque nº 8503 não tem conta bancária de depósito."},
  };
  for (const Caso& c : casos) {
    const kvt::teste::RespostaRest r = Cheques(c.metodo, c.cheque, c.data);
    EXPECT_EQ(r.status, 500) << c.erro;
    EXPECT_EQ(r.Erro(), c.erro);
  }
  // Text that is not a date. Only the status is checked, not the wording.
  EXPECT_EQ(Cheques("DepositarCheque", cheque, "amanhã").status, 500);
  EXPECT_EQ(Estado(cheque), depositado);
  EXPECT_EQ(Estado(semConta), "1:-:-");
  EXPECT_EQ(Extrato(), extrato);
  // Returned on the deposit day itself; a return with no deposit before it
  // steps back to a cheque never deposited.
  ASSERT_EQ(Cheques("DevolverCheque", cheque, Dia(0)).status, 200);
  // Removes the deposit but keeps the return. After another deposit and its undo, the cheque is
  // returned again with no deposit day, so that day is recovered from the earlier movement and not
  // from a stored copy.
  banco().Executar("DELETE FROM TMOVIMENTACAOBANCARIA WHERE LESTORNO = 'F'");
  ASSERT_EQ(Cheques("DepositarCheque", cheque, Dia(0)).status, 200);
  ASSERT_EQ(Cheques("UpdateEstornaUltimaMovimentacao", cheque).json, nlohmann::json::array({true}));
  EXPECT_EQ(Estado(cheque), "4:-:" + Iso(0));
}

// A return movement is read as one whatever spelling of a flag its row
// holds, and a deposit as none: a cheque deposited, returned and deposited
// again steps back one movement at a time, as the master and as an
// ordinary user.
TEST_F(ChequesTest, AMovementsReturnFlagIsReadInEverySpelling) {
  CriarUsuarioComum("caixa");
  // A second session on the same server, so the undo is tested under both users' access rules.
  kvt::teste::ClienteRest comum(Porta(), "caixa", kSenhaUsuarioComum);
  const int cheque = Cheque(2, 1, TipoPagamento(1, 1));
  const std::string chave = std::to_string(cheque);
  const std::pair<const char*, const char*> grafias[] = {{"S", "N"}, {"t", "f"}, {"1", "0"}, {"s", "n"}, {"T", "F"}};
  // All ten rounds, two users by five spellings, reuse one cheque. Each must end with the cheque
  // pending and the ledger empty, or the next deposit would be refused.
  for (kvt::teste::ClienteRest* cliente : {&rest(), &comum}) {
    for (const auto& [devolucao, deposito] : grafias) {
      SCOPED_TRACE(std::string(devolucao) + "/" + deposito);
      const auto noDia = [&](const char* metodo, int dia) {
        return cliente->Chamar("TdmServerCheques", metodo, {chave, Dia(dia)}).CorpoOuErro();
      };
      // The days run forward because a return may not come before its deposit nor lie in the
      // future.
      ASSERT_EQ(noDia("DepositarCheque", -2), "[true]");
      ASSERT_EQ(noDia("DevolverCheque", -1), "[true]");
      ASSERT_EQ(noDia("DepositarCheque", 0), "[true]");
      // Rewrites the flags the server has just written. The rows are new in each round, so testing
      // for 'T' separates the return from the two deposits whatever spelling the previous round
      // used.
      banco().Executar(std::string("UPDATE TMOVIMENTACAOBANCARIA SET LESTORNO = IIF(LESTORNO = 'T', '") + devolucao +
                       "', '" + deposito + "') WHERE NCHEQUE = " + chave);
      // The states after each undo: returned with the first deposit's day back, then deposited
      // with no return day, then pending. Reading a flag wrongly would restore the wrong status or
      // date.
      for (const std::string& estado : {"4:" + Iso(-2) + ":" + Iso(-1), "2:" + Iso(-2) + ":-", std::string("1:-:-")}) {
        ASSERT_EQ(cliente->Chamar("TdmServerCheques", "UpdateEstornaUltimaMovimentacao", {chave}).CorpoOuErro(),
                  "[true]");
        EXPECT_EQ(Estado(cheque), estado);
      }
      EXPECT_EQ(Extrato(), "");
    }
  }
}

TEST_F(ChequesTest, TheChequeListsAndReport) {
  const int tipo = TipoPagamento(1, 1);
  const int emitido = Cheque(1, 1, tipo);
  const int recebido = Cheque(2, 4, tipo);
  const int semConta = Cheque(3, 1, tipo, 0, false);
  // Gives later keys earlier entry dates: the first cheque gets today and the next key yesterday.
  // The lists then have distinct dates to work with.
  banco().Executar("UPDATE TCHEQUES SET DTLANCAMENTO = CURRENT_DATE - CHAVE + " + std::to_string(emitido));
  // Takes the issued cheque out of the pending ones, so the lists below can tell it from the other
  // two.
  ASSERT_EQ(Cheques("DepositarCheque", emitido, Dia(0)).status, 200);

  // Handed on as payment: pending or returned, of those kinds, no payment.
  EXPECT_EQ(banco().Coluna("TBD_Cheques.SQLCadastro", {{"TIPO", "2,3"}, {"NOVO", true}}, 0),
            std::to_string(recebido) + "|" + std::to_string(semConta));
  // TIPO is a list of numbers, so text that would close the parenthesis and widen the condition
  // must be rejected before it becomes part of the SQL.
  EXPECT_THROW(banco().Coluna("TBD_Cheques.SQLCadastro", {{"TIPO", "2) OR (1=1"}}, 0), std::exception);
  EXPECT_EQ(banco().Coluna("TBD_Cheques.SQLPesquisa", {{"EMITIDOS", false}}, 0),
            std::to_string(recebido) + "|" + std::to_string(semConta));
  EXPECT_EQ(banco().Coluna("TBD_Cheques.SQLPesquisa", {{"EMITIDOS", true}}, 0), std::to_string(emitido));
  // Pending ones, a cheque without deposit account among them; the
  // deposited one names its account's bank.
  EXPECT_EQ(banco().Coluna("TBD_Cheques.SQLRelatorio", {{"SOMENTE_PENDENTES", true}}, 0),
            std::to_string(recebido) + "|" + std::to_string(semConta));
  // The window of one day on either side of now must yield one row, the deposited cheque, whose
  // column 11 holds its bank's code and name.
  EXPECT_EQ(banco().Coluna("TBD_Cheques.SQLRelatorio",
                           {{"TIPO_DATA", 2},
                            {"DATA_INICIO", core::Value::Timestamp(ctx().Agora() - 1)},
                            {"DATA_FIM", core::Value::Timestamp(ctx().Agora() + 1)}},
                           11),
            "001 - Banco do Brasil");
  // The first ten characters are the date in regional format; a time that may follow is cut off.
  EXPECT_EQ(banco().Coluna("TBD_Cheques.SQLDataDepositoCheque", {{"CHAVE_CHEQUE", emitido}}, 0).substr(0, 10), Dia(0));
}

}  // namespace
}  // namespace kvt::finance::testes
