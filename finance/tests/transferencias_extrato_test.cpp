// Transfers between the company's bank accounts and their reversal, the
// statement's running balance, the period totals, the invoice due date of
// a credit-card account and the loose cheque movement, over HTTP with the
// client library.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/types/regional.h"
#include "finance/tests/pagamento_teste.h"
#include "testing/hoje_negocio.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/corrida_rest.h"

namespace kvt::finance::testes {
namespace {

// Exercises the bank movement module over REST: transfers, their reversal and deletion,
// statements, forecasts, invoice dates and cheque postings. Writes go through Movimentacoes or
// Transferir and reads through Dados, which calls the generic data API, while plain SQL on
// TMOVIMENTACAOBANCARIA gives an independent second view. LedgerConsistente ties the two together
// after a transfer or an undo. Amounts are compared as whole cents. SetUp has to write the
// company's transfer configuration first, since a transfer is refused without it.
class TransferenciasExtratoTest : public PagamentoTeste {
 protected:
  void SetUp() override {
    PagamentoTeste::SetUp();
    poupanca_ = banco().Inserir("TCONTABANCARIA", "TDESCRICAO, LATIVA", "'Savings', 'T'");
    // Operations of NTIPO 2 take money out and those of NTIPO 1 bring it in, the same codes the
    // movements carry.
    debito_ = banco().Inserir("TOPERACAOBANCARIA", "TDESCRICAO, NTIPO", "'Transf. débito', 2");
    credito_ = banco().Inserir("TOPERACAOBANCARIA", "TDESCRICAO, NTIPO", "'Transf. crédito', 1");
    taxa_ = banco().Inserir("TOPERACAOBANCARIA", "TDESCRICAO, NTIPO", "'Tarifa', 2");
    // The transfer reads its three operations from the configuration row of the company it is
    // given, so a company without such a row cannot transfer.
    banco().Executar(
        "INSERT INTO TCONFIGFINANCEIRO (NCHEMPRESA, NCHOP_BANCARIA_TRANSF_DEBITO, NCHOP_BANCARIA_TRANSF_CREDITO, "
        "NCHOP_BANCARIA_TRANSF_TAXA) VALUES (" +
        std::to_string(c_.empresa) + ", " + std::to_string(debito_) + ", " + std::to_string(credito_) + ", " +
        std::to_string(taxa_) + ")");
  }

  kvt::teste::RespostaRest Movimentacoes(const char* metodo, const std::vector<std::string>& args) {
    return rest().Chamar("TdmServerMovimentacoesBancarias", metodo, args);
  }
  // Value and fee are passed as text so that tests can send malformed or negative ones. A company
  // of 0 stands for the fixture's own, and the date is today's.
  kvt::teste::RespostaRest Transferir(int origem, int destino, const std::string& valor, const std::string& taxa,
                                      int empresa = 0) {
    return Movimentacoes("UpdateTransferenciaBancaria",
                         {std::to_string(empresa ? empresa : c_.empresa), std::to_string(origem),
                          std::to_string(destino), valor, Hoje(), taxa});
  }
  // Counts days from the date of the context's clock, negative for the past, and writes it in the
  // regional format that the calls expect.
  std::string DataRegional(int deslocamento = 0) {
    return core::Regional().FormatDate(ctx().Agora().DatePart() + deslocamento);
  }

  // The rows of a named SQL read through the generic data API.
  nlohmann::json Dados(const std::string& classeMetodo, const nlohmann::json& parametros) {
    // The parameters travel as the text of a JSON array holding one object. In the answer, element
    // 1 is the list of rows and each row is an array of columns, which is why callers read
    // at(1).at(row).at(column).
    const kvt::teste::RespostaRest r =
        rest().Chamar("TServerMethods", "GetDados",
                      {classeMetodo, nlohmann::json::array({parametros}).dump(), "False", "0", "False"});
    EXPECT_EQ(r.status, 200) << r.corpo;
    return r.json;
  }
  // A parameter value is a triple of the value as text, a type code and 0. Text takes code 1 here,
  // and Inteiro below takes 0.
  static nlohmann::json Texto(const std::string& v) { return nlohmann::json::array({v, 1, 0}); }
  // This name hides the three-argument Inteiro that other tests built on PagamentoTeste use to
  // read a column of an account.
  static nlohmann::json Inteiro(int v) { return nlohmann::json::array({std::to_string(v), 0, 0}); }
  // A value of a dataset row in cents, whether it travelled as a number or as text.
  static long long EmCentavos(const nlohmann::json& v) {
    // A NULL amount counts as zero, so a missing sum compares equal to 0.
    if (v.is_null()) return 0;
    std::string t = v.is_string() ? v.get<std::string>() : v.dump();
    // std::stod is given a decimal point, while the server may send a comma.
    for (char& c : t) {
      if (c == ',') c = '.';
    }
    // Rounded, not cut: 1.15 * 100 is slightly below 115 in a double, and a plain cast would give
    // 114.
    return std::llround(std::stod(t) * 100);
  }

