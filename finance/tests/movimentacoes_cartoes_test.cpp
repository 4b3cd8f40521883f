// Bank movements of a cheque and of a card instalment, the dates a posting
// accepts, deleting movements by key or by accounts, and the instalments
// of a card operation, over HTTP with the client library.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/db/transaction_scope.h"
#include "core/text/listas.h"
#include "core/types/regional.h"
#include "finance/banks/server_movimentacoes_bancarias.h"
#include "finance/tests/pagamento_teste.h"
#include "testing/hoje_negocio.h"

namespace kvt::finance::testes {
namespace {

// Posts bank movements and card instalments through the server's own methods, then checks what
// reached the tables with direct SQL. A test here typically creates an account, gives it a payment
// through CriarParcelas and hangs a cheque or card row on that payment's key, since the posting
// methods work from rows that already exist. Cartoes and Linha together build the dataset that
// LancarCartao sends: one names the columns, the other fills them by position, so the two must
// change together. Saldo is compared in cents and Movimentos as a row count, so a refused call
// shows as neither having moved.
class MovimentacoesCartoesTest : public PagamentoTeste {
 protected:
  // The date zero: the movement takes the document's own date.
  static constexpr const char* kSemData = "30/12/1899";
  kvt::teste::RespostaRest Movimentacoes(const char* metodo, const std::vector<std::string>& args) {
    return rest().Chamar("TdmServerMovimentacoesBancarias", metodo, args);
  }
  // Counts from the context's clock rather than a fixed date, so the limit tests around today and
  // tomorrow hold on whatever day they run.
  std::string Dia(int dias) { return core::Regional().FormatDate(ctx().Agora() + dias); }

