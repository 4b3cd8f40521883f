// Receipts issued from receipt books over HTTP with the client library:
// the numbers of a book used up, the range and duplicate checks of issuing
// and of the generic writes, and a duplicate issued by two requests at once.

#include <gtest/gtest.h>

#include <future>
#include <string>

#include <nlohmann/json.hpp>

#include "core/db/transaction_scope.h"
#include "finance/posting/server_financeiro.h"
#include "finance/receipts/recibos.h"
#include "finance/tests/financeiro_teste.h"
#include "testing/contexto.h"
#include "testing/espera.h"

namespace kvt::finance::testes {
namespace {

// Drives receipt issuing over REST and reads the outcome back from TRECIBOS with SQL of its own.
// Tests create books with Talao, issue through Emitir or write through the generic Inserir and
// Atualizar, then compare the whole text of Recibos with the rows expected, so a stray row fails
// as well as a missing one. The race test departs from this path: one of its two requests is a
// direct call of UpdateEmitirRecibo inside a transaction the test keeps open.
class RecibosTest : public FinanceiroServidorTeste {
 protected:
  void SetUp() override {
    FinanceiroServidorTeste::SetUp();
    empresa_ = static_cast<int>(banco().Inteiro("SELECT MIN(CHAVE) FROM TEMPRESAS"));
  }
  // Creates the book through the generic insert and finds its key as the highest CHAVE, which
  // holds because a test creates its books one after another.
  int Talao(int inicial, int final) {
    const kvt::teste::RespostaRest r = Inserir("TBD_TaloesRecibo", {{"TDESCRICAO", "Talão"},
                                                                    {"NCHEMPRESA", empresa_},
                                                                    {"NNUMERO_INICIAL", inicial},
                                                                    {"NNUMERO_FINAL", final},
                                                                    {"TPREFIXO_NUMERACAO", "A-"},
                                                                    {"TSUFIXO_NUMERACAO", "/B"},
                                                                    {"LATIVO", 1}});
    // A helper that returns a value cannot use ASSERT_, so a refused insert is reported here and
    // the run goes on with whatever key MAX finds.
    EXPECT_EQ(r.status, 200) << r.corpo;
    return static_cast<int>(banco().Inteiro("SELECT MAX(CHAVE) FROM TTALOES_RECIBO"));
  }
  kvt::teste::RespostaRest Emitir(int talao, int conta, int tipo, int numero) {
    return rest().Chamar("TdmServerFinanceiro", "UpdateEmitirRecibo",
                         {std::to_string(talao), std::to_string(conta), std::to_string(tipo), std::to_string(numero)});
  }
  // Asking reserves nothing: two calls in a row give the same number until a receipt is issued
  // with it.
  int Proximo(int talao) {
    const kvt::teste::RespostaRest r =
        rest().Chamar("TdmServerFinanceiro", "GetProximoNumeroRecibo", {std::to_string(talao)});
    EXPECT_EQ(r.status, 200) << r.corpo;
    return r.json.at(0).get<int>();
  }
  // The receipts of the book: number as printed, account, type, printed.
  std::string Recibos(int talao) {
    // The inner ORDER BY gives LIST its rows in number order. An item reads like A-10/B:5:1:0,
    // that is printed number, account, type and printed flag; COALESCE turns the NULL of a book
    // without receipts into an empty text.
    return banco().Texto(
        "SELECT COALESCE(LIST(TPREFIXO_NUMERACAO || NNUMERO_RECIBO || TSUFIXO_NUMERACAO || ':' || NCONTAPAGAMENTO || "
        "':' || NTIPOCONTAPAGAMENTO || ':' || LIMPRESSO, ' '), '') FROM (SELECT * FROM TRECIBOS WHERE "
        "NCHTALAO_RECIBO = " +
        std::to_string(talao) + " ORDER BY NNUMERO_RECIBO)");
  }
  int empresa_ = 0;
};

TEST_F(RecibosTest, ABookIsUsedUpNumberByNumber) {
  const int talao = Talao(100, 150);
  EXPECT_EQ(Proximo(talao), 100);
  // Each round asks the server for its number, so the loop ends when 151 comes back after 150. The
  // ASSERT inside matters: a refused issue would leave the next number unchanged and the loop
  // would not end.
  for (int numero = Proximo(talao); numero <= 150; numero = Proximo(talao)) {
    // Accounts differ per receipt and the types alternate: number 100 goes to account 1100 with
    // type 1, number 101 to account 1101 with type 2.
    const kvt::teste::RespostaRest r = Emitir(talao, 1000 + numero, numero % 2 + 1, numero);
    ASSERT_EQ(r.json, nlohmann::json::array({true})) << numero << " " << r.corpo;
  }
  EXPECT_EQ(Proximo(talao), 151);
  EXPECT_EQ(Emitir(talao, 7, 1, 151).Erro(), "Para este talão, o número do recibo não pode ser maior que 150.");
  EXPECT_EQ(Emitir(talao, 7, 1, 120).Erro(), "O recibo de número 120 já foi emitido para esse talão.");
  EXPECT_EQ(Proximo(999999), 0);
  // Printed with the book's prefix and suffix, not yet printed.
  EXPECT_EQ(Recibos(talao).substr(0, 32), "A-100/B:1100:1:0 A-101/B:1101:2:");
  EXPECT_EQ(banco().Coluna("TBD_Recibos.SQLPesquisa", {}, 3).substr(0, 15), "A-100/B|A-101/B");

  // The lookup needs account and type together: 1101 was issued with type 2, so asking for it with
  // type 1 answers 0.
  const kvt::teste::RespostaRest recibo = rest().Chamar("TdmServerFinanceiro", "GetReciboJaEmitido", {"1101", "2"});
  EXPECT_EQ(recibo.json.at(0).get<int>(),
            banco().Inteiro("SELECT CHAVE FROM TRECIBOS WHERE NCONTAPAGAMENTO = 1101 AND NTIPOCONTAPAGAMENTO = 2"));
  EXPECT_EQ(rest().Chamar("TdmServerFinanceiro", "GetReciboJaEmitido", {"1101", "1"}).json, nlohmann::json::array({0}));
}

TEST_F(RecibosTest, IssuingIsCheckedAndLeavesNothingWhenRefused) {
  const int talao = Talao(10, 0);  // no upper bound
  const int outro = Talao(1, 20);
  ASSERT_EQ(Emitir(talao, 5, 1, 10).json, nlohmann::json::array({true}));
  struct Caso {
    int talao, tipo, numero;
    std::string erro;  // empty: issued
  } casos[] = {
      {talao, 1, 100000, ""},
      {outro, 2, 10, ""},  // the same number in another book
      {talao, 1, 10, "O recibo de número 10 já foi emitido para esse talão."},
      {talao, 1, 9, "Para este talão, o número do recibo não pode ser menor que 10."},
      {999999, 1, 10, "Talão 999999 não encontrado."},
      {talao, 3, 11, "Tipo de conta inválida"},
  };
  // The cases run in order on the state left by the issue of number 10 above, which the duplicate
  // case relies on. Every case uses account 5, so one account may hold several receipts.
  for (const Caso& c : casos) {
    const kvt::teste::RespostaRest r = Emitir(c.talao, 5, c.tipo, c.numero);
    if (c.erro.empty()) {
      EXPECT_EQ(r.json, nlohmann::json::array({true})) << c.numero << r.corpo;
    } else {
      EXPECT_EQ(r.status, 500) << c.erro;
      EXPECT_EQ(r.Erro(), c.erro);
    }
  }
  // Just the first issue and the one accepted case remain in this book; the refusals added no row.
  EXPECT_EQ(Recibos(talao), "A-10/B:5:1:0 A-100000/B:5:1:0");
  EXPECT_EQ(Recibos(outro), "A-10/B:5:2:0");
}

TEST_F(RecibosTest, TheGenericWritesCheckTheNumberToo) {
  const int talao = Talao(1, 5);
  ASSERT_EQ(Emitir(talao, 5, 1, 1).status, 200);
  ASSERT_EQ(Emitir(talao, 6, 1, 2).status, 200);
  // The query names no book, which works because number 1 is issued once in this test.
  const int primeiro = static_cast<int>(banco().Inteiro("SELECT CHAVE FROM TRECIBOS WHERE NNUMERO_RECIBO = 1"));
  struct Caso {
    nlohmann::json valores;
    std::string erro;
  } casos[] = {
      {{{"NCHTALAO_RECIBO", talao}, {"NNUMERO_RECIBO", 2}}, "Já foi emitido um recibo com o número 2."},
      {{{"NCHTALAO_RECIBO", talao}, {"NNUMERO_RECIBO", 6}},
       "Para este talão, o número do recibo não pode ser maior que 5."},
      {{{"NNUMERO_RECIBO", 2}}, "Já foi emitido um recibo com o número 2."},  // the stored book
      {{{"NCHTALAO_RECIBO", 0}}, "Talão 0 não encontrado."},
      {{{"NNUMERO_RECIBO", 1}}, ""},  // its own number
      {{{"LIMPRESSO", 1}}, ""},       // neither named: the stored ones pass
  };
  for (const Caso& c : casos) {
    // Every case updates the same receipt and sends just the columns it names, so the check has to
    // complete book and number from the stored row.
    const kvt::teste::RespostaRest r = Atualizar("TBD_Recibos", primeiro, c.valores);
    EXPECT_EQ(r.Erro(), c.erro) << c.valores.dump();
  }
  // The refused updates left number 1 in place, and the last case set its printed flag, hence the
  // final 1 of the first item.
  EXPECT_EQ(Recibos(talao), "A-1/B:5:1:1 A-2/B:6:1:0");
  const kvt::teste::RespostaRest novo =
      Inserir("TBD_Recibos", {{"NCHTALAO_RECIBO", talao}, {"NNUMERO_RECIBO", 2}, {"NCONTAPAGAMENTO", 9}});
  EXPECT_EQ(novo.Erro(), "Já foi emitido um recibo com o número 2.");
}

TEST_F(RecibosTest, TwoRequestsIssuingTheSameNumberAtOnce) {
  const int talao = Talao(1, 0);
  // Declared before the block so that it is destroyed after the open transaction. A future from
  // std::async waits in its destructor, and an early exit from the block must first end the
  // transaction that the other request is waiting for.
  std::future<kvt::teste::RespostaRest> outra;
  {
    // One request has issued 7 and not yet committed when the other asks
    // for 7 too: its check of the book (or its write) waits for the first.
    core::db::TransactionScope aberta(ctx().Conexao());
    // Built on the same context as the transaction above, so the receipt is written inside it and
    // stays uncommitted.
    TdmServerFinanceiro modulo(ctx());
    ASSERT_TRUE(UpdateEmitirRecibo(modulo, talao, 1, 1, 7));
    outra = std::async(std::launch::async, [&] { return Emitir(talao, 2, 1, 7); });
    const auto monitor = kvt::teste::ContextoDoPool(pool());
    // Commits only after another connection is seen running a statement on TRECIBOS; otherwise the
    // second request might start after the commit and nothing would overlap. The monitor's own
    // connection is left out because its query text contains the table name too.
    ASSERT_TRUE(kvt::teste::EsperarAte([&] {
      monitor->LiberarConexao();  // each look sees the engine anew
      return monitor->Conexao().ScalarInteger(
                 "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$ATTACHMENT_ID <> "
                 "CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING ' TRECIBOS'") > 0;
    }));
    aberta.Commit();
  }
  const kvt::teste::RespostaRest r = outra.get();
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.Erro(), "O recibo de número 7 já foi emitido para esse talão.");
  // Account 1 holds number 7; the request for account 2 wrote nothing.
  EXPECT_EQ(Recibos(talao), "A-7/B:1:1:0");
}

}  // namespace
}  // namespace kvt::finance::testes
