// Posting a document's condition into finance over HTTP with the client
// library, settling at once the instalments already due: payment rows,
// card instalments and cheques kept on the condition, bank movements and
// their fees, audit rows. A failure anywhere in the posting leaves no row.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/context/request_context.h"
#include "core/enums/tipos.h"
#include "core/json/dataset_json.h"
#include "core/types/date_time.h"
#include "finance/origins/origens_documento.h"
#include "finance/tests/financeiro_teste.h"

namespace kvt::finance::testes {
namespace {

using kvt::teste::RespostaRest;

// The tests save a payment condition with GravarCondicao, post it with Lancar and then compare the
// stored rows by SQL. Request bodies are real datasets: small SELECTs built by the helpers, run by
// Dataset and serialised. Due dates are counted from hoje_, because whether an instalment is
// settled depends on its being due on the day the test runs.
class LancamentoQuitacaoTest : public FinanceiroServidorTeste {
 protected:
  void SetUp() override {
    FinanceiroServidorTeste::SetUp();
    c_ = banco().CriarCadastroBasico();
    // Read once per test, so all the day literals of a test count from the same date even if
    // midnight passes while it runs.
    hoje_ = core::AgoraLocal().DatePart();
  }
  void TearDown() override {
    // The registry returned by Origens() outlives the test, and some handlers registered below
    // hold references to a test's local variables. Replacing them with empty ones keeps a later
    // test from calling into variables that no longer exist. A test that registers another kind
    // must add it to this list.
    for (int origem : {core::tdPedidoVenda, core::tdMulta, core::tdUtilizacaoFrota}) Origens().Registrar(origem, {});
    Origens().RegistrarFrota({});
    FinanceiroServidorTeste::TearDown();
  }

  // A day counted from today, as a timestamp literal.
  std::string Dia(int dias) const {
    // Days are added to the date value before it is split, so month and year ends roll over
    // properly.
    const core::DateParts d = (hoje_ + dias).Date();
    char texto[32];
    // The quotes are part of the result, for example '2026-04-15', so callers paste it into a CAST
    // as it stands. That takes 12 characters and the terminator, well within the buffer.
    std::snprintf(texto, sizeof texto, "'%04d-%02d-%02d'", d.year, d.month, d.day);
    return texto;
  }
  // Leaves the month arithmetic to the database, so this is an SQL expression and not a literal.
  // The result is at least 28 days ahead, which keeps such an instalment from being due.
  std::string ProximoMes() const { return "DATEADD(1 MONTH TO CAST(" + Dia(0) + " AS DATE))"; }

  // The query runs on the test's own connection and not through the server. Letting the database
  // produce the rows gives the dataset true field types, including typed nulls, which handwritten
  // JSON would have to imitate.
  std::string Dataset(const std::string& select) {
    core::db::RowSet linhas = ctx().Conexao().Query(select);
    return core::KVTClientDataSetToJson(linhas);
  }

