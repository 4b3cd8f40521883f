// Posting accounts over HTTP with the client library: one account, the
// instalments of a document's condition and the instalments a client sends.
// A refused call leaves no row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/context/request_context.h"
#include "core/json/dataset_json.h"
#include "finance/tests/financeiro_teste.h"

namespace kvt::finance::testes {
namespace {

// Tests post through rest() and then read the tables with banco(), so what they check is the rows
// the server really stored and not only its answer. The keys of the basic records are kept in c_
// and are pasted into both the calls and the queries.
class LancamentoContasTest : public FinanceiroServidorTeste {
 protected:
  void SetUp() override {
    FinanceiroServidorTeste::SetUp();
    c_ = banco().CriarCadastroBasico();
  }

  // A condition document with instalments of these totals, due on these days.
  int Condicao(const char* valor, const std::vector<std::pair<const char*, const char*>>& parcelas) {
    // The amount is pasted into the SQL text, so it needs a decimal point, while the HTTP calls
    // take a decimal comma. It fills both NVALOR and NVALORTOTAL, and nothing here compares it
    // with the instalments; the caller has to pass a matching sum where that matters.
    const int condicao = banco().Inserir("TCONDICAO_PAGAMENTO_DOCUMENTO", "NVALOR, NVALORTOTAL, NQTD_PARCELAS",
                                         std::string(valor) + ", " + valor + ", " + std::to_string(parcelas.size()));
    int numero = 0;
    for (const auto& [total, vencimento] : parcelas) {
      // Instalments are numbered from 1 in the order of the list. With interest, additions and
      // discount at zero, NVALOR equals NVALORTOTAL. All of them get the cash receivable type, so
      // the accounts posted from them can be expected in that type's bank account.
      banco().Inserir("TPARCELAS_COND_PAGAMENTO_DOC",
                      "NCHCOND_PAGAMENTO_DOC, NPARCELA, NVALOR, NJUROS, NACRESCIMOS, NDESCONTO, NVALORTOTAL, "
                      "DDATA_VENCIMENTO, NCHTIPO_PAGAMENTO",
                      std::to_string(condicao) + ", " + std::to_string(++numero) + ", " + total + ", 0, 0, 0, " +
                          total + ", '" + vencimento + "', " + std::to_string(c_.dinheiroReceber));
    }
    return condicao;
  }

  kvt::teste::RespostaRest LancarDocumento(int condicao, int tipoConta, const char* valorTotal) {
    // The arguments are positional. Document type 12 and number 44 are fixed here because the
    // listing query in the test below looks the accounts up by the same pair, and 15/04/2026 is
    // expected back as their competence.
    return rest().Chamar("TdmServerFinanceiro", "LancarDocumentoFinanceiro",
                         {std::to_string(c_.empresa), std::to_string(condicao), std::to_string(tipoConta), "12", "44",
                          std::to_string(c_.entidade), "0", "0", "15/04/2026", valorTotal});
  }

  // Counts the whole table without a filter, so the expected values hold only while a test starts
  // with no accounts in it.
  std::int64_t Contas(const char* tabela) { return banco().Inteiro(std::string("SELECT COUNT(*) FROM ") + tabela); }