  // Every account's balance is the sum of its movements, and no fee row
  // is left without the movement that charged it.
  void LedgerConsistente(long long principal, long long poupanca) {
    // The expected balances are in cents. Each account is summed by direct SQL, and then the
    // server's own combined balance must equal the two together, so an error in either path shows.
    EXPECT_EQ(SaldoDe(c_.contaBancaria), principal);
    EXPECT_EQ(SaldoDe(poupanca_), poupanca);
    const nlohmann::json saldo =
        Dados("TBD_MovimentacoesBancarias.SQLSaldoContaBancaria",
              {{"CONTAS_BANCARIAS", Texto(std::to_string(c_.contaBancaria) + "," + std::to_string(poupanca_))}});
    EXPECT_EQ(EmCentavos(saldo.at(1).at(0).at(0)), principal + poupanca);
    // A fee row points to the movement that charged it; a row whose target is gone means an undo
    // left the fee behind.
    EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TMOVIMENTACAOBANCARIA T WHERE T.NCHMOVIMENTACAO_TAXA IS NOT NULL "
                              "AND NOT EXISTS (SELECT 1 FROM TMOVIMENTACAOBANCARIA M WHERE M.CHAVE = "
                              "T.NCHMOVIMENTACAO_TAXA)"),
              0);
  }
  // Multiplies by 100 before the cast to stay in whole cents; COALESCE gives 0 for an account
  // without movements.
  long long SaldoDe(int conta) {
    return banco().Inteiro(
        "SELECT CAST(COALESCE(SUM(NVALORMOVIMENTACAO), 0) * 100 AS BIGINT) FROM "
        "TMOVIMENTACAOBANCARIA WHERE NCONTABANCARIA = " +
        std::to_string(conta));
  }

  int poupanca_ = 0, debito_ = 0, credito_ = 0, taxa_ = 0;
};

TEST_F(TransferenciasExtratoTest, ATransferWithItsFeeIsReversedWholeFromEitherSide) {
  const std::string principal = std::to_string(c_.contaBancaria), poupanca = std::to_string(poupanca_);
  // Each round ends with an empty table, which the second needs: its queries for the debit and the
  // credit expect a single row.
  for (const bool pelaOrigem : {false, true}) {
    SCOPED_TRACE(pelaOrigem ? "reversed through the debit" : "reversed through the credit");
    const kvt::teste::RespostaRest r = Transferir(c_.contaBancaria, poupanca_, "500", "8");
    ASSERT_EQ(r.status, 200) << r.corpo;
    EXPECT_EQ(r.json, nlohmann::json::array({true}));
    // The fee is also of NTIPO 2, so the debit is the row of that type without a fee link.
    const int debito = static_cast<int>(
        banco().Inteiro("SELECT CHAVE FROM TMOVIMENTACAOBANCARIA WHERE NTIPO = 2 AND NCHMOVIMENTACAO_TAXA IS NULL"));
    const int credito = static_cast<int>(banco().Inteiro("SELECT CHAVE FROM TMOVIMENTACAOBANCARIA WHERE NTIPO = 1"));
    const std::string d = std::to_string(debito);
    // One item per row: account, value, description, operation, origin of the transfer, movement
    // charged and reversed flag. In key order these are debit, credit and fee. The credit points
    // to the debit as its origin, the fee points to the debit as the movement it was charged on,
    // and the debit has no link.
    EXPECT_EQ(banco().Texto("SELECT LIST(NCONTABANCARIA || ':' || CAST(NVALORMOVIMENTACAO AS NUMERIC(12, 2)) || ':' || "
                            "TDESCRICAO || ':' || NOPERACAOBANCARIA || ':' || COALESCE(NCHMOVIMENTACAO_TRANSF_ORIGEM, "
                            "'-') || ':' || COALESCE(NCHMOVIMENTACAO_TAXA, '-') || ':' || LESTORNO, '|') FROM "
                            "(SELECT * FROM TMOVIMENTACAOBANCARIA ORDER BY CHAVE)"),
              principal + ":-500.00:Transferência para Savings (" + poupanca + "):" + std::to_string(debito_) +
                  ":-:-:F|" + poupanca + ":500.00:Transferência de Main (" + principal +
                  "):" + std::to_string(credito_) + ":" + d + ":-:F|" + principal +
                  ":-8.00:Taxa da operação (Transf. débito):" + std::to_string(taxa_) + ":-:" + d + ":F");
    // The main account pays 500 and the fee of 8, so -508,00; savings receives the full 500.
    LedgerConsistente(-50800, 50000);

    const int fee = static_cast<int>(
        banco().Inteiro("SELECT CHAVE FROM TMOVIMENTACAOBANCARIA WHERE NCHMOVIMENTACAO_TAXA IS NOT NULL"));
    // The expected answer is true for the two sides and false for the fee, although the fee was
    // created by the same transfer.
    struct {
      int chave;
      bool lado;
    } lados[] = {{debito, true}, {credito, true}, {fee, false}};
    for (const auto& l : lados) {
      EXPECT_EQ(Movimentacoes("GetMovimentacaoETransferencia", {std::to_string(l.chave)}).json,
                nlohmann::json::array({l.lado}))
          << l.chave;
    }
    // The fee alone is no transfer: nothing goes.
    EXPECT_EQ(Movimentacoes("UpdateEstornarTransferencia", {std::to_string(fee)}).json, nlohmann::json::array({false}));
    LedgerConsistente(-50800, 50000);

    const kvt::teste::RespostaRest estorno =
        Movimentacoes("UpdateEstornarTransferencia", {std::to_string(pelaOrigem ? debito : credito)});
    ASSERT_EQ(estorno.status, 200) << estorno.corpo;
    EXPECT_EQ(estorno.json, nlohmann::json::array({true}));
    // Undoing removes the rows, the fee included, instead of marking them as reversed.
    EXPECT_EQ(Movimentos(), 0);
    LedgerConsistente(0, 0);
  }
}