  // The condition row in the field names of the condition writer.
  std::string Condicao(const char* valor, int parcelas) {
    // The same amount fills NVALOR and NVALORTOTAL, as the interest, additions and discount are
    // zero. The total and the number of instalments are written as given and are not checked
    // against the Parcelas sent along, which lets a test send a condition that disagrees with
    // them.
    return Dataset(std::string("SELECT CAST(NULL AS INTEGER) NCHCONDICAO_PAGAMENTO, 0 LAVISTA, 1 NTIPO_CONDICAO, ") +
                   N(parcelas) + " NQTD_PARCELAS, CAST(" + valor +
                   " AS DOUBLE PRECISION) NVALOR, CAST(0 AS DOUBLE PRECISION) NJUROS,"
                   " CAST(0 AS DOUBLE PRECISION) NACRESCIMOS, CAST(0 AS DOUBLE PRECISION) NDESCONTO, CAST(" +
                   valor + " AS DOUBLE PRECISION) NVALORTOTAL FROM RDB$DATABASE");
  }
  // Returns the SELECT and not the dataset, so that Parcelas can join several into one. The due
  // date must be an SQL expression, as it is pasted without quotes: Dia brings its own and
  // ProximoMes is a DATEADD call. The amount needs a decimal point.
  static std::string Parcela(int numero, const char* total, const std::string& vencimento, int tipoPagamento) {
    return "SELECT 0 CHAVE, " + N(numero) + " NPARCELA, CAST(" + total +
           " AS DOUBLE PRECISION) NVALOR, CAST(0 AS DOUBLE PRECISION) NJUROS, CAST(0 AS DOUBLE PRECISION) "
           "NACRESCIMOS, CAST(0 AS DOUBLE PRECISION) NDESCONTO, CAST(" +
           total + " AS DOUBLE PRECISION) NVALORTOTAL, CAST(" + vencimento + " AS TIMESTAMP) DDATA_VENCIMENTO, " +
           N(tipoPagamento) + " NCHTIPO_PAGAMENTO, CAST('' AS VARCHAR(20)) TNUMERO_VOUCHER FROM RDB$DATABASE";
  }
  std::string Parcelas(const std::vector<std::string>& selects) {
    std::string sql;
    // UNION ALL goes only between the SELECTs. An empty list would leave an empty statement to
    // run, so callers pass at least one instalment.
    for (const std::string& s : selects) sql += (sql.empty() ? "" : " UNION ALL ") + s;
    return Dataset(sql);
  }
  // Card rows of one instalment: one card instalment per value.
  std::string Cartoes(const std::vector<const char*>& valores, const char* taxa) {
    // Reads operadora_, so CriarCartaoECheque has to run first; before that the rows would carry
    // operator key 0. The result covers the cards of a single instalment, and callers wrap it in
    // an outer array with one entry per instalment.
    std::string sql;
    for (const char* v : valores) {
      // UNION ALL keeps two cards of the same value as two rows, where a plain UNION would merge
      // them. The std::string around the first piece is needed because two character literals
      // cannot be added.
      sql += (sql.empty() ? "" : " UNION ALL ") + std::string("SELECT 0 CHAVE, ") + N(c_.contaBancaria) +
             " NCONTABANCARIA, 1 NPARCELAS, 0 LDEBITO, CAST(" + v + " AS DOUBLE PRECISION) NVALORPARCELA, CAST(" +
             Dia(0) + " AS TIMESTAMP) DTLANCAMENTO, CAST(" + Dia(30) + " AS TIMESTAMP) DTPREVISTADEBITO, " +
             N(operadora_) + " NCHOPERADORA_CARTAO, CAST(" + taxa +
             " AS DOUBLE PRECISION) NTAXA_OPERADORA, CAST(0 AS DOUBLE PRECISION) NTAXA_JUROS,"
             " CAST(NULL AS INTEGER) NOPERACAOBANCARIA, CAST(NULL AS INTEGER) NOPERACAOBANCARIA_ESTORNO"
             " FROM RDB$DATABASE";
    }
    return Dataset(sql);
  }
  // A cheque row in the table's column order.
  std::string Cheque(int chave, const char* valor) {
    // Key 0 stands for a new cheque, while another key names a stored row, which is how the tests
    // offer a cheque that belongs elsewhere. The type comes from tipoCheque_, so
    // CriarCartaoECheque must have run. The deposit date lies ten days ahead, which makes the
    // cheque pre-dated.
    return Dataset("SELECT " + N(chave) +
                   " CHAVE, CAST('Joao' AS VARCHAR(120)) TTITULAR, CAST('000123' AS VARCHAR(20)) TNUMEROCHEQUE,"
                   " CAST(NULL AS TIMESTAMP) DTLANCAMENTO, CAST(" +
                   Dia(10) +
                   " AS TIMESTAMP) DTDEPOSITO, CAST(NULL AS TIMESTAMP) DTDEPOSITADO, 0 NTIPO, 0 NCHPAGAMENTO,"
                   " CAST(NULL AS VARCHAR(10)) MOBSERVACOES, CAST(" +
                   valor + " AS DOUBLE PRECISION) NVALORCHEQUE, " + N(c_.contaBancaria) +
                   " NCONTABANCARIADEPOSITADO, CAST('1' AS VARCHAR(40)) TCONTACORRENTECHEQUE,"
                   " CAST('2' AS VARCHAR(20)) TAGENCIACHEQUE, CAST(NULL AS INTEGER) NBANCOCHEQUE,"
                   " CAST(NULL AS VARCHAR(20)) TCGCTITULAR, 1 NSTATUS, CAST(NULL AS TIMESTAMP) DDATADEVOLVIDO, " +
                   N(tipoCheque_) + " NCHTIPOPAGAMENTO, " + N(c_.empresa) + " NCHEMPRESA FROM RDB$DATABASE");
  }

  RespostaRest GravarCondicao(int chave, int tipoDoc, int documento, bool eliminar, const std::string& condicao,
                              const std::string& parcelas, const std::string& cartoes = "") {
    // The body is an array of the condition, its instalments and, when given, the card data, which
    // must already be an array with one entry per instalment. With document type and number 0 the
    // condition is saved without a document, and the tests then use the key returned as the first
    // element of the answer.
    return rest().Chamar("TdmServerFinanceiro", "UpdateLancarCondicaoPagtoDoc",
                         {N(chave), N(tipoDoc), N(documento), eliminar ? "true" : "false"},
                         "[" + condicao + "," + parcelas + (cartoes.empty() ? "" : "," + cartoes) + "]");
  }
  RespostaRest Lancar(int tipoConta, int tipoDoc, int documento, bool quitar, int condicao = 0) {
    // With condicao left at 0 the server has to find the condition through the link of document
    // type and number. This call sends no document total, unlike LancarDocumentoFinanceiro, which
    // compares one with the sum of the instalments.
    return rest().Chamar("TdmServerFinanceiro", "LancarDocumentoFinanceiroEX2",
                         {N(c_.empresa), N(condicao), N(tipoConta), N(tipoDoc), N(documento), N(c_.entidade), "0", "0",
                          "15/04/2026", quitar ? "true" : "false"});
  }