  CadastroBasico c_;
};

TEST_F(LancamentoContasTest, OneAccountTakesItsCompetenceAndDescriptionByOrigin) {
  const core::DateTime marco31 = core::DateTime::FromDate(2026, 3, 31);
  // The due date travels as the whole-day serial number, not as date text like the other dates
  // sent in this test file.
  const std::string vencimento = std::to_string(static_cast<int>(marco31.Serial()));
  // Origins 5 and 4 take the month before the due date as competence: 31 March less one month has
  // no 31 February and falls on the 28th. Origins 1 and 7 keep the due date itself. The last case
  // has no entity, so its description is built from the bank account instead of the client's name.
  struct Caso {
    int origem;
    int entidade;
    int contaBancaria;  // 0: the payment type's
    const char* competencia;
    const char* descricao;
  } casos[] = {
      {5, c_.entidade, 0, "28/02/2026", "Cliente Teste"},
      {4, c_.entidade, 0, "28/02/2026", "Cliente Teste"},
      {1, c_.entidade, 0, "31/03/2026", "Cliente Teste"},
      {7, 0, c_.contaBancaria, "31/03/2026", "Fatura do cartão (Main | Ag: 0001 | Cc: 12345-6)"},
  };
  for (const Caso& c : casos) {
    const kvt::teste::RespostaRest r = rest().Chamar(
        "TdmServerFinanceiro", "LancarNovaConta",
        {std::to_string(c_.empresa), "2", std::to_string(c.origem), "9", "100,5", std::to_string(c.entidade), "0",
         std::to_string(c_.dinheiroPagar), std::to_string(c.contaBancaria), vencimento});
    // Must stop the test here, because the answer of a refused call does not hold the new
    // account's key that the next line takes from the array.
    ASSERT_EQ(r.status, 200) << r.corpo;
    // The answer is an array whose first element is the new key; dump() turns the number into text
    // that can go straight into the SQL.
    const std::string chave = r.json.at(0).dump();
    EXPECT_EQ(banco().Texto("SELECT TDESCRICAO FROM TCONTASPAGAR WHERE CHAVE = " + chave), c.descricao);
    EXPECT_EQ(banco().Texto("SELECT CAST(DTCOMPETENCIA AS DATE) FROM TCONTASPAGAR WHERE CHAVE = " + chave),
              c.competencia);
    // The payment type's own bank account, an open single instalment.
    EXPECT_EQ(banco().Inteiro("SELECT NCONTABANCARIA * 1000 + NSTATUS * 100 + NPARCELA * 10 + NQTDPARCELA"
                              "  FROM TCONTASPAGAR WHERE CHAVE = " +
                              chave),
              c_.contaBancaria * 1000 + 111);
  }
}

TEST_F(LancamentoContasTest, AnInvalidAccountTypeIsRefusedBeforeAnythingIsWritten) {
  // The second argument, 3, is the account type under test. It selects neither payables nor
  // receivables, which is why both tables are counted afterwards.
  const kvt::teste::RespostaRest r =
      rest().Chamar("TdmServerFinanceiro", "LancarNovaConta", {"1", "3", "1", "0", "10", "0", "0", "0", "0", "46000"});
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.json.value("erro", ""), "Tipo de conta inválida");
  EXPECT_EQ(Contas("TCONTASPAGAR") + Contas("TCONTASRECEBER"), 0);
}

TEST_F(LancamentoContasTest, ADocumentIsPostedWhenItsInstalmentsAddUpToTheCent) {
  // The instalments add up to 33.33 + 33.34 + 33.34 = 100.01. A document of 99,99 is two cents
  // away and is refused, while one of 100,00 is a single cent away and is accepted below.
  const int condicao = Condicao("100.01", {{"33.33", "2026-04-10"}, {"33.34", "2026-05-10"}, {"33.34", "2026-06-10"}});
  const kvt::teste::RespostaRest recusada = LancarDocumento(condicao, 1, "99,99");
  EXPECT_EQ(recusada.status, 500);
  EXPECT_EQ(recusada.json.value("erro", ""),
            "A soma dos valores das parcelas não é igual ao valor total do documento:\r\nSoma das parcelas: R$ "
            "100,01\r\nValor do documento: R$ 99,99");
  EXPECT_EQ(Contas("TCONTASRECEBER"), 0);

  // The refusal left the condition usable, so the same key is posted again with a total within the
  // tolerance.
  const kvt::teste::RespostaRest r = LancarDocumento(condicao, 1, "100,00");
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(r.json, nlohmann::json::array({true}));
  // The accepted cent of difference is not spread over the accounts: they keep the instalments'
  // own amounts, which still add up to 100,01 and not to the document's 100,00.
  EXPECT_EQ(banco().Coluna("TBD_Financeiro.SQLListaContasDocumento", {{"TIPODOC", 12}, {"DOCUMENTO", 44}}, 5),
            "33,33|33,34|33,34");
  // All three accounts share the competence sent in the call, although they fall due in April, May
  // and June.
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NSTATUS = 1 AND NQTDPARCELA = 3"
                            " AND NCHENTIDADE = " +
                            std::to_string(c_.entidade) + " AND NCONTABANCARIA = " + std::to_string(c_.contaBancaria) +
                            " AND DTCOMPETENCIA = '2026-04-15'"),
            3);
  // Every account written passes the audit of the generic writes.
  EXPECT_GE(banco().Inteiro("SELECT COUNT(*) FROM TAUDITORIAGERAL WHERE TTABELA = 'TCONTASRECEBER'"), 3);
}