TEST_F(TransferenciasExtratoTest, ARefusedTransferLeavesNothing) {
  // A company without a TCONFIGFINANCEIRO row, so its first operation, the debit, is already
  // missing.
  const int outraEmpresa = banco().Inserir("TEMPRESAS", "TDESCRICAO", "'Sem configuração'");
  // A company of 0 in a case means the fixture's own. The value "0,004" is above zero as typed but
  // is 0,00 in cents, so it is refused like zero.
  struct Caso {
    int origem, destino;
    std::string valor, taxa;
    int empresa;
    std::string erro;
  } casos[] = {
      {c_.contaBancaria, poupanca_, "500", "0", outraEmpresa,
       "A operação bancária de transferência (débito) não foi informada nas configurações do sistema."},
      {0, poupanca_, "500", "0", 0, "A conta bancária de origem não foi informada."},
      {c_.contaBancaria, 0, "500", "0", 0, "A conta bancária de destino não foi informada."},
      {poupanca_, poupanca_, "500", "0", 0,
       "A conta bancária de destino não pode ser igual a conta bancária de origem."},
      {c_.contaBancaria, poupanca_, "0", "0", 0, "O valor da transferência deve ser maior que 0."},
      {c_.contaBancaria, poupanca_, "-10", "0", 0, "O valor da transferência deve ser maior que 0."},
      {c_.contaBancaria, poupanca_, "0,004", "0", 0, "O valor da transferência deve ser maior que 0."},
      {c_.contaBancaria, 999999, "500", "0", 0, "Conta bancária 999999 não encontrada."},
      {c_.contaBancaria, poupanca_, "500", "-1", 0, "O valor da taxa da transferência não pode ser negativo."},
  };
  for (const Caso& c : casos) {
    const kvt::teste::RespostaRest r = Transferir(c.origem, c.destino, c.valor, c.taxa, c.empresa);
    EXPECT_EQ(r.status, 500) << c.erro;
    // A refusal answers an object with the text under "erro"; the default keeps a reply without it
    // from throwing.
    EXPECT_EQ(r.json.value("erro", ""), c.erro);
  }
  // A text for a number is refused by the call itself.
  EXPECT_EQ(Transferir(c_.contaBancaria, poupanca_, "quinhentos", "0").status, 500);
  // Both sides written, then the fee check fails: neither side stays.
  banco().Executar("UPDATE TCONFIGFINANCEIRO SET NCHOP_BANCARIA_TRANSF_TAXA = NULL");
  // The fee of 8 is what makes the missing operation matter: the call fails late, and the two
  // sides already written have to be rolled back.
  const kvt::teste::RespostaRest semTaxa = Transferir(c_.contaBancaria, poupanca_, "500", "8");
  EXPECT_EQ(semTaxa.json.value("erro", ""),
            "A operação bancária para taxas de transferências não foi informada nas configurações de sistema.");
  // Covers the refused cases above as well, since none of them may have left a row.
  EXPECT_EQ(Movimentos(), 0);
  // Cents only: what the bank moves.
  ASSERT_EQ(Transferir(c_.contaBancaria, poupanca_, "10,005", "0").status, 200);
  // 10,005 is rounded to 10,01 on both sides. The fee operation is still unset here, which does no
  // harm because the fee is 0.
  LedgerConsistente(-1001, 1001);
}