  std::int64_t Num(const std::string& sql) { return banco().Inteiro(sql); }
  std::string Txt(const std::string& sql) { return banco().Texto(sql); }
  // Rows of the tables a posting writes.
  std::int64_t LinhasLancamento() {
    // Of the card rows, only types 1 and 2 count, because type 3 rows are kept on a condition and
    // may exist before any posting. Audit rows are included, so a zero also shows that the audit
    // entries of a failed posting went away with the data.
    return Num(
        "SELECT (SELECT COUNT(*) FROM TCONTASRECEBER) + (SELECT COUNT(*) FROM TCONTASPAGAR)"
        " + (SELECT COUNT(*) FROM TPAGAMENTOSRECEBIDOS) + (SELECT COUNT(*) FROM TPAGAMENTOSEFETUADOS)"
        " + (SELECT COUNT(*) FROM TMOVIMENTACAOBANCARIA) + (SELECT COUNT(*) FROM TPAGAMENTOSCARTAO WHERE NTIPO IN (1, "
        "2))"
        " + (SELECT COUNT(*) FROM TAUDITORIAGERAL WHERE TTABELA IN ('TCONTASRECEBER', 'TCONTASPAGAR',"
        " 'TPAGAMENTOSRECEBIDOS', 'TMOVIMENTACAOBANCARIA')) FROM RDB$DATABASE");
  }
  // Rows of the table with no audit entry of their own.
  std::int64_t SemAuditoria(const std::string& tabela) {
    // Matches on table name and key together, as the audit table holds entries of several tables
    // whose keys can be equal.
    return Num("SELECT COUNT(*) FROM " + tabela +
               " X WHERE NOT EXISTS (SELECT 1 FROM TAUDITORIAGERAL A WHERE A.TTABELA = '" + tabela +
               "' AND A.NCHAVETABELA = X.CHAVE)");
  }

  // Fills the three keys that Cartoes, Cheque and the card and cheque instalments read, so it must
  // run before any of them. Both payment types share the basic bank account and differ in
  // NMODALIDADE: 2 for the card, 1 for the cheque.
  void CriarCartaoECheque() {
    operadora_ =
        banco().Inserir("TOPERADORAS_CARTAO", "TDESCRICAO, LATIVO, LDEBITO, NDIAPAGAMENTO", "'Rede', 1, 0, 30");
    const std::string conta = N(c_.contaBancaria);
    tipoCartao_ = banco().Inserir("TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO",
                                  "'Cartão', 1, 2, " + conta + ", 1");
    tipoCheque_ = banco().Inserir("TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO",
                                  "'Cheque', 1, 1, " + conta + ", 1");
  }
  // Cash receipts go through a deposit operation that costs that percentage,
  // paid as a bank fee of the cash payable type.
  void DepositosComTaxa(const std::string& percentual) {
    // The percentage is pasted into the SQL, so it needs a decimal point.
    const int operacao = banco().Inserir("TOPERACAOBANCARIA", "TDESCRICAO, NTIPO, NTIPOTAXA, NTAXA",
                                         "'Depósito', 1, 1, " + percentual);
    // Only the receivable cash type gets the operation; instalments of another type are posted
    // without this fee.
    banco().Executar("UPDATE TTIPOSPAGAMENTO SET NOPERACAOBANCARIA = " + N(operacao) +
                     " WHERE CHAVE = " + N(c_.dinheiroReceber));
    // The UPDATE below would silently change nothing if the company had no configuration row, so
    // one is inserted first, and only when it is absent so as not to leave two.
    if (Num("SELECT COUNT(*) FROM TCONFIGFINANCEIRO WHERE NCHEMPRESA = " + N(c_.empresa)) == 0) {
      banco().Inserir("TCONFIGFINANCEIRO", "NCHEMPRESA", N(c_.empresa));
    }
    banco().Executar("UPDATE TCONFIGFINANCEIRO SET NTIPOPAGAMENTOTAXAOP_BANCARIAS = " + N(c_.dinheiroPagar) +
                     " WHERE NCHEMPRESA = " + N(c_.empresa));
  }
  void EmpresaDoPedido() {
    ManipuladorOrigem m;
    const int empresa = c_.empresa;
    // The company is copied into the handler instead of capturing the fixture, so the registered
    // function does not depend on this object. The other functions of the handler stay empty, and
    // the kind can then answer only which company a document belongs to.
    m.Empresa = [empresa](core::RequestContext&, int) { return empresa; };
    Origens().Registrar(core::tdPedidoVenda, std::move(m));
  }