  // The dataset JSON of card rows in the table's column order.
  static std::string Cartoes(const std::vector<nlohmann::ordered_json>& linhas) {
    // Rows carry no column names, only positions, so the order in which the fields are added here
    // is what gives each value of Linha its meaning. ordered_json keeps that insertion order;
    // plain nlohmann::json would sort the names and shift the values onto other columns.
    nlohmann::ordered_json campos = nlohmann::ordered_json::object();
    for (const char* nome : {"CHAVE", "NCONTABANCARIA", "NPARCELAS", "NPARCELA", "LDEBITO"}) campos[nome] = {0, 0};
    campos["NVALORPARCELA"] = {2, 0};
    campos["DTLANCAMENTO"] = {4, 0};
    campos["DTPREVISTADEBITO"] = {4, 0};
    campos["DTDEBITO"] = {4, 0};
    campos["NCHPAGAMENTO"] = {0, 0};
    campos["LEFETIVADO"] = {1, 1};
    campos["NTIPO"] = {0, 0};
    campos["NCHOPERADORA_CARTAO"] = {0, 0};
    campos["NTAXA_OPERADORA"] = {2, 0};
    campos["NTAXA_JUROS"] = {2, 0};
    for (const char* nome : {"NOPERACAOBANCARIA", "NOPERACAOBANCARIA_ESTORNO", "NCHEMPRESA"}) campos[nome] = {0, 0};
    return nlohmann::ordered_json::array({campos, linhas}).dump();
  }
  // Fills the 18 columns of Cartoes in order, for an instalment of 100.00 expected on 10/05/2026
  // with an operator rate of 3.0. A key of 0 asks for new rows, any other key names a row being
  // kept. The instalment number is fixed at 1, so a caller sending several rows must overwrite
  // position 3. The interest goes through std::stod, which throws on text that is no number.
  nlohmann::ordered_json Linha(int chave, int parcelas, int operadora, int tipo, const char* juros) {
    return {chave,
            c_.contaBancaria,
            parcelas,
            1,
            0,
            100.0,
            "01/05/2026",
            "10/05/2026",
            nullptr,
            0,
            "F",
            tipo,
            operadora,
            3.0,
            std::stod(juros),
            nullptr,
            nullptr,
            c_.empresa};
  }
  // With pre true the rows are only kept for a condition document; with false they become the
  // receipt's and their interest goes into the payment.
  kvt::teste::RespostaRest LancarCartao(int pagamento, const std::string& dados, bool pre) {
    return rest().Chamar("TdmServerCartoes", "UpdateLancarRecebimentoCartao",
                         {std::to_string(c_.empresa), std::to_string(pagamento), "0", pre ? "true" : "false"}, dados);
  }
};

TEST_F(MovimentacoesCartoesTest, AChequeAndACardInstalmentPostWhatTheyMoved) {
  const int conta = Conta(1, "250");
  const int chequeTipo = TipoPagamento(1, 1);
  ASSERT_EQ(CriarParcelas(1, conta, Pagamentos({{chequeTipo, "250", 0}})).status, 200);
  const std::string pagamento = std::to_string(banco().Inteiro("SELECT MAX(CHAVE) FROM TPAGAMENTOSRECEBIDOS"));
  // The cheque row is written straight to the table, already carrying its deposit account and
  // today's deposit date, because the posting below is given the date zero and has to take its
  // date from the document.
  const int cheque = banco().Inserir(
      "TCHEQUES",
      "TNUMEROCHEQUE, NTIPO, NCHPAGAMENTO, NVALORCHEQUE, NSTATUS, NCONTABANCARIADEPOSITADO, DTDEPOSITADO, "
      "NCHTIPOPAGAMENTO, NCHEMPRESA",
      "'1', 2, " + pagamento + ", 250, 2, " + std::to_string(c_.contaBancaria) + ", " + teste::HojeSql() + ", " +
          std::to_string(chequeTipo) + ", " + std::to_string(c_.empresa));
  // Settling by cheque moves nothing: the deposit does.
  ASSERT_EQ(Efetuar(1, conta, "", std::to_string(conta), "250", "250").status, 200);
  EXPECT_EQ(Movimentos(), 0);
  const kvt::teste::RespostaRest r = Movimentacoes("LancarMovimentacaoCheque", {"1", std::to_string(cheque), kSemData});
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(Saldo(), 25000);
  // One movement exists at this point, so the query needs no WHERE. The text ties it to the
  // cheque, the payment, the account kind 1 and the account named in the description.
  EXPECT_EQ(banco().Texto("SELECT NCHEQUE || ':' || NCHPAGAMENTO || ':' || NTIPOCONTAPAGAMENTO || ':' || TDESCRICAO "
                          "FROM TMOVIMENTACAOBANCARIA"),
            std::to_string(cheque) + ":" + pagamento + ":1:Conta(s) a receber " + std::to_string(conta));

  // A card receipt's instalment: its net value on its expected day.
  const int cartao = banco().Inserir(
      "TPAGAMENTOSCARTAO",
      "NCONTABANCARIA, NPARCELAS, NPARCELA, NVALORPARCELA, NCHPAGAMENTO, NTIPO, NTAXA_OPERADORA, DTPREVISTADEBITO, "
      "LEFETIVADO, NCHEMPRESA",
      std::to_string(c_.contaBancaria) + ", 1, 1, 100, " + pagamento + ", 1, 3, " + teste::HojeSql() + ", 'F', " +
          std::to_string(c_.empresa));
  const kvt::teste::RespostaRest deposito =
      Movimentacoes("LancarMovimentacaoCartao", {"1", std::to_string(cartao), kSemData});
  ASSERT_EQ(deposito.status, 200) << deposito.corpo;
  // The instalment of 100.00 loses the operator's 3 %, so 97.00 enters the bank: 25000 + 9700
  // cents.
  EXPECT_EQ(Saldo(), 25000 + 9700);
  EXPECT_EQ(banco().Texto("SELECT LEFETIVADO FROM TPAGAMENTOSCARTAO"), "T");
  // The date zero was sent, so the debit date comes from the instalment's expected day, which the
  // insert above set to today.
  EXPECT_EQ(banco().Texto("SELECT CAST(DTDEBITO AS DATE) FROM TPAGAMENTOSCARTAO"), Hoje());

  // Undoing the payment takes both movements.
  ASSERT_EQ(DesfazerPagamento(1, conta).status, 200);
  // The cheque and the card instalment both name the same payment, so undoing that one payment has
  // to remove the two movements.
  EXPECT_EQ(Movimentos(), 0);
}

TEST_F(MovimentacoesCartoesTest, AMovementDateUpToTomorrowAndDeletingMovements) {
  const int conta = Conta(2, "10");
  ASSERT_EQ(CriarParcelas(2, conta, Pagamentos({{c_.dinheiroPagar, "10", 0}})).status, 200);
  const std::string chave = std::to_string(conta);
  // The payable is settled directly in the table, so no payment step posts a movement first and
  // the counts below start from zero.
  banco().Executar("UPDATE TCONTASPAGAR SET NSTATUS = 2, DTQUITACAO = " + teste::HojeSql() + ", NCONTAPAGAMENTO = " + chave +
                   ", NTIPOCONTAPAGAMENTO = 2 WHERE CHAVE = " + chave);
  // Two days ahead is one day past the limit; the same call with Dia(1) goes through just below.
  const kvt::teste::RespostaRest depois = Movimentacoes("LancarMovimentacaoConta", {"2", chave, Dia(2)});
  EXPECT_EQ(depois.status, 500);
  EXPECT_EQ(depois.json.value("erro", ""), "A data de depósito não pode ser maior que a data atual.");
  EXPECT_EQ(Movimentos(), 0);
  ASSERT_EQ(Movimentacoes("LancarMovimentacaoConta", {"2", chave, Dia(1)}).status, 200);
  // A payable takes money out: 10.00 shows as -1000 cents.
  EXPECT_EQ(Saldo(), -1000);
  EXPECT_EQ(Movimentacoes("LancarMovimentacaoConta", {"2", "0", kSemData}).json.value("erro", ""),
            "Nenhum documento foi informado para a realização do lançamento na movimentação bancária.");

  // A movement key of 0 means the deletion goes by the account list and its kind. The cases share
  // the single movement posted above, so the one that really deletes it must stay last: placed
  // earlier, it would leave the others nothing to spare. An empty list, or a list of the other
  // ledger, answers false without an error, while a malformed list or an unknown kind is refused.
  struct Caso {
    std::string movimento, contas, tipo;
    int status;
    nlohmann::json resposta;
  } casos[] = {
      {"0", "", "1", 200, nlohmann::json::array({false})},
      {"0", chave, "1", 200, nlohmann::json::array({false})},  // the receivables' ledger has none
      {"0", chave + ";DELETE", "2", 500, {{"erro", "Valor inválido para o parâmetro CONTAS: " + chave + ";DELETE"}}},
      {"0", chave, "3", 500, {{"erro", "Tipo de conta inválida"}}},
      {"0", chave, "2", 200, nlohmann::json::array({true})},
  };
  for (const Caso& c : casos) {
    const kvt::teste::RespostaRest r = Movimentacoes("ExcluirMovimentacao", {c.movimento, c.contas, c.tipo});
    EXPECT_EQ(r.status, c.status) << c.contas << c.tipo;
    EXPECT_EQ(r.json, c.resposta) << c.contas << c.tipo;
  }
  EXPECT_EQ(Movimentos(), 0);
  ASSERT_EQ(Movimentacoes("LancarMovimentacaoConta", {"2", chave, kSemData}).status, 200);
  const std::string movimento = std::to_string(banco().Inteiro("SELECT MAX(CHAVE) FROM TMOVIMENTACAOBANCARIA"));
  // With a movement key given, the empty list and the kind 0 are not objected to. The second call
  // finds the row gone and answers an error, not false as the deletion by accounts does.
  EXPECT_EQ(Movimentacoes("ExcluirMovimentacao", {movimento, "", "0"}).json, nlohmann::json::array({true}));
  EXPECT_EQ(Movimentacoes("ExcluirMovimentacao", {movimento, "", "0"}).json.value("erro", ""),
            "Movimentação bancária " + movimento + " não encontrada.");
}

TEST_F(MovimentacoesCartoesTest, AMovementAgainstItsPaymentTypesDirectionIsAReversal) {
  // Both operations are created with the same arguments, so only their keys tell the normal one
  // from the reversal one in the results.
  const int normal = Operacao(2, "0"), estorno = Operacao(2, "0");
  const int recebimento =
      banco().Inserir("TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NOPERACAOBANCARIA, NOPERACAOBANCARIA_ESTORNO",
                      "'Recebimento', 1, 0, " + std::to_string(normal) + ", " + std::to_string(estorno));
  // The payment type is a receipt (NTIPO 1). A movement of kind 1 agrees with it and takes the
  // normal operation; kind 2 goes against it and takes the reversal operation with the flag "T",
  // unless the caller names an operation.
  struct Caso {
    int tipo;
    int operacaoDada;
    std::string esperado;  // LESTORNO:NOPERACAOBANCARIA
  } casos[] = {
      {1, 0, "F:" + std::to_string(normal)},
      {2, 0, "T:" + std::to_string(estorno)},
      {2, normal, "F:" + std::to_string(normal)},  // an operation given is never a reversal
  };
  for (const Caso& c : casos) {
    // The method is called directly instead of over HTTP, so the test holds the transaction itself
    // and commits before reading the row back.
    core::db::TransactionScope t(ctx().Conexao());
    const int chave = TdmServerMovimentacoesBancarias(ctx()).GravarMovimentacaoBancaria(
        ctx().Agora(), c.tipo == 2 ? -5 : 5, c.tipo, recebimento, "Teste", c_.contaBancaria, 0, 0, c.operacaoDada, 0);
    t.Commit();
    EXPECT_EQ(banco().Texto("SELECT LESTORNO || ':' || NOPERACAOBANCARIA FROM TMOVIMENTACAOBANCARIA WHERE CHAVE = " +
                            std::to_string(chave)),
              c.esperado)
        << c.tipo << " " << c.operacaoDada;
  }
}

TEST_F(MovimentacoesCartoesTest, ACardOperationsInstalmentsAreTheOperatorsDaysApart) {
  const int operadora = banco().Inserir("TOPERADORAS_CARTAO", "TDESCRICAO, LATIVO, NDIAPAGAMENTO", "'Cartão', 1, 30");
  const int conta = Conta(1, "300");
  const int cartaoTipo = TipoPagamento(1, 2);
  ASSERT_EQ(CriarParcelas(1, conta, Pagamentos({{cartaoTipo, "300", 0}})).status, 200);
  const int pagamento = static_cast<int>(banco().Inteiro("SELECT MAX(CHAVE) FROM TPAGAMENTOSRECEBIDOS"));

  // Kept on a condition document first: kind 3, the payment untouched.
  const kvt::teste::RespostaRest pre = LancarCartao(pagamento, Cartoes({Linha(0, 3, operadora, 1, "0")}), true);
  ASSERT_EQ(pre.status, 200) << pre.corpo;
  const char* parcelas =
      "SELECT LIST(NPARCELA || ':' || CAST(DTPREVISTADEBITO AS DATE) || ':' || NTIPO || ':' || LEFETIVADO, ',') FROM "
      "(SELECT * FROM TPAGAMENTOSCARTAO ORDER BY NPARCELA)";
  // One row of key 0 announcing 3 instalments was expanded into three, 30 days apart as the
  // operator's NDIAPAGAMENTO says: 10 May, 9 June, 9 July. Days are counted, not months, so the
  // day of the month drifts. The row was sent with kind 1 and stored with 3, so the pre flag
  // decides the kind.
  EXPECT_EQ(banco().Texto(parcelas), "1:2026-05-10:3:F,2:2026-06-09:3:F,3:2026-07-09:3:F");

  // Confirmed as they stand: the same rows become the receipt's.
  std::vector<nlohmann::ordered_json> mantidas;
  for (const std::string& chave : core::SepararTexto(banco().Texto("SELECT LIST(CHAVE) FROM (SELECT CHAVE FROM "
                                                                   "TPAGAMENTOSCARTAO ORDER BY NPARCELA)"),
                                                     ",")) {
    // These rows carry their stored keys, so they are updated as they are and not expanded again,
    // though each still announces 3 instalments.
    nlohmann::ordered_json linha = Linha(std::stoi(chave), 3, operadora, 3, "0");
    // Position 3 is NPARCELA. The keys were listed in instalment order, so the count of rows
    // gathered so far plus one is the number each row already has.
    linha[3] = static_cast<int>(mantidas.size()) + 1;
    // Position 7 is DTPREVISTADEBITO. Without the stored date, all three rows would go back to
    // Linha's 10/05/2026.
    linha[7] = banco().Texto("SELECT CAST(DTPREVISTADEBITO AS DATE) FROM TPAGAMENTOSCARTAO WHERE CHAVE = " + chave);
    mantidas.push_back(linha);
  }
  const kvt::teste::RespostaRest confirmado = LancarCartao(pagamento, Cartoes(mantidas), false);
  ASSERT_EQ(confirmado.status, 200) << confirmado.corpo;
  EXPECT_EQ(banco().Texto(parcelas), "1:2026-05-10:1:F,2:2026-06-09:1:F,3:2026-07-09:1:F");
  // Checks two things in one number: the last digit is the count of distinct payments, which three
  // rows keep below ten, and the digits before it are the payment's key.
  EXPECT_EQ(banco().Inteiro("SELECT MIN(NCHPAGAMENTO) * 10 + COUNT(DISTINCT NCHPAGAMENTO) FROM TPAGAMENTOSCARTAO"),
            pagamento * 10 + 1);

  // A receipt with 5 % interest: the payment grows by the interest in it.
  banco().Executar("DELETE FROM TPAGAMENTOSCARTAO");
  ASSERT_EQ(LancarCartao(pagamento, Cartoes({Linha(0, 3, operadora, 1, "5")}), false).status, 200);
  EXPECT_EQ(banco().Texto(parcelas), "1:2026-05-10:1:F,2:2026-06-09:1:F,3:2026-07-09:1:F");
  // Three instalments of 100 make 300, and the interest is the part contained in them: 300 - 300 /
  // 1.05 = 14.29, so the payment goes from 300.00 to 314.29.
  EXPECT_EQ(banco().Inteiro("SELECT CAST(ROUND(NVALOR * 100, 0) AS BIGINT) FROM TPAGAMENTOSRECEBIDOS"), 30000 + 1429);

  // Kept rows announcing more instalments than they are: refused whole.
  banco().Executar("DELETE FROM TPAGAMENTOSCARTAO");
  const std::string antes = banco().Texto("SELECT NVALOR FROM TPAGAMENTOSRECEBIDOS");
  // The key is not 0, so the row counts as kept and is not expanded; it announces 2 instalments
  // and the second never comes. The checks below want no trace of the first one either, nor any
  // change to the payment's value.
  const kvt::teste::RespostaRest curta = LancarCartao(pagamento, Cartoes({Linha(999999, 2, operadora, 1, "0")}), false);
  EXPECT_EQ(curta.status, 500);
  EXPECT_EQ(curta.json.value("erro", ""), "Ocorreu um erro ao gravar a parcela 2.");
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TPAGAMENTOSCARTAO"), 0);
  EXPECT_EQ(banco().Texto("SELECT NVALOR FROM TPAGAMENTOSRECEBIDOS"), antes);
}

// A card instalment is deposited once, whoever posts it and however often;
// once its deposit is undone it may be deposited again. Its net value is
// whole cents.
TEST_F(MovimentacoesCartoesTest, ACardInstalmentIsDepositedOnce) {
  const int conta = Conta(1, "100");
  ASSERT_EQ(CriarParcelas(1, conta, Pagamentos({{TipoPagamento(1, 2), "100", 0}})).status, 200);
  const std::string pagamento = std::to_string(banco().Inteiro("SELECT MAX(CHAVE) FROM TPAGAMENTOSRECEBIDOS"));
  const std::string cartao = std::to_string(banco().Inserir(
      "TPAGAMENTOSCARTAO",
      "NCONTABANCARIA, NPARCELAS, NPARCELA, NVALORPARCELA, NCHPAGAMENTO, NTIPO, NTAXA_OPERADORA, DTPREVISTADEBITO, "
      "LEFETIVADO, NCHEMPRESA",
      std::to_string(c_.contaBancaria) + ", 1, 1, 100, " + pagamento + ", 1, 3.333, " + teste::HojeSql() + ", 'F', " +
          std::to_string(c_.empresa)));
  ASSERT_EQ(Movimentacoes("LancarMovimentacaoCartao", {"1", cartao, kSemData}).status, 200);
  // 100 less 3.333 % is 96.667, stored as 96.67. The cast to four decimals is what would show a
  // leftover fraction of a cent, as 96.6670.
  EXPECT_EQ(banco().Texto("SELECT CAST(NVALORMOVIMENTACAO AS NUMERIC(18, 4)) || '' FROM TMOVIMENTACAOBANCARIA"), "96.6700");
  const kvt::teste::RespostaRest denovo = Movimentacoes("LancarMovimentacaoCartao", {"1", cartao, kSemData});
  EXPECT_EQ(denovo.status, 500);
  EXPECT_EQ(denovo.Erro(), "A parcela de cartão " + cartao + " já foi depositada.");
  // The batch deposit answers true even when it has nothing to post, so the balance and the
  // movement count below are the real proof that the instalment was skipped.
  EXPECT_EQ(rest().Chamar("TdmServerCartoes", "DepositarParcelasReceber", {}).json, nlohmann::json::array({true}));
  EXPECT_EQ(Saldo(), 9667);
  EXPECT_EQ(Movimentos(), 1);

  ASSERT_EQ(Movimentacoes("EstornarMovimentacaoCartao", {"1", cartao, Hoje()}).status, 200);
  EXPECT_EQ(Saldo(), 0);
  // The instalment is due today and its deposit was just undone, so the batch has to pick it up
  // again without being told its key.
  const kvt::teste::RespostaRest outraVez = rest().Chamar("TdmServerCartoes", "DepositarParcelasReceber", {});
  EXPECT_EQ(outraVez.json, nlohmann::json::array({true})) << outraVez.corpo;
  EXPECT_EQ(Saldo(), 9667);
  // However the reversal brought the balance back to zero, exactly one movement may name the
  // instalment after the second deposit.
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TMOVIMENTACAOBANCARIA WHERE NCHPARCELA_CARTAO = " + cartao), 1);
}

// An instalment whose row says it was deposited, in any spelling of a true
// flag, is not deposited again, by the master or an ordinary user.
TEST_F(MovimentacoesCartoesTest, AnInstalmentFlaggedDepositedInAnySpellingIsNotDepositedAgain) {
  CriarUsuarioComum("tesouraria");
  kvt::teste::ClienteRest comum(Porta(), "tesouraria", kSenhaUsuarioComum);
  const int conta = Conta(1, "100");
  ASSERT_EQ(CriarParcelas(1, conta, Pagamentos({{TipoPagamento(1, 2), "100", 0}})).status, 200);
  const std::string pagamento = std::to_string(banco().Inteiro("SELECT MAX(CHAVE) FROM TPAGAMENTOSRECEBIDOS"));
  // Two clients times five spellings give ten fresh rows, inserted by SQL so that the flag reaches
  // the table exactly as spelled. None may post, so the movement count stays at zero throughout
  // the loop.
  for (kvt::teste::ClienteRest* cliente : {&rest(), &comum}) {
    for (const char* efetivado : {"T", "t", "S", "s", "1"}) {
      SCOPED_TRACE(efetivado);
      const std::string cartao = std::to_string(banco().Inserir(
          "TPAGAMENTOSCARTAO",
          "NCONTABANCARIA, NPARCELAS, NPARCELA, NVALORPARCELA, NCHPAGAMENTO, NTIPO, NTAXA_OPERADORA, DTPREVISTADEBITO, "
          "LEFETIVADO, NCHEMPRESA",
          std::to_string(c_.contaBancaria) + ", 1, 1, 100, " + pagamento + ", 1, 0, " + teste::HojeSql() + ", '" +
              efetivado + "', " + std::to_string(c_.empresa)));
      const kvt::teste::RespostaRest r =
          cliente->Chamar("TdmServerMovimentacoesBancarias", "LancarMovimentacaoCartao", {"1", cartao, kSemData});
      EXPECT_EQ(r.status, 500) << r.corpo;
      EXPECT_EQ(r.Erro(), "A parcela de cartão " + cartao + " já foi depositada.");
      EXPECT_EQ(Movimentos(), 0);
    }
  }
}

// Sending the same card rows again replaces the interest they add to the
// payment instead of adding it once more; a deposited row is not
// rewritten.
TEST_F(MovimentacoesCartoesTest, ResendingTheSameCardRowsAddsTheInterestOnce) {
  const int operadora = banco().Inserir("TOPERADORAS_CARTAO", "TDESCRICAO, LATIVO, NDIAPAGAMENTO", "'Cartão', 1, 30");
  const int conta = Conta(1, "100");
  ASSERT_EQ(CriarParcelas(1, conta, Pagamentos({{TipoPagamento(1, 2), "100", 0}})).status, 200);
  const int pagamento = static_cast<int>(banco().Inteiro("SELECT MAX(CHAVE) FROM TPAGAMENTOSRECEBIDOS"));
  // Four decimals as text, so a fraction of a cent left in the payment by the interest would fail
  // the comparison.
  const char* valor = "SELECT CAST(NVALOR AS NUMERIC(18, 4)) || '' FROM TPAGAMENTOSRECEBIDOS";
  ASSERT_EQ(LancarCartao(pagamento, Cartoes({Linha(0, 1, operadora, 1, "2")}), false).status, 200);
  const std::string chave = banco().Texto("SELECT CHAVE FROM TPAGAMENTOSCARTAO");
  // 100 of instalments at 2 %: 100 - 100 / 1.02 = 1.96 of interest.
  EXPECT_EQ(banco().Texto(valor), "101.9600");
  // The stored key makes these resends of the same row. Were the interest added each time, the
  // first resend would already give 101.96 + 1.96 = 103.92; were the row treated as new, the count
  // would be 2.
  for (int vez = 0; vez < 2; ++vez) {
    const kvt::teste::RespostaRest r =
        LancarCartao(pagamento, Cartoes({Linha(std::stoi(chave), 1, operadora, 1, "2")}), false);
    ASSERT_EQ(r.status, 200) << r.corpo;
    EXPECT_EQ(banco().Texto(valor), "101.9600");
    EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TPAGAMENTOSCARTAO"), 1);
  }
  ASSERT_EQ(Movimentacoes("LancarMovimentacaoCartao", {"1", chave, kSemData}).status, 200);
  const kvt::teste::RespostaRest depositada =
      LancarCartao(pagamento, Cartoes({Linha(std::stoi(chave), 1, operadora, 1, "2")}), false);
  EXPECT_EQ(depositada.Erro(), "A parcela de cartão " + chave + " já foi depositada e não pode ser alterada.");
  // The refused resend carried "F" in LEFETIVADO, so this also proves that it did not reopen the
  // deposited instalment.
  EXPECT_EQ(banco().Texto("SELECT LEFETIVADO FROM TPAGAMENTOSCARTAO"), "T");
  EXPECT_EQ(banco().Texto(valor), "101.9600");
}

}  // namespace
}  // namespace kvt::finance::testes