// The running balance of a statement over two accounts is their combined
// balance, counting the movements before the period and of other
// operations; an inactive account's rows are neither listed nor counted.
TEST_F(TransferenciasExtratoTest, TheStatementRunsTheCombinedBalanceOfItsAccounts) {
  const int inativa = banco().Inserir("TCONTABANCARIA", "TDESCRICAO, LATIVA", "'Old', 'F'");
  // The day is an offset from today, the type follows from the sign of the text (a leading minus
  // gives 2, anything else 1), and operation 0 is stored as NULL.
  const auto movimento = [&](int conta, const char* valor, int dias, int operacao) {
    banco().Inserir("TMOVIMENTACAOBANCARIA",
                    "DDATALANCAMENTO, DDATAMOVIMENTACAO, NVALORMOVIMENTACAO, NTIPO, NCONTABANCARIA, NOPERACAOBANCARIA, "
                    "TDESCRICAO",
                    teste::AgoraSql() + ", " + teste::HojeSql(dias) + ", " + valor + ", " +
                        (valor[0] == '-' ? "2" : "1") + ", " + std::to_string(conta) + ", " +
                        (operacao ? std::to_string(operacao) : std::string("NULL")) + ", 'M'");
  };
  movimento(c_.contaBancaria, "100", -10, 0);  // before the period
  movimento(poupanca_, "50", -1, credito_);
  movimento(c_.contaBancaria, "-30", 0, debito_);
  movimento(inativa, "1000", 0, credito_);
  movimento(poupanca_, "20", 0, credito_);
  const std::string contas = std::to_string(c_.contaBancaria) + "," + std::to_string(poupanca_);
  // The inactive account is named in the list on purpose, so leaving its rows out is up to the
  // query and not to the caller. An operation of 0 asks for all of them.
  const auto extrato = [&](int operacao) {
    return Dados("TBD_MovimentacoesBancarias.SQLExibirMovimentacoes",
                 {{"CONTAS_BANCARIAS", Texto(contas + "," + std::to_string(inativa))},
                  {"DATA_INICIAL", Texto(DataRegional(-2))},
                  {"DATA_FINAL", Texto(DataRegional())},
                  {"OPERACAO_BANCARIA", Inteiro(operacao)}});
  };
  // SALDOANTERIOR, VALORMOVIMENTACAO, SALDOATUAL of each row.
  const auto saldos = [&](const nlohmann::json& dados) {
    std::vector<std::vector<long long>> linhas;
    for (const nlohmann::json& l : dados.at(1)) {
      linhas.push_back({EmCentavos(l.at(4)), EmCentavos(l.at(5)), EmCentavos(l.at(6))});
    }
    return linhas;
  };
  // The 100 from before the period opens the statement at 10000 cents; then +5000, -3000 and +2000
  // run it to 14000. Filtered by the credit operation, the second row still opens at 12000 because
  // the hidden -30 is counted.
  EXPECT_EQ(saldos(extrato(0)),
            (std::vector<std::vector<long long>>{{10000, 5000, 15000}, {15000, -3000, 12000}, {12000, 2000, 14000}}));
  // One operation shows its rows with the balance of everything before them.
  EXPECT_EQ(saldos(extrato(credito_)),
            (std::vector<std::vector<long long>>{{10000, 5000, 15000}, {12000, 2000, 14000}}));

  // The totals cover the period alone: credits 50 + 20 = 70, debits 30 given as a positive amount,
  // and a difference of 40. The earlier 100 and the inactive account's 1000 are not in them.
  const nlohmann::json totais = Dados("TBD_MovimentacoesBancarias.SQLMovimentacoes",
                                      {{"CONTAS_BANCARIAS", Texto(contas + "," + std::to_string(inativa))},
                                       {"DATA_INICIAL", Texto(DataRegional(-2))},
                                       {"DATA_FINAL", Texto(DataRegional())},
                                       {"OPERACAO_BANCARIA", Inteiro(0)}});
  const nlohmann::json& t = totais.at(1).at(0);
  EXPECT_EQ(EmCentavos(t.at(0)), 7000);  // TOTALCREDITO
  EXPECT_EQ(EmCentavos(t.at(1)), 3000);  // TOTALDEBITO
  EXPECT_EQ(EmCentavos(t.at(5)), 4000);  // SALDOTOTAL

  struct Ruim {
    const char* nome;
    nlohmann::json valor;
  } ruins[] = {{"CONTAS_BANCARIAS", Texto("1) OR (1=1")}, {"DATA_INICIAL", Texto("ontem")}};
  for (const Ruim& r : ruins) {
    // Starts from valid parameters and replaces one at a time, so the refusal can be blamed on
    // that one.
    nlohmann::json p = {{"CONTAS_BANCARIAS", Texto(contas)},
                        {"DATA_INICIAL", Texto(DataRegional(-2))},
                        {"DATA_FINAL", Texto(DataRegional())}};
    p[r.nome] = r.valor;
    const kvt::teste::RespostaRest resposta = rest().Chamar("TServerMethods", "GetDados",
                                                            {"TBD_MovimentacoesBancarias.SQLExibirMovimentacoes",
                                                             nlohmann::json::array({p}).dump(), "False", "0", "False"});
    EXPECT_EQ(resposta.status, 500) << r.nome;
    // The message must name the parameter, which shows that its check refused the call and not
    // some later failure.
    EXPECT_NE(resposta.json.value("erro", "").find(r.nome), std::string::npos) << resposta.corpo;
  }
}