  CadastroBasico c_;
  core::DateTime hoje_;
  int operadora_ = 0, tipoCartao_ = 0, tipoCheque_ = 0;
};

TEST_F(LancamentoQuitacaoTest, DueInstalmentsAreSettledWithTheirMovementsAndTheRestStaysOpen) {
  // Deposits through an operation that costs 2 %, paid as a bank fee.
  DepositosComTaxa("2");

  // The instalments fall due yesterday, today and next month, which covers both sides of the
  // limit: today already counts as due. They add up to 100 + 120.55 + 79.45 = 300.
  const RespostaRest condicao = GravarCondicao(
      0, core::tdPedidoVenda, 77, false, Condicao("300", 3),
      Parcelas({Parcela(1, "100", Dia(-1), c_.dinheiroReceber), Parcela(2, "120.55", Dia(0), c_.dinheiroReceber),
                Parcela(3, "79.45", ProximoMes(), c_.dinheiroReceber)}));
  ASSERT_EQ(condicao.status, 200) << condicao.corpo;

  // Found through the document's link.
  const RespostaRest r = Lancar(1, core::tdPedidoVenda, 77, true);
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(r.json, nlohmann::json::array({true}));

  // The ordering sits in the inner query because LIST joins the values in the order it receives
  // them. Status 2 is a settled account and 1 an open one, so this reads as two settled and the
  // last open.
  EXPECT_EQ(Txt("SELECT LIST(NSTATUS, '|') FROM (SELECT NSTATUS FROM TCONTASRECEBER ORDER BY NPARCELA)"), "2|2|1");
  // Each settled account is its own payment account, paid in full on its due day.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NSTATUS = 2 AND NCONTAPAGAMENTO = CHAVE"
                " AND NTIPOCONTAPAGAMENTO = 1 AND NVALORPAGO = NVALORTOTAL AND DTQUITACAO = DTVENCIMENTO"),
            2);
  // The payment columns of the open account must be null, not zero or a copy of the total.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NSTATUS = 1 AND NCONTAPAGAMENTO IS NULL"
                " AND DTQUITACAO IS NULL AND NVALORPAGO IS NULL"),
            1);
  // Goes back to the accounts to order by instalment, since a payment row does not show here which
  // instalment it paid. The cast fixes two decimals, so the text can be compared exactly.
  EXPECT_EQ(Txt("SELECT LIST(V, '|') FROM (SELECT CAST(P.NVALOR AS NUMERIC(18, 2)) V FROM TPAGAMENTOSRECEBIDOS P"
                " JOIN TCONTASRECEBER C ON C.CHAVE = P.NCONTA WHERE P.NTIPOCONTA = 1 AND P.LCARTAO = 'F'"
                " AND P.LCHEQUE = 'F' AND P.NTIPOPAGAMENTO = " +
                N(c_.dinheiroReceber) + " ORDER BY C.NPARCELA)"),
            "100.00|120.55");

  // A deposit per payment and its fee, in the payment type's bank account.
  const std::string primeira = Txt("SELECT CHAVE FROM TCONTASRECEBER WHERE NPARCELA = 1");
  // Each movement ends in its type, the account type and the reversal flag: 11- is a deposit with
  // no flag, 21F its fee with the flag false. COALESCE is needed because joining text with a null
  // gives null, and LIST would then drop the deposit without a sign. The fee is 2 % of 100.00,
  // stored as a negative amount.
  EXPECT_EQ(Txt("SELECT LIST(D, ' / ') FROM (SELECT M.TDESCRICAO || ' ' || CAST(M.NVALORMOVIMENTACAO AS NUMERIC(18, 2))"
                " || ' ' || M.NTIPO || M.NTIPOCONTAPAGAMENTO || COALESCE(M.LESTORNO, '-') D"
                " FROM TMOVIMENTACAOBANCARIA M JOIN TPAGAMENTOSRECEBIDOS P ON P.CHAVE = M.NCHPAGAMENTO"
                " JOIN TCONTASRECEBER C ON C.CHAVE = P.NCONTA WHERE C.NPARCELA = 1 ORDER BY M.CHAVE)"),
            "Conta(s) a receber " + primeira + " 100.00 11- / Taxa da operação(Depósito) -2.00 21F");
  // The two deposits bring 100.00 + 120.55 = 220.55. The fees take 2.00 and 2.41, the second being
  // 2 % of 120.55 = 2.411 rounded to the cent. That leaves 216.14, compared in cents to avoid
  // floating point.
  EXPECT_EQ(Num("SELECT CAST(SUM(NVALORMOVIMENTACAO) * 100 AS INTEGER) FROM TMOVIMENTACAOBANCARIA"
                " WHERE NCONTABANCARIA = " +
                N(c_.contaBancaria)),
            21614);
  // Movements carry the due day of their instalment, so none may fall on a day other than
  // yesterday or today.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TMOVIMENTACAOBANCARIA WHERE CAST(DDATAMOVIMENTACAO AS DATE) <> CAST(" + Dia(-1) +
                " AS DATE) AND CAST(DDATAMOVIMENTACAO AS DATE) <> CAST(" + Dia(0) + " AS DATE)"),
            0);
  // Every row written went through the audited writes.
  for (const char* tabela : {"TCONTASRECEBER", "TPAGAMENTOSRECEBIDOS", "TMOVIMENTACAOBANCARIA"}) {
    EXPECT_EQ(SemAuditoria(tabela), 0) << tabela;
  }
  // The open account was written once and never updated.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TAUDITORIAGERAL A WHERE A.TTABELA = 'TCONTASRECEBER'"
                " AND A.NCHAVETABELA = (SELECT CHAVE FROM TCONTASRECEBER WHERE NPARCELA = 3)"),
            1);

  // Posted without settlement, a second document stays wholly open.
  ASSERT_EQ(GravarCondicao(0, core::tdPedidoVenda, 78, false, Condicao("50", 1),
                           Parcelas({Parcela(1, "50", Dia(-3), c_.dinheiroPagar)}))
                .status,
            200);
  // The instalment is three days overdue, so only the false flag keeps it open. Account type 2
  // also sends this document to payables, away from the accounts counted above.
  ASSERT_EQ(Lancar(2, core::tdPedidoVenda, 78, false).status, 200);
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TCONTASPAGAR WHERE NSTATUS = 1 AND NDOCORIGEM = 78"), 1);
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TPAGAMENTOSEFETUADOS"), 0);
}