TEST_F(LancamentoContasTest, AMissingConditionPostsNothing) {
  // No condition is created in this test, so key 999 finds no instalments. Account type 2 posts to
  // payables, hence the table counted at the end.
  const kvt::teste::RespostaRest r = LancarDocumento(999, 2, "10");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.json.value("erro", ""),
            "Não é possível efetuar o lançamento no financeiro, pois nenhuma parcela foi encontrada.");
  EXPECT_EQ(Contas("TCONTASPAGAR"), 0);
}

TEST_F(LancamentoContasTest, ClientInstalmentsArePostedInRowOrderWithThePreviousMonthAsCompetence) {
  // The rows are made by the database so that the dataset carries real column names and types.
  // RDB$DATABASE has one row, so each SELECT gives one instalment; the casts in the first fix the
  // types and its aliases name the columns for the second.
  core::db::RowSet linhas = ctx().Conexao().Query(
      "SELECT CAST('2026-03-31' AS TIMESTAMP) DATA_VENCIMENTO, CAST(50 AS DOUBLE PRECISION) NVALOR,"
      " CAST(0 AS DOUBLE PRECISION) NJUROS, CAST(0 AS DOUBLE PRECISION) NDESCONTO,"
      " CAST(0 AS DOUBLE PRECISION) NACRESCIMOS, CAST(50 AS DOUBLE PRECISION) NVALORTOTAL, 1 NPARCELA,"
      " " +
      std::to_string(c_.dinheiroReceber) +
      " NCHTIPO_PAGAMENTO, 1 PARCELA FROM RDB$DATABASE"
      " UNION ALL "
      "SELECT CAST('2026-04-30' AS TIMESTAMP), 60, 0, 0, 0, 60, 2, " +
      std::to_string(c_.dinheiroReceber) + ", 2 FROM RDB$DATABASE");
  const std::string parcelas = core::KVTClientDataSetToJson(linhas);
  const kvt::teste::RespostaRest r =
      rest().Chamar("TdmServerFinanceiro", "UpdateLancarNovaContaComParcelas",
                    {std::to_string(c_.empresa), "1", "1", "0", std::to_string(c_.entidade), "Maria", "01/01/2026",
                     "true", "true", "0", std::to_string(c_.contaBancaria), "Obs", "0"},
                    parcelas);
  ASSERT_EQ(r.status, 200) << r.corpo;
  ASSERT_EQ(r.json.size(), 2u);
  const std::string primeira = r.json[0].dump(), segunda = r.json[1].dump();
  // Rising keys show that the first row of the dataset was written first and that the answer lists
  // the keys in that same order.
  EXPECT_LT(r.json[0].get<int>(), r.json[1].get<int>());
  // 31/03/2026 less one month is cut to the last day of February.
  EXPECT_EQ(banco().Texto("SELECT CAST(DTCOMPETENCIA AS DATE) FROM TCONTASRECEBER WHERE CHAVE = " + primeira),
            "28/02/2026");
  // 30/04/2026 less one month keeps its day and gives 30/03, not the end of March, so the rule is
  // a month subtracted and not a move to the month's last day.
  EXPECT_EQ(banco().Texto("SELECT CAST(DTCOMPETENCIA AS DATE) FROM TCONTASRECEBER WHERE CHAVE = " + segunda),
            "30/03/2026");
  // The count of 2 is not a column of the dataset sent, which holds two rows.
  EXPECT_EQ(banco().Texto("SELECT TDESCRICAO || '/' || LBOLETOEMMAOS || '/' || NQTDPARCELA FROM TCONTASRECEBER"
                          " WHERE CHAVE = " +
                          segunda),
            "Maria/T/2");

  // The body is valid JSON but has no dataset structure. The final count of 2 is the pair posted
  // above, so the refused call added nothing.
  const kvt::teste::RespostaRest ruim = rest().Chamar(
      "TdmServerFinanceiro", "UpdateLancarNovaContaComParcelas",
      {std::to_string(c_.empresa), "1", "1", "0", "0", "", "01/01/2026", "false", "false", "0", "0", "", "0"},
      "[{\"nao\": \"um dataset\"}]");
  EXPECT_EQ(ruim.status, 500);
  EXPECT_EQ(Contas("TCONTASRECEBER"), 2);
}

}  // namespace
}  // namespace kvt::finance::testes