// The forecast lists what is still to come: an open received cheque as a
// credit, an issued one as a debit, a credit-card instalment not yet
// deposited; the other lists answer their rows for the account and bank.
TEST_F(TransferenciasExtratoTest, TheForecastAndTheOtherListsOfAccountsAndCards) {
  const std::string principal = std::to_string(c_.contaBancaria);
  // Each text fills two columns, the type and the value: a received cheque of 300 and an issued
  // one of 120.
  for (const char* tipoValor : {"2, 300", "1, 120"}) {
    banco().Inserir("TCHEQUES", "TNUMEROCHEQUE, NTIPO, NVALORCHEQUE, NSTATUS, NCONTABANCARIADEPOSITADO, DTDEPOSITO",
                    std::string("'123', ") + tipoValor + ", 1, " + principal + ", " + teste::HojeSql());
  }
  // LEFETIVADO 'F' marks the instalment as still to be deposited, which makes it part of the
  // forecast and of the SQLParcelasDepositar list.
  banco().Inserir("TPAGAMENTOSCARTAO", "NCONTABANCARIA, NVALORPARCELA, NTIPO, LDEBITO, LEFETIVADO, DTPREVISTADEBITO",
                  principal + ", 50, 1, 0, 'F', " + teste::HojeSql());
  const nlohmann::json previsto =
      Dados("TBD_MovimentacoesBancarias.SQLMovimentacoesPrevista", {{"CONTAS_BANCARIAS", Texto(principal)},
                                                                    {"DATA_INICIAL", Texto(DataRegional())},
                                                                    {"DATA_FINAL", Texto(DataRegional())}});
  std::vector<std::string> linhas;
  for (const nlohmann::json& l : previsto.at(1)) {
    // Joins the description in column 3 with the signed value in column 5, so a wrong sign shows
    // as well as a wrong amount.
    linhas.push_back(l.at(3).get<std::string>() + " " + std::to_string(EmCentavos(l.at(5))));
  }
  // Sorted so that the comparison does not depend on the order the forecast returns.
  std::sort(linhas.begin(), linhas.end());
  EXPECT_EQ(linhas, (std::vector<std::string>{"Cartão de crédito 5000", "Cheque emitido Nº 123 -12000",
                                              "Cheque recebido Nº 123 30000"}));

  // Only the main account's side counts towards its bank: savings was created without a bank, so
  // the result is 75 and not 75 - 75 = 0. The open cheques and the instalment are not movements
  // yet and add nothing.
  ASSERT_EQ(Transferir(poupanca_, c_.contaBancaria, "75", "0").status, 200);
  const int bancoPrincipal =
      static_cast<int>(banco().Inteiro("SELECT NBANCO FROM TCONTABANCARIA WHERE CHAVE = " + principal));
  EXPECT_EQ(EmCentavos(Dados("TBD_MovimentacoesBancarias.SQLSaldoBanco", {{"CHAVE_BANCO", Inteiro(bancoPrincipal)}})
                           .at(1)
                           .at(0)
                           .at(0)),
            7500);
  // Just the number of rows is expected. The lists with 0 have no data in this test; for them the
  // check is that the SQL runs and answers.
  struct Lista {
    const char* classeMetodo;
    nlohmann::json parametros;
    std::size_t linhas;
  } listas[] = {
      {"TBD_LancamentosCartao.SQLPagamentosCartao",
       {{"TIPO", Inteiro(1)},
        {"FILTRO_DATA_VENCIMENTO", nlohmann::json::array({"1", 5, 0})},
        {"DATA_INI", Texto(DataRegional())},
        {"DATA_FIM", Texto(DataRegional())}},
       1},
      {"TBD_LancamentosCartao.SQLParcelasDepositar", nlohmann::json::object(), 1},
      {"TBD_OperadorasCartao.SQLListaOperadorasCartao", nlohmann::json::object(), 0},
      {"TBD_ParcelasOperadoraCartao.SQLParcelasOperadoraCartao", {{"OPERADORA", Inteiro(1)}}, 0},
      {"TBD_FechamentoFaturaCartao.SQLPagamentosCartaoFatura", {{"FECHAMENTO_FATURA", Inteiro(1)}}, 0},
      {"TBD_FechamentoFaturaCartao.SQLContaFechamentoFatura", {{"FECHAMENTO_FATURA", Inteiro(1)}}, 0},
  };
  for (const Lista& l : listas) {
    EXPECT_EQ(Dados(l.classeMetodo, l.parametros).at(1).size(), l.linhas) << l.classeMetodo;
  }
  // The brands come from the fixed table, which a test database does not fill.
  EXPECT_TRUE(Dados("TBD_OperadorasCartao.SQLListaBandeiras", nlohmann::json::object()).at(1).is_array());
}