TEST_F(LancamentoQuitacaoTest, APercentageFeeIsRoundedOnceToTheCent) {
  // 2.45 % of 25.10 is 0.61495: rounding it first to four places would
  // charge 0.62, a cent more than the bank module charges for the same move.
  DepositosComTaxa("2.45");
  ASSERT_EQ(GravarCondicao(0, core::tdPedidoVenda, 79, false, Condicao("25.10", 1),
                           Parcelas({Parcela(1, "25.10", Dia(0), c_.dinheiroReceber)}))
                .status,
            200);

  const RespostaRest r = Lancar(1, core::tdPedidoVenda, 79, true);
  ASSERT_EQ(r.status, 200) << r.corpo;
  // Ordering by key puts the deposit before the fee, which is written after it and carries a
  // negative sign.
  EXPECT_EQ(Txt("SELECT LIST(V, '|') FROM (SELECT CAST(NVALORMOVIMENTACAO AS NUMERIC(18, 2)) V"
                " FROM TMOVIMENTACAOBANCARIA ORDER BY CHAVE)"),
            "25.10|-0.61");
}

TEST_F(LancamentoQuitacaoTest, AFailureMidPostingLeavesNoRow) {
  // A fine whose flag fails on demand, after the first account was written
  // and settled and the second written and paid.
  int chamadas = 0, falharNa = 3;
  ManipuladorOrigem multa;
  // The references let the test read the count and change falharNa after the handler has been
  // moved into the registry. The third call is the one that throws; the two before it report
  // success.
  multa.MarcarLancado = [&](core::RequestContext&, int, bool) {
    if (++chamadas == falharNa) throw std::runtime_error("Falha simulada da multa.");
    return true;
  };
  Origens().Registrar(core::tdMulta, std::move(multa));
  // The condition is saved by a call of its own before the failing one. It therefore survives the
  // rollback and can be posted again, and LinhasLancamento does not count its rows.
  ASSERT_EQ(GravarCondicao(0, core::tdMulta, 5, false, Condicao("200", 2),
                           Parcelas({Parcela(1, "100", Dia(-1), c_.dinheiroReceber),
                                     Parcela(2, "100", Dia(0), c_.dinheiroReceber)}))
                .status,
            200);

  const RespostaRest falha = Lancar(1, core::tdMulta, 5, true);
  EXPECT_EQ(falha.status, 500);
  EXPECT_EQ(falha.json.value("erro", ""), "Falha simulada da multa.");
  // Exactly three calls show that the posting got as far as the second instalment and stopped at
  // the exception, so the zero rows below come from undoing work and not from an early refusal.
  EXPECT_EQ(chamadas, 3);
  EXPECT_EQ(LinhasLancamento(), 0);

  // The server keeps serving and the same posting goes through.
  falharNa = 0;
  const RespostaRest r = Lancar(1, core::tdMulta, 5, true);
  ASSERT_EQ(r.status, 200) << r.corpo;
  // Both accounts settle on the second try, and exactly two show that nothing of the failed
  // attempt was added to them.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NSTATUS = 2"), 2);
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TMOVIMENTACAOBANCARIA WHERE NTIPOCONTAPAGAMENTO = 1"), 2);
}

TEST_F(LancamentoQuitacaoTest, CardDataAndChequesKeptOnTheConditionBecomeThePayments) {
  CriarCartaoECheque();
  EmpresaDoPedido();
  const std::string condicao = Condicao("150", 3);
  // One instalment for each path: a card due today, a cheque due today and a cheque due in 20
  // days, which must stay open.
  const std::string parcelas = Parcelas({Parcela(1, "100", Dia(0), tipoCartao_), Parcela(2, "30", Dia(0), tipoCheque_),
                                         Parcela(3, "20", Dia(20), tipoCheque_)});
  // Cards and cheques are matched to instalments by position, so an instalment without them takes
  // a null to keep the later ones aligned. The cards of 60 and 40 make up the first instalment of
  // 100.
  const std::string cartoes = "[" + Cartoes({"60", "40"}, "3") + ", null, null]";
  const std::string cheques = "[null, " + Cheque(0, "30") + ", " + Cheque(0, "20") + "]";
  const RespostaRest pre =
      rest().Chamar("TdmServerFinanceiro", "UpdateLancarCondicaoPagtoDocPre", {N(core::tdPedidoVenda), "90"},
                    "{\"CONDICAO\": " + condicao + ", \"PARCELAS\": " + parcelas + ", \"CARTOES\": " + cartoes +
                        ", \"CHEQUES\": " + cheques + "}");
  ASSERT_EQ(pre.status, 200) << pre.corpo;
  EXPECT_EQ(pre.json, nlohmann::json::array({true}));
  // Kept on the instalments: the card rows with the operator's fee, the pre-dated cheques.
  EXPECT_EQ(Num("SELECT CAST(NVALOR_TAXA_OP_CARTAO * 100 AS INTEGER) FROM TPARCELAS_COND_PAGAMENTO_DOC"
                " WHERE NPARCELA = 1"),
            300);
  // Type 3 marks card rows kept on an instalment, and type 4 marks kept cheques. Posting turns
  // them into types 1 and 2, so these counts are the starting point for the checks after Lancar.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TPAGAMENTOSCARTAO WHERE NTIPO = 3"), 2);
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TCHEQUES WHERE NTIPO = 4"), 2);

  const RespostaRest dados =
      rest().Chamar("TdmServerFinanceiro", "GetDadosCondPagamentoDoc", {N(core::tdPedidoVenda), "90"});
  ASSERT_EQ(dados.status, 200) << dados.corpo;
  // The pairs in their order on the wire.
  const nlohmann::ordered_json ordenado = nlohmann::ordered_json::parse(dados.corpo);
  // The plain json type sorts its keys, which would hide the order the server sent, so the body is
  // parsed again with the type that keeps it. The instalments come back under PARCELA, although
  // they were sent as PARCELAS.
  std::vector<std::string> pares;
  for (const auto& [nome, valor] : ordenado.items()) pares.push_back(nome);
  EXPECT_EQ(pares, (std::vector<std::string>{"CONDICAO", "PARCELA", "CARTOES", "CHEQUES"}));
  // Instalments without cards or cheques come back as null in their own position, as they were
  // sent.
  EXPECT_EQ(dados.json["CARTOES"][1], nullptr);
  EXPECT_EQ(dados.json["CHEQUES"][0], nullptr);

  // Carries no card or cheque data, so the payments can only be built from what the previous call
  // stored.
  const RespostaRest r = Lancar(1, core::tdPedidoVenda, 90, true);
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(Txt("SELECT LIST(NSTATUS, '|') FROM (SELECT NSTATUS FROM TCONTASRECEBER ORDER BY NPARCELA)"), "2|2|1");
  // The card rows are the card payment's now, the due cheque the cheque
  // payment's; the cheque of the open instalment stays kept.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TPAGAMENTOSCARTAO PC JOIN TPAGAMENTOSRECEBIDOS P ON P.CHAVE = PC.NCHPAGAMENTO"
                " JOIN TCONTASRECEBER C ON C.CHAVE = P.NCONTA"
                " WHERE PC.NTIPO = 1 AND P.LCARTAO = 'T' AND C.NPARCELA = 1"),
            2);
  // Type 2 together with a payment key shows that the kept cheque itself was handed to the payment
  // of the second instalment, and the amount tells it apart from the cheque of 20.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TCHEQUES CH JOIN TPAGAMENTOSRECEBIDOS P ON P.CHAVE = CH.NCHPAGAMENTO"
                " JOIN TCONTASRECEBER C ON C.CHAVE = P.NCONTA"
                " WHERE CH.NTIPO = 2 AND P.LCHEQUE = 'T' AND C.NPARCELA = 2 AND CH.NVALORCHEQUE = 30"),
            1);
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TCHEQUES WHERE NTIPO = 4 AND NVALORCHEQUE = 20"), 1);
  // Cards and cheques reach the bank when deposited, not when received.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TMOVIMENTACAOBANCARIA"), 0);
}