TEST_F(TransferenciasExtratoTest, TheNextInvoiceDueDateOfACreditCardAccount) {
  // With due day 10 and 7 days before closing, the March invoice closes on 3 March: a purchase on
  // the 2nd falls due on 10 March, one on the 5th on 10 April. With due day 5 and 10 days, the
  // invoice of 5 April has closed by 28 March, so that purchase waits until 5 May.
  struct Caso {
    int vencimento, fechamento;
    const char* compra;
    const char* esperado;
  } casos[] = {
      {10, 7, "02/03/2026", "10/03/2026"},          {10, 7, "05/03/2026", "10/04/2026"},
      {10, 7, "20/03/2026", "10/04/2026"},          {5, 10, "28/03/2026", "05/05/2026"},
      {10, 7, "10/03/2026 14:00:00", "10/04/2026"},  // the due day itself, after midnight
      {31, 5, "10/02/2026", "28/02/2026"},           // past the month's end: its last day
      {31, 5, "10/02/2028", "29/02/2028"},          {31, 5, "27/02/2026", "31/03/2026"},
  };
  for (const Caso& c : casos) {
    // A new account for each case, since the due day and the closing days are stored on the
    // account.
    const int conta =
        banco().Inserir("TCONTABANCARIA", "TDESCRICAO, LATIVA, NDIA_VENCIMENTO_FATURA, NQTD_DIAS_FECHAMENTO_FATURA",
                        "'Cartão', 'T', " + std::to_string(c.vencimento) + ", " + std::to_string(c.fechamento));
    const kvt::teste::RespostaRest r = Movimentacoes("ProximoVencimentoFatura", {c.compra, std::to_string(conta)});
    ASSERT_EQ(r.status, 200) << r.corpo;
    EXPECT_EQ(r.json, nlohmann::json::array({c.esperado})) << c.compra << " day " << c.vencimento;
  }
  // No such account: the date as it came.
  EXPECT_EQ(Movimentacoes("ProximoVencimentoFatura", {"02/03/2026", "999999"}).json,
            nlohmann::json::array({"02/03/2026"}));
}

TEST_F(TransferenciasExtratoTest, ALooseChequeMovementAndTheRepairRun) {
  const int cheque =
      banco().Inserir("TCHEQUES", "TNUMEROCHEQUE, NTIPO, NVALORCHEQUE, NSTATUS, NCONTABANCARIADEPOSITADO",
                      "'000123', 2, 300, 1, " + std::to_string(c_.contaBancaria));
  // The order counts: the accepted posting must come before its repetition. An unknown cheque is
  // no error, it answers [false] with status 200, while a wrong type, a date two days ahead and a
  // repeated posting are refused with a message.
  struct Caso {
    std::string tipo, cheque, data;
    int status;
    nlohmann::json resposta;
  } casos[] = {
      {"1", "999999", Hoje(), 200, nlohmann::json::array({false})},
      {"3", std::to_string(cheque), Hoje(), 500, {{"erro", "Tipo de conta inválida"}}},
      {"1",
       std::to_string(cheque),
       DataRegional(2),
       500,
       {{"erro", "A data de depósito não pode ser maior que a data atual."}}},
      {"1", std::to_string(cheque), Hoje(), 200, nlohmann::json::array({true})},
      // In the bank now: not posted a second time.
      {"1",
       std::to_string(cheque),
       Hoje(),
       500,
       {{"erro", "O cheque nº 000123 já foi lançado na movimentação bancária."}}},
  };
  for (const Caso& c : casos) {
    const kvt::teste::RespostaRest r =
        Movimentacoes("LancamentoAvulsoCheque", {c.data, c.tipo, std::to_string(c_.dinheiroReceber), c.cheque});
    EXPECT_EQ(r.status, c.status) << c.tipo << c.cheque;
    EXPECT_EQ(r.json, c.resposta);
  }
  // One row in all, so the refused attempts posted nothing; its description is the cheque number
  // with the leading zeros kept.
  EXPECT_EQ(banco().Texto("SELECT NCHEQUE || ':' || TDESCRICAO || ':' || LESTORNO FROM TMOVIMENTACAOBANCARIA"),
            std::to_string(cheque) + ":000123:F");
  EXPECT_EQ(Saldo(), 30000);

  // A settlement whose movement went missing is posted once by the repair
  // run, a second run finds nothing to post.
  const int conta = Conta(1, "40");
  PagarEmDinheiro(1, conta, "40");
  // The cheque's 300 plus the 40 just settled.
  EXPECT_EQ(Saldo(), 34000);
  // Removes the movement of the cash settlement and keeps the cheque's, which carries NCHEQUE. The
  // account itself stays settled, and that mismatch is what the repair run has to find.
  banco().Executar("DELETE FROM TMOVIMENTACAOBANCARIA WHERE NCHEQUE IS NULL");
  // The second round must leave 34000 as well; posting the 40 again would give 38000. The call
  // answers true even with nothing to do.
  for (int vez = 0; vez < 2; ++vez) {
    const kvt::teste::RespostaRest r = Movimentacoes("LancarMovimentacaoContasAjuste", {});
    ASSERT_EQ(r.status, 200) << r.corpo;
    EXPECT_EQ(r.json, nlohmann::json::array({true}));
    EXPECT_EQ(Saldo(), 34000);
  }
}