TEST_F(LancamentoQuitacaoTest, BadInputIsRefusedWithItsMessageAndWritesNothing) {
  CriarCartaoECheque();
  EmpresaDoPedido();
  // A document with a condition of its own, and a cheque of another's.
  const RespostaRest outra = GravarCondicao(0, core::tdPedidoVenda, 40, false, Condicao("10", 1),
                                            Parcelas({Parcela(1, "10", Dia(0), c_.dinheiroReceber)}));
  ASSERT_EQ(outra.status, 200) << outra.corpo;
  // This key is what the message about an existing link must name, so it is kept for the expected
  // text in the table below.
  const int condicaoOutra = outra.json.at(0).get<int>();
  // Created directly in the table with type 2, as a cheque already used by a payment would be. Its
  // type is checked again at the end, since a refused call must not take it over.
  const int chequeAlheio = banco().Inserir("TCHEQUES", "TTITULAR, NTIPO, NVALORCHEQUE", "'Outro', 2, 10");
  // Saved without a document and without card data. The instalment is due today, so posting it
  // with settlement has to ask for the cards.
  const int cartaoHoje = [&] {
    const RespostaRest r =
        GravarCondicao(0, 0, 0, false, Condicao("100", 1), Parcelas({Parcela(1, "100", Dia(0), tipoCartao_)}));
    return r.json.at(0).get<int>();
  }();
  // Two cheque instalments, both due today, so that a body holding a single cheque leaves one of
  // them without data.
  const int chequeHoje = [&] {
    const RespostaRest r =
        GravarCondicao(0, 0, 0, false, Condicao("30", 2),
                       Parcelas({Parcela(1, "15", Dia(0), tipoCheque_), Parcela(2, "15", Dia(0), tipoCheque_)}));
    return r.json.at(0).get<int>();
  }();
  const std::string accept = N(c_.empresa);
  // The body is a pair of arrays, cards first and cheques second. The last argument asks for
  // settlement, which is what makes the server need them.
  auto Aceitar = [&](int condicao, const std::string& corpo) {
    return rest().Chamar("TdmServerFinanceiro", "AcceptLancarDocumentoFinanceiroEX",
                         {accept, N(condicao), "1", "12", "61", "0", "0", "0", "15/04/2026", "true"}, corpo);
  };
  // The instalment is due in five days, so this covers a cheque being kept and not settled. The
  // names in the body differ from those in the card and cheque test, yet the cheque is still
  // reached, so the server goes by the order of the pairs and not by their names.
  auto Pre = [&](int tipo, const std::string& cheques) {
    return rest().Chamar("TdmServerFinanceiro", "UpdateLancarCondicaoPagtoDocPre", {N(tipo), "41"},
                         "{\"C\": " + Condicao("30", 1) +
                             ", \"P\": " + Parcelas({Parcela(1, "30", Dia(5), tipoCheque_)}) +
                             ", \"K\": [null], \"Q\": " + cheques + "}");
  };
  // Both counts must be taken before the table below, because building it already sends the
  // requests.
  const std::int64_t condicoes = Num("SELECT COUNT(*) FROM TCONDICAO_PAGAMENTO_DOCUMENTO");
  const std::int64_t cheques = Num("SELECT COUNT(*) FROM TCHEQUES");

  // The calls run in the order of the entries while the array is initialised, and the loop
  // afterwards only compares the stored answers, so the row counts at the end cover all the cases
  // together. The card case misses by two cents: 60 + 39.98 = 99.98 against 100. The linking case
  // asks for a key other than the one already linked, and the message must name the existing one.
  struct Caso {
    const char* nome;
    RespostaRest resposta;
    std::string mensagem;
  } casos[] = {
      {"no condition for the document", Lancar(1, core::tdPedidoVenda, 999, true),
       "A condição de pagamento do Pedido de venda nº999 não foi informada."},
      {"a missing condition", Lancar(1, core::tdPedidoVenda, 999, false, 123456),
       "Não é possível efetuar o lançamento no financeiro, pois nenhuma parcela foi encontrada."},
      {"an account type other than 1 or 2", Lancar(3, core::tdPedidoVenda, 40, true), "Tipo de conta inválida"},
      {"a due card instalment without card data", Aceitar(cartaoHoje, "[[], []]"),
       "Os dados de pagamento de cartão não foram informados."},
      {"a cheque array shorter than the instalments", Aceitar(chequeHoje, "[[], [" + Cheque(0, "15") + "]]"),
       "Os dados de pagamento de cheque não foram informados."},
      {"another document's cheque settled",
       Aceitar(chequeHoje, "[[], [" + Cheque(chequeAlheio, "15") + ", " + Cheque(0, "15") + "]]"),
       "Ocorreu um erro ao lançar os dados de pagamento de cheque."},
      {"another document's cheque kept", Pre(core::tdPedidoVenda, "[" + Cheque(chequeAlheio, "30") + "]"),
       "Ocorreu um erro ao lançar os dados de pagamento de cheque."},
      {"a kind with no company to ask", Pre(core::tdComissao, "[" + Cheque(0, "30") + "]"),
       "Não implementado para esse tipo de documento."},
      {"a card sum that misses the instalment",
       GravarCondicao(0, 0, 0, false, Condicao("100", 1), Parcelas({Parcela(1, "100", Dia(0), tipoCartao_)}),
                      "[" + Cartoes({"60", "39.98"}, "3") + "]"),
       "A soma dos valores das parcelas de cartão não é igual ao valor total da parcela:\r\nParcela: 1\r\n"
       "Parcelas de cartão: R$ 99,98\r\nValor da parcela: R$ 100,00"},
      {"a document linked to another condition",
       rest().Chamar("TdmServerFinanceiro", "VincularCondicaoDocumento",
                     {N(core::tdPedidoVenda), "40", N(condicaoOutra + 1000)}),
       "O Pedido de venda já está vinculada a outro pagamento (" + N(condicaoOutra) + ")."},
      {"a condition that is no dataset",
       rest().Chamar("TdmServerFinanceiro", "UpdateLancarCondicaoPagtoDoc", {"0", "0", "0", "false"},
                     "[{\"nao\": 1}, []]"),
       "Não foi possível lançar a condição de pagamento do documento."},
  };
  for (const Caso& c : casos) {
    // Checked without stopping, so one failing case does not hide the others; the case name tells
    // them apart in the output.
    EXPECT_EQ(c.resposta.status, 500) << c.nome << ": " << c.resposta.corpo;
    EXPECT_EQ(c.resposta.json.value("erro", ""), c.mensagem) << c.nome;
  }
  EXPECT_EQ(LinhasLancamento(), 0);
  // Some of the refused calls save a condition, so an unchanged count shows that none of them left
  // one behind.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TCONDICAO_PAGAMENTO_DOCUMENTO"), condicoes);
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TCHEQUES"), cheques);
  // The other document's cheque was offered for settling and for keeping, and must have been
  // turned into neither.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TCHEQUES WHERE CHAVE = " + N(chequeAlheio) + " AND NTIPO = 2"), 1);
}