// Deleting either side of a transfer deletes both and the fee.
TEST_F(TransferenciasExtratoTest, DeletingEitherSideOfATransferDeletesTheWholeTransfer) {
  // The texts are conditions that pick the credit or the debit; the second excludes the fee, which
  // has the same type as the debit.
  for (const char* lado : {"NTIPO = 1", "NTIPO = 2 AND NCHMOVIMENTACAO_TAXA IS NULL"}) {
    SCOPED_TRACE(lado);
    ASSERT_EQ(Transferir(c_.contaBancaria, poupanca_, "500", "8").status, 200);
    const std::string chave =
        std::to_string(banco().Inteiro(std::string("SELECT CHAVE FROM TMOVIMENTACAOBANCARIA WHERE ") + lado));
    const kvt::teste::RespostaRest r = Movimentacoes("ExcluirMovimentacao", {chave, "", "0"});
    ASSERT_EQ(r.status, 200) << r.corpo;
    EXPECT_EQ(r.json, nlohmann::json::array({true}));
    EXPECT_EQ(Movimentos(), 0);
    LedgerConsistente(0, 0);
    // The first call removed the row that this key named, so repeating it reports a missing
    // movement.
    EXPECT_EQ(Movimentacoes("ExcluirMovimentacao", {chave, "", "0"}).json.value("erro", ""),
              "Movimentação bancária " + chave + " não encontrada.");
  }
}

// One transfer undone from its debit and from its credit at the same
// moment, as the master and as an ordinary user: both rows are locked in
// key order, so one client undoes the whole transfer and the other, having
// waited for it, is told the transfer was undone (or, coming after it,
// that the movement is gone), never [false]; the accounts are as before.
TEST_F(TransferenciasExtratoTest, ATransferUndoneFromBothSidesAtOnceIsUndoneOnce) {
  // The second client of the race logs in as this user, who must exist before the race starts.
  CriarUsuarioComum("tesouraria");
  // Shared by the three callbacks: the first fills them with the keys of the new transfer, the
  // second uses them to build the calls and the third to check the messages.
  int debito = 0, credito = 0;
  kvt::teste::CorridaSemEspera(
      Porta(), {{kUsuario, kSenha}, {"tesouraria", kSenhaUsuarioComum}}, 2, 30,
      [&](int) {
        // Every round needs its own transfer because the round before it has undone the last one.
        ASSERT_EQ(Transferir(c_.contaBancaria, poupanca_, "500", "8").status, 200);
        debito = static_cast<int>(banco().Inteiro(
            "SELECT MAX(CHAVE) FROM TMOVIMENTACAOBANCARIA WHERE NTIPO = 2 AND NCHMOVIMENTACAO_TAXA IS NULL"));
        credito = static_cast<int>(banco().Inteiro("SELECT MAX(CHAVE) FROM TMOVIMENTACAOBANCARIA WHERE NTIPO = 1"));
      },
      [&](int cliente, int) {
        // Client 0 undoes through the debit and the other through the credit, so the two calls
        // name different rows of one transfer.
        return kvt::teste::ChamadaCorrida{"TdmServerMovimentacoesBancarias",
                                          "UpdateEstornarTransferencia",
                                          {std::to_string(cliente == 0 ? debito : credito)},
                                          ""};
      },
      [&](int, const std::vector<kvt::teste::RespostaRest>& respostas) {
        int estornaram = 0;
        for (std::size_t i = 0; i < respostas.size(); ++i) {
          const kvt::teste::RespostaRest& r = respostas[i];
          kvt::teste::ExpectSemTextoDoMotor(r);
          // An answer of [false] with status 200 is not accepted here; it falls through to the
          // message check and fails there.
          if (r.status == 200 && r.corpo == "[true]") {
            ++estornaram;
            continue;
          }
          // The position of an answer is its client's number, so this picks the key that client
          // sent.
          const std::string chave = std::to_string(i == 0 ? debito : credito);
          EXPECT_TRUE(r.Erro() == "A transferência da movimentação bancária " + chave + " já foi estornada." ||
                      r.Erro() == "Movimentação bancária " + chave + " não encontrada.")
              << r.corpo;
        }
        // Zero would mean that both gave up, two that the same transfer was undone twice.
        EXPECT_EQ(estornaram, 1);
        EXPECT_EQ(Movimentos(), 0);
        LedgerConsistente(0, 0);
      });
}