TEST_F(LancamentoQuitacaoTest, WithoutSettlementTheInstalmentsMustAddUpToTheDocument) {
  // The condition's own total says 100; its instalments add up to 110.
  const RespostaRest condicao = GravarCondicao(
      0, 0, 0, false, Condicao("100", 2),
      Parcelas({Parcela(1, "60", Dia(-1), c_.dinheiroReceber), Parcela(2, "50", Dia(0), c_.dinheiroReceber)}));
  ASSERT_EQ(condicao.status, 200) << condicao.corpo;
  // Hides the fixture's Lancar within this test. It calls the posting without settlement, which
  // takes the document's total, and it passes the condition by key because the condition was saved
  // without a document to be found by.
  auto Lancar = [&](const char* total) {
    return rest().Chamar(
        "TdmServerFinanceiro", "LancarDocumentoFinanceiro",
        {N(c_.empresa), condicao.json.at(0).dump(), "1", "12", "30", "0", "0", "0", "15/04/2026", total});
  };
  // The sum 60 + 50 = 110 is compared with the total sent in the call. The 100 stored on the
  // condition plays no part: this total is refused although it agrees with the condition, and 110
  // is accepted below although it does not.
  const RespostaRest recusada = Lancar("100");
  EXPECT_EQ(recusada.status, 500);
  EXPECT_EQ(recusada.json.value("erro", ""),
            "A soma dos valores das parcelas não é igual ao valor total do documento:\r\nSoma das parcelas: R$ "
            "110,00\r\nValor do documento: R$ 100,00");
  EXPECT_EQ(LinhasLancamento(), 0);
  const RespostaRest r = Lancar("110");
  ASSERT_EQ(r.status, 200) << r.corpo;
  // Posted as they are: nothing is settled, due or not.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NSTATUS = 1 AND NDOCORIGEM = 30"), 2);
  // Both instalments are due, yesterday and today, so the absence of payments comes from the
  // method called and not from the dates.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TPAGAMENTOSRECEBIDOS"), 0);
}

TEST_F(LancamentoQuitacaoTest, FleetPostingsAreCreatedPostedAndSettledInOneCall) {
  // Has to come before RegistrarFrota: with no fleet service registered, the server refuses the
  // kind with the message checked here.
  const RespostaRest semFrota = rest().Chamar("TdmServerFinanceiro", "UpdateInserirLancarEQuitarDocumentos", {"3"},
                                              "[{\"a\": [], \"b\": [], \"c\": []}]");
  EXPECT_EQ(semFrota.status, 500);
  EXPECT_EQ(semFrota.json.value("erro", ""), "Não implementado para esse tipo de documento.");

  std::vector<int> criados;
  ServicosFrota frota;
  const int empresa = c_.empresa, cliente = c_.entidade;
  // Stands in for the fleet module: it ignores the posting data and hands out made-up document
  // keys from 900 upwards. The company, the client and the date it returns must show up on the
  // account, since the request itself does not carry them. The list is captured by reference so
  // the test can see how many documents were created.
  frota.CriarLancamentoFrota = [&criados, empresa, cliente](core::RequestContext&, const nlohmann::ordered_json&) {
    criados.push_back(900 + static_cast<int>(criados.size()));
    return LancamentoFrotaCriado{criados.back(), empresa, 0, 0, cliente, core::DateTime::FromDate(2026, 4, 30)};
  };
  Origens().RegistrarFrota(std::move(frota));
  ManipuladorOrigem uso;
  // Reports success so that the posting can go on; the test does not look at when it is called.
  uso.MarcarLancado = [](core::RequestContext&, int, bool) { return true; };
  Origens().Registrar(core::tdUtilizacaoFrota, std::move(uso));

  // The instalment fell due two days ago, so it has to be settled in the same call. The single
  // null in CARTOES and in CHEQUES answers for the one instalment, which is paid in cash.
  const std::string documento = "{\"LANCAMENTO\": [], \"CONDICAO\": " + Condicao("80", 1) +
                                ", \"PARCELAS\": " + Parcelas({Parcela(1, "80", Dia(-2), c_.dinheiroReceber)}) +
                                ", \"CARTOES\": [null], \"CHEQUES\": [null]}";
  const RespostaRest r =
      rest().Chamar("TdmServerFinanceiro", "UpdateInserirLancarEQuitarDocumentos", {"3"}, "[" + documento + "]");
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(r.json, nlohmann::json::array({true}));
  // One document in the request must create one fleet posting, and its key is the one the queries
  // below look for.
  ASSERT_EQ(criados, std::vector<int>{900});
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = 3 AND NDOCORIGEM = 900 AND NSTATUS = 2"
                " AND NCHENTIDADE = " +
                N(c_.entidade) + " AND DTCOMPETENCIA = '2026-04-30'"),
            1);
  // The condition was sent inside the same request, so its link to the new document must have been
  // written by this call.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TVINCULO_DOC_COND_PAG_DOC WHERE NORIGEM_DOCUMENTO = 3 AND NDOCUMENTO = 900"), 1);

  // An empty list is not an error: the answer is false, where a processed one gives true.
  const RespostaRest vazio = rest().Chamar("TdmServerFinanceiro", "UpdateInserirLancarEQuitarDocumentos", {"3"}, "[]");
  EXPECT_EQ(vazio.json, nlohmann::json::array({false}));
}

}  // namespace
}  // namespace kvt::finance::testes