// The generic delete takes no half of a transfer, from either side; a
// movement of its own is deleted as before.
TEST_F(TransferenciasExtratoTest, TheGenericDeleteRefusesEitherSideOfATransfer) {
  ASSERT_EQ(Transferir(c_.contaBancaria, poupanca_, "500", "8").status, 200);
  // Three rows: debit, credit and fee. The count has to stay the same after each refusal.
  const std::int64_t antes = Movimentos();
  for (const char* lado : {"NTIPO = 1", "NTIPO = 2 AND NCHMOVIMENTACAO_TAXA IS NULL"}) {
    SCOPED_TRACE(lado);
    const std::string chave =
        std::to_string(banco().Inteiro(std::string("SELECT CHAVE FROM TMOVIMENTACAOBANCARIA WHERE ") + lado));
    // Goes through the generic API with the class name and key, not through the module's own
    // ExcluirMovimentacao, which deletes the whole transfer.
    const kvt::teste::RespostaRest r =
        rest().Chamar("TServerMethods", "CancelExcluirDados", {"TBD_MovimentacoesBancarias", chave});
    EXPECT_EQ(r.status, 500) << r.corpo;
    EXPECT_EQ(r.Erro(), "A movimentação faz parte de uma transferência bancária: exclua-a pelo estorno da transferência.");
    EXPECT_EQ(Movimentos(), antes);
  }
  LedgerConsistente(-50800, 50000);
}

// Amounts beyond what a double keeps in cents and dates outside the
// system's range are refused, and nothing is written.
TEST_F(TransferenciasExtratoTest, ATransferBeyondTheBoundsIsRefused) {
  // An empty mensagem matches any error text, because find("") gives position 0; those cases rest
  // on the status, the text check and the absence of rows.
  struct Caso {
    std::string valor, data, mensagem;
  } casos[] = {
      {"92233720368547,75", Hoje(), ""},
      {"1e300", Hoje(), ""},
      {"9999999999999", Hoje(), "O valor da transferência passa do máximo permitido"},
      {"500", "01/01/2300", ""},
      {"500", "31/12/1899", ""},
      {"500", "30/12/1899", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.valor + " " + c.data);
    // Calls the method directly because Transferir fixes the date to today and these cases vary
    // it.
    const kvt::teste::RespostaRest r =
        Movimentacoes("UpdateTransferenciaBancaria", {std::to_string(c_.empresa), std::to_string(c_.contaBancaria),
                                                      std::to_string(poupanca_), c.valor, c.data, "0"});
    EXPECT_EQ(r.status, 500) << r.corpo;
    EXPECT_NE(r.Erro().find(c.mensagem), std::string::npos) << r.corpo;
    kvt::teste::ExpectSemTextoDoMotor(r);
    EXPECT_EQ(Movimentos(), 0);
  }
}

// A balance is the sum of the movements as the statement shows them, to
// the cent, even over a row an older version stored with more decimals.
TEST_F(TransferenciasExtratoTest, ABalanceIsSummedInCents) {
  // Written by SQL because a transfer rounds to cents before it stores. -8320.6875 is to be shown
  // as -8320.69 by all three queries below.
  banco().Executar(
      "INSERT INTO TMOVIMENTACAOBANCARIA (DDATAMOVIMENTACAO, DDATALANCAMENTO, NVALORMOVIMENTACAO, NTIPO, "
      "NCONTABANCARIA) VALUES (" + teste::HojeSql() + ", " + teste::AgoraSql() + ", -8320.6875, 2, " +
      std::to_string(c_.contaBancaria) + ")");
  const std::string conta = std::to_string(c_.contaBancaria);
  // The value as it travelled, with a decimal point.
  const auto texto = [](const nlohmann::json& v) {
    std::string t = v.is_string() ? v.get<std::string>() : v.dump();
    std::replace(t.begin(), t.end(), ',', '.');
    return t;
  };
  const nlohmann::json periodo = {{"CONTAS_BANCARIAS", Texto(conta)},
                                  {"DATA_INICIAL", Texto(DataRegional(-1))},
                                  {"DATA_FINAL", Texto(DataRegional(1))}};
  EXPECT_EQ(texto(Dados("TBD_MovimentacoesBancarias.SQLSaldoContaBancaria", {{"CONTAS_BANCARIAS", Texto(conta)}})
                      .at(1).at(0).at(0)),
            "-8320.69");
  EXPECT_EQ(texto(Dados("TBD_MovimentacoesBancarias.SQLMovimentacoes", periodo).at(1).at(0).back()), "-8320.69");
  // Column 6 of the last row is the running balance at the end of the statement, which must agree
  // with the two totals above.
  EXPECT_EQ(texto(Dados("TBD_MovimentacoesBancarias.SQLExibirMovimentacoes", periodo).at(1).back().at(6)),
            "-8320.69");
}

}  // namespace
}  // namespace kvt::finance::testes
