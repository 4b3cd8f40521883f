// Card receipts deposited by the daily job on a pinned clock and one of
// them reversed; card invoices closed and undone; instalment options
// copied and computed. The job calls the real card module through the
// real dispatcher; the other calls go over HTTP with the client library.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/db/transaction_scope.h"
#include "core/system_tables/usuario.h"
#include "core/types/date_time.h"
#include "core/types/regional.h"
#include "finance/tests/pagamento_teste.h"
#include "rest/registro_modulos.h"
#include "server/http/despachante_rest.h"
#include "server/http/servidor_http.h"
#include "server/jobs/agendador.h"
#include "testing/contexto.h"
#include "testing/espera.h"
#include "testing/log_teste.h"
#include "testing/rest/cliente_http_teste.h"

namespace kvt::finance::testes {
namespace {

using core::DateTime;

// Runs the card flows end to end and checks them by reading the tables back with SQL. The fixture
// owns one clock value, shared by the dispatcher and the scheduler, so moving it and calling Tick
// decides which instalments are due. Job calls enter through an adapter that turns a path into a
// GET request, while the other calls use the inherited HTTP client. The first test builds on its
// own state, so its steps cannot be reordered: each balance assumes the deposits and reversals
// before it. The last test stops the server while a database lock keeps a copy waiting.
constexpr const char* kDepositoOk = "Parcelas de cartões a receber depositadas com sucesso.";
// Logged when an instalment of the run failed, even if others went through: the first tick below
// deposits two of the three due and must log this text and not the success one.
constexpr const char* kDepositoErro = "Ocorreu um erro ao depositar as parcelas de cartões a receber.";

class CartoesFaturaTest : public PagamentoTeste {
 protected:
  // The base set-up runs first because despachante() comes from it. The lambda reads agora_ at
  // each call instead of keeping a copy, so a later Em() takes effect without registering the
  // clock again.
  void SetUp() override {
    PagamentoTeste::SetUp();
    despachante().DefinirRelogio([this] { return agora_; });
  }
  // Undone in reverse: the scheduler goes first because its target and its clock both point into
  // this fixture, then the dispatcher drops the lambda that captured this, and the base is torn
  // down last.
  void TearDown() override {
    agendador_.reset();
    despachante().DefinirRelogio({});
    PagamentoTeste::TearDown();
  }

  // The service as the jobs see it: the test's dispatcher, under the
  // service identity, as the running server calls itself.
  class AlvoDespachante : public server::jobs::AlvoJobs {
   public:
    explicit AlvoDespachante(CartoesFaturaTest& t) : t_(t) {}
    bool Ativo() override { return true; }
    bool TemModulo(std::string_view classe) override { return t_.Modulos().Encontrar(classe) != nullptr; }
    // Looks the method up under the GET verb alone, the verb Chamar sends, so a method registered
    // under another verb counts as absent. An unknown class gives false instead of a null
    // dereference.
    bool TemMetodo(std::string_view classe, std::string_view metodo) override {
      const rest::ClasseServidor* c = t_.Modulos().Encontrar(classe);
      return c && c->Encontrar(rest::VerboHttp::Get, metodo) != nullptr;
    }
    // Builds the request by hand and passes it to the dispatcher in the same process, with no
    // socket involved. The path becomes the request target unchanged, so it must already be in the
    // form the dispatcher routes.
    std::optional<server::http::RespostaHttp> Chamar(const std::string& caminho) override {
      server::http::RequisicaoHttp req;
      req.metodo = "GET";
      req.alvo = caminho;
      req.ip = "127.0.0.1";
      return t_.despachante().AtenderComo({core::TBD_Usuario::kChaveServico, "Volmar", req.ip, {}}, req);
    }

   private:
    CartoesFaturaTest& t_;
  };

  // Created on first use and then kept for the whole test, so what the scheduler remembers between
  // ticks survives. A new one for each tick would make the check that a finished day is not run
  // again meaningless.
  server::jobs::Agendador& Agendador() {
    if (!agendador_) {
      agendador_ = std::make_unique<server::jobs::Agendador>(std::make_unique<AlvoDespachante>(*this),
                                                             [this] { return agora_; });
    }
    return *agendador_;
  }
  // Moves the shared clock to a day and full hour of December 2026; nothing runs until Tick or a
  // request is made.
  void Em(int dia, int hora) { agora_ = DateTime::FromParts({2026, 12, dia}, {hora, 0}); }

  // A card receipt instalment of 100.00 (operator fee 3 %) of the payment,
  // expected on that day of December, deposited through the operation.
  int Parcela(int pagamento, int dia, int operacao, int empresa) {
    // With a value of 100 and an operator fee of 3 %, a deposit credits 97.00. The row starts with
    // LEFETIVADO 'F', which is how the job finds it open. The day goes into the date literal
    // without zero padding, and the callers pass two-digit days.
    return banco().Inserir("TPAGAMENTOSCARTAO",
                           "NCONTABANCARIA, NPARCELAS, NPARCELA, NVALORPARCELA, NCHPAGAMENTO, NTIPO, NTAXA_OPERADORA, "
                           "DTPREVISTADEBITO, LEFETIVADO, NOPERACAOBANCARIA, NCHEMPRESA",
                           std::to_string(c_.contaBancaria) + ", 1, 1, 100, " + std::to_string(pagamento) +
                               ", 1, 3, '2026-12-" + std::to_string(dia) + "', 'F', " + std::to_string(operacao) +
                               ", " + std::to_string(empresa));
  }
  // Gives "key:flag" pairs in key order, for instance "17:T,18:F", limited to receipts (NTIPO 1).
  // The inner ORDER BY fixes the order the comparisons rely on, which is also the order of
  // insertion.
  std::string Depositadas() {
    return banco().Texto(
        "SELECT LIST(CHAVE || ':' || LEFETIVADO, ',') FROM (SELECT CHAVE, LEFETIVADO FROM "
        "TPAGAMENTOSCARTAO WHERE NTIPO = 1 ORDER BY CHAVE)");
  }
  // The balance is the sum of the movements, every fee has its movement,
  // every deposited instalment its credit.
  void LedgerConsistente(std::int64_t saldo) {
    // The expected balance is in hundredths, so 9700 stands for 97.00.
    EXPECT_EQ(Saldo(), saldo);
    // A fee row carries the key of the movement it belongs to. This counts links whose movement no
    // longer exists, as would happen if a movement were deleted without its fee.
    EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TMOVIMENTACAOBANCARIA T WHERE T.NCHMOVIMENTACAO_TAXA IS NOT NULL "
                              "AND NOT EXISTS (SELECT 1 FROM TMOVIMENTACAOBANCARIA M WHERE M.CHAVE = "
                              "T.NCHMOVIMENTACAO_TAXA)"),
              0);
    // The opposite case, a fee row with no link at all. A reversed fee is described as "Estorno:
    // Taxa...", so the prefix test leaves it out.
    EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TMOVIMENTACAOBANCARIA WHERE NTIPO = 2 AND "
                              "NCHMOVIMENTACAO_TAXA IS NULL AND TDESCRICAO STARTING WITH 'Taxa'"),
              0);
  }

  // Stays default-constructed in the tests that do not call Em, as they do not depend on the day.
  DateTime agora_;
  std::unique_ptr<server::jobs::Agendador> agendador_;
};

TEST_F(CartoesFaturaTest, TheDailyJobDepositsWhatFellDueAndRetriesAFailingInstalment) {
  // The operation charges 1.50 per deposit, so one instalment moves the balance by 97.00 - 1.50 =
  // 95.50, written below as 9700 - 150.
  const int operacao = Operacao(2, "1.5");
  const int cartaoTipo = TipoPagamento(1, 2);
  // Deposits for a company need this row to know which payment type its fees take. Only the main
  // company gets one here, which is what makes the other company's instalment fail.
  banco().Executar("INSERT INTO TCONFIGFINANCEIRO (NCHEMPRESA, NTIPOPAGAMENTOTAXAOP_BANCARIAS) VALUES (" +
                   std::to_string(c_.empresa) + ", " + std::to_string(TipoPagamento(2, 0)) + ")");
  const int conta = Conta(1, "400");
  ASSERT_EQ(CriarParcelas(1, conta, Pagamentos({{cartaoTipo, "400", 0}})).status, 200);
  // The highest key is the payment just created, as nothing else inserts payments in between.
  const int pagamento = static_cast<int>(banco().Inteiro("SELECT MAX(CHAVE) FROM TPAGAMENTOSRECEBIDOS"));
  // A company without the fee payment type: its instalment cannot be
  // deposited until the type is configured.
  const int outra = banco().Inserir("TEMPRESAS", "TDESCRICAO", "'Filial'");
  // Inserted in the order the listings are compared in: one overdue, one due today, one due today
  // that will fail, and one not due until the 15th.
  const int ontem = Parcela(pagamento, 13, operacao, c_.empresa);
  const int hoje = Parcela(pagamento, 14, operacao, c_.empresa);
  const int falha = Parcela(pagamento, 14, operacao, outra);
  const int amanha = Parcela(pagamento, 15, operacao, c_.empresa);
  const std::string o = std::to_string(ontem), h = std::to_string(hoje), f = std::to_string(falha),
                    a = std::to_string(amanha);

  // Starts before the first tick and stays open through the second, so its counts add up over
  // both.
  const kvt::teste::LinhasNovasDoLog log;
  Em(14, 9);
  Agendador().Tick();
  // The failing instalment stays 'F' while the other two are kept, so one failure does not roll
  // back the whole run. The one for the 15th is not yet due.
  EXPECT_EQ(Depositadas(), o + ":T," + h + ":T," + f + ":F," + a + ":F");
  // Two deposits give 2 * 95.50 = 191.00, so the failed attempt must have left neither a credit
  // nor a fee.
  LedgerConsistente(2 * (9700 - 150));
  EXPECT_NE(log.Contar("Ocorreu um erro ao depositar a parcela de cartão " + f + ": O tipo de pagamento para taxas"), 0)
      << log.Todas();
  EXPECT_NE(log.Contar(kDepositoErro), 0);
  EXPECT_EQ(log.Contar(kDepositoOk), 0);
  // Each deposit on its instalment's expected day, at the request's time.
  EXPECT_EQ(banco().Texto("SELECT LIST(CAST(DTDEBITO AS VARCHAR(30)), ',') FROM (SELECT DTDEBITO FROM "
                          "TPAGAMENTOSCARTAO WHERE LEFETIVADO = 'T' ORDER BY CHAVE)"),
            "2026-12-13 09:00:00.0000,2026-12-14 09:00:00.0000");

  // Configured, the failed one goes at the next tick; then the day is done.
  banco().Executar("UPDATE OR INSERT INTO TCONFIGFINANCEIRO (NCHEMPRESA, NTIPOPAGAMENTOTAXAOP_BANCARIAS) VALUES (" +
                   std::to_string(outra) + ", " + std::to_string(TipoPagamento(2, 0)) + ") MATCHING (NCHEMPRESA)");
  // An hour later on the same day. A run that had an error does not count as done, so this tick
  // tries again.
  Em(14, 10);
  Agendador().Tick();
  EXPECT_EQ(Depositadas(), o + ":T," + h + ":T," + f + ":T," + a + ":F");
  // The same log held no success text after the first tick, so a match here comes from the second.
  EXPECT_NE(log.Contar(kDepositoOk), 0);
  LedgerConsistente(3 * (9700 - 150));
  // A fresh starting point, because the earlier log already contains the success text and would
  // hide a repeated run.
  const kvt::teste::LinhasNovasDoLog depois;
  Em(14, 23);
  Agendador().Tick();
  EXPECT_EQ(depois.Contar(kDepositoOk), 0) << depois.Todas();
  EXPECT_EQ(Depositadas(), o + ":T," + h + ":T," + f + ":T," + a + ":F");

  // The new day makes the job eligible again, and the last instalment falls due.
  Em(15, 8);
  Agendador().Tick();
  EXPECT_EQ(Depositadas(), o + ":T," + h + ":T," + f + ":T," + a + ":T");
  LedgerConsistente(4 * (9700 - 150));

  // One deposit reversed: its credit and its fee both undone, the
  // instalment open again and due for the next run.
  const kvt::teste::RespostaRest estorno =
      rest().Chamar("TdmServerMovimentacoesBancarias", "EstornarMovimentacaoCartao", {"1", h, "15/12/2026"});
  ASSERT_EQ(estorno.status, 200) << estorno.corpo;
  EXPECT_EQ(estorno.json, nlohmann::json::array({true}));
  // Only the chosen instalment goes back to 'F'; the others keep their deposits.
  EXPECT_EQ(Depositadas(), o + ":T," + h + ":F," + f + ":T," + a + ":T");
  EXPECT_EQ(
      banco().Texto("SELECT COALESCE(CAST(DTDEBITO AS VARCHAR(30)), 'NULL') FROM TPAGAMENTOSCARTAO WHERE CHAVE = " + h),
      "NULL");
  // From 4 * 95.50 = 382.00 the reversal takes 97.00 and gives back 1.50, leaving 286.50, the same
  // as three deposits. The sum works out because the original rows stay and counter-entries are
  // added.
  LedgerConsistente(3 * (9700 - 150));
  // Only the reversal's two rows are expected for this date, the credit taken back and then the
  // fee returned. The fourth instalment's deposit, made earlier on the 15th, is not part of the
  // list.
  EXPECT_EQ(
      banco().Texto("SELECT LIST(CAST(NVALORMOVIMENTACAO AS NUMERIC(12, 2)) || ':' || TDESCRICAO, '|') FROM "
                    "(SELECT * FROM TMOVIMENTACAOBANCARIA WHERE DDATAMOVIMENTACAO = '2026-12-15' ORDER BY CHAVE)"),
      "-97.00:Recebimento desfeito.|1.50:Estorno: Taxa da operação(Depósito)");

  // Reversing the same instalment twice is refused because it is open again, and an unknown key is
  // refused by name. The balance check after the loop shows that neither attempt wrote anything.
  struct Caso {
    std::string chave;
    int status;
    nlohmann::json resposta;
  } casos[] = {
      {h,
       500,
       {{"erro", "O pagamento Nº" + std::to_string(pagamento) + " não foi lançada e por isso não será estornada."}}},
      {"999999", 500, {{"erro", "Parcela de cartão 999999 não encontrada."}}},
  };
  for (const Caso& c : casos) {
    const kvt::teste::RespostaRest r =
        rest().Chamar("TdmServerMovimentacoesBancarias", "EstornarMovimentacaoCartao", {"1", c.chave, "15/12/2026"});
    EXPECT_EQ(r.status, c.status) << c.chave;
    EXPECT_EQ(r.json, c.resposta);
  }
  LedgerConsistente(3 * (9700 - 150));

  // Open again and due, the reversed instalment goes with the next run.
  const kvt::teste::RespostaRest deposito = rest().Chamar("TdmServerCartoes", "DepositarParcelasReceber", {});
  // Called directly because the scheduler has already completed its run for the 15th, while the
  // clock still stands on that day.
  ASSERT_EQ(deposito.status, 200) << deposito.corpo;
  EXPECT_EQ(deposito.json, nlohmann::json::array({true}));
  EXPECT_EQ(Depositadas(), o + ":T," + h + ":T," + f + ":T," + a + ":T");
  LedgerConsistente(4 * (9700 - 150));

  // Undoing the payment takes every movement of its instalments, fees and
  // reversals included.
  ASSERT_EQ(
      rest().Chamar("TdmServerMovimentacoesBancarias", "ExcluirMovimentacao", {"0", std::to_string(conta), "1"}).status,
      200);
  // Counts the whole table, so a leftover fee or counter-entry of any instalment would show here.
  EXPECT_EQ(Movimentos(), 0);
}

TEST_F(CartoesFaturaTest, AnInvoiceClosesTheCompanysCardPaymentsAndIsUndoneOnlyWhileOpen) {
  const int outraConta = banco().Inserir("TCONTABANCARIA", "TDESCRICAO, LATIVA", "'Outro cartão', 'T'");
  const int payable = Conta(2, "300");
  // One issued payment of 300 which every card row of this test points to, so the refusals below
  // come from the rows' own type, date, account or state.
  const int pago = banco().Inserir("TPAGAMENTOSEFETUADOS", "NCONTA, NTIPOCONTA, NVALOR, LCARTAO, LCHEQUE",
                                   std::to_string(payable) + ", 2, 300, 'T', 'F'");
  // Inserts one open card row. Type 2 is the kind an invoice accepts, while type 1, a receipt,
  // must be refused.
  const auto cartao = [&](int conta, const char* dia, const char* valor, int tipo) {
    return std::to_string(banco().Inserir(
        "TPAGAMENTOSCARTAO",
        "NCONTABANCARIA, NPARCELAS, NPARCELA, NVALORPARCELA, NCHPAGAMENTO, NTIPO, DTPREVISTADEBITO, LEFETIVADO",
        std::to_string(conta) + ", 2, 1, " + valor + ", " + std::to_string(pago) + ", " + std::to_string(tipo) + ", '" +
            dia + "', 'F'"));
  };
  // The two valid rows share account and date and add up to 100.25 + 199.75 = 300.00, the total
  // expected on the invoice. Each of the next three rows differs from them in one respect only.
  const std::string a = cartao(c_.contaBancaria, "2026-12-10", "100.25", 2);
  const std::string b = cartao(c_.contaBancaria, "2026-12-10", "199.75", 2);
  const std::string outroDia = cartao(c_.contaBancaria, "2026-12-11", "10", 2);
  const std::string outraC = cartao(outraConta, "2026-12-10", "10", 2);
  const std::string recebimento = cartao(c_.contaBancaria, "2026-12-10", "10", 1);
  const auto montar = [&](const std::string& corpo) {
    return rest().Chamar("TdmServerCartoes", "UpdateMontaFatura", {}, corpo);
  };
  // Most cases pair the valid row a with one bad entry, so accepting the good half would be
  // noticed. Naming the same key twice is refused too, or its value could be counted twice. A key
  // sent as a JSON string is not converted, and 2147483648 is one above the largest 32-bit
  // integer, so it must be rejected rather than wrap.
  struct Caso {
    std::string corpo, erro;
  } casos[] = {
      {"[]", "Nenhuma parcela de cartão foi selecionada."},
      {"[999999]", "Parcela de cartão 999999 não encontrada."},
      {"[" + a + ", " + recebimento + "]", "A parcela de cartão " + recebimento + " não pode ser incluída na fatura."},
      {"[" + a + ", " + a + "]", "A parcela de cartão " + a + " não pode ser incluída na fatura."},
      {"[" + a + ", " + outroDia + "]",
       "As parcelas de cartão selecionadas devem conter a mesma data prevista para débito."},
      {"[" + a + ", " + outraC + "]",
       "A conta bancária deve ser a mesma para todas as parcelas de cartão selecionadas."},
      {"[\"" + a + "\"]",
       "A lista de parcelas de cartão deve conter apenas chaves (números inteiros até 2.147.483.647): \"" + a +
           "\" não é uma."},
      {"[2147483648]",
       "A lista de parcelas de cartão deve conter apenas chaves (números inteiros até 2.147.483.647): 2147483648 não é "
       "uma."},
  };
  for (const Caso& c : casos) {
    const kvt::teste::RespostaRest r = montar(c.corpo);
    EXPECT_EQ(r.status, 500) << c.corpo;
    EXPECT_EQ(r.json.value("erro", ""), c.erro);
  }
  // Checked once after all the refusals: no invoice row exists and no instalment was marked, so
  // row a is still usable for the valid call.
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TFECHAMENTO_FATURA_CARTAO"), 0);
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TPAGAMENTOSCARTAO WHERE LEFETIVADO = 'T'"), 0);
  // Malformed JSON is refused and the server keeps serving.
  EXPECT_EQ(montar("[1,").status, 500);

  const kvt::teste::RespostaRest r = montar("[" + a + ", " + b + "]");
  ASSERT_EQ(r.status, 200) << r.corpo;
  // The response is an array whose first element is the new invoice's key, used below to cancel it
  // and to link its payable.
  const int fechamento = r.json.at(0).get<int>();
  const std::string f = std::to_string(fechamento);
  EXPECT_EQ(banco().Texto("SELECT NCHCONTA_BANCARIA || ':' || CAST(DDATA_VENCIMENTO AS DATE) || ':' || "
                          "CAST(NVALOR_TOTAL AS NUMERIC(12, 2)) FROM TFECHAMENTO_FATURA_CARTAO"),
            std::to_string(c_.contaBancaria) + ":2026-12-10:300.00");
  // Kept as a string because the same picture is taken three times: after closing, after the
  // refused cancel and after the successful one. A "-" stands for a null debit date or a null
  // invoice key.
  const std::string fechadas =
      "SELECT LIST(CHAVE || ':' || LEFETIVADO || ':' || COALESCE(CAST(DTDEBITO AS DATE), '-') || ':' || "
      "COALESCE(NCHFECHAMENTO_FAT_CARTAO, '-'), ',') FROM (SELECT * FROM TPAGAMENTOSCARTAO WHERE CHAVE IN (" +
      a + ", " + b + ") ORDER BY CHAVE)";
  EXPECT_EQ(banco().Texto(fechadas), a + ":T:2026-12-10:" + f + "," + b + ":T:2026-12-10:" + f);
  // Closed once: a second invoice cannot take them.
  EXPECT_EQ(montar("[" + b + "]").json.value("erro", ""),
            "A parcela de cartão " + b + " não pode ser incluída na fatura.");

  // Its payable settled, the invoice stays whole.
  const int contaFatura = Conta(2, "300", 7, fechamento, 2);
  const kvt::teste::RespostaRest quitada = rest().Chamar("TdmServerCartoes", "CancelFatura", {f});
  EXPECT_EQ(quitada.status, 500);
  EXPECT_EQ(quitada.json.value("erro", ""), "A fatura não pode ser desfeita porque ela está quitada (conta a pagar nº" +
                                                std::to_string(contaFatura) + ").");
  EXPECT_EQ(banco().Texto(fechadas), a + ":T:2026-12-10:" + f + "," + b + ":T:2026-12-10:" + f);

  // Open again, the invoice is undone: its card payments open, none lost.
  banco().Executar("UPDATE TCONTASPAGAR SET NSTATUS = 1 WHERE CHAVE = " + std::to_string(contaFatura));
  const kvt::teste::RespostaRest desfeita = rest().Chamar("TdmServerCartoes", "CancelFatura", {f});
  ASSERT_EQ(desfeita.status, 200) << desfeita.corpo;
  EXPECT_EQ(desfeita.json, nlohmann::json::array({true}));
  // Flag, debit date and invoice link are all cleared together, so the rows could be invoiced
  // again.
  EXPECT_EQ(banco().Texto(fechadas), a + ":F:-:-," + b + ":F:-:-");
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TFECHAMENTO_FATURA_CARTAO"), 0);
  // The payable belongs to the invoice and goes with it; left behind, it would point to a deleted
  // invoice.
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TCONTASPAGAR WHERE CHAVE = " + std::to_string(contaFatura)), 0);
  EXPECT_EQ(rest().Chamar("TdmServerCartoes", "CancelFatura", {f}).Erro(),
            "Fatura de cartão Nº " + f + " não encontrada.");
}

TEST_F(CartoesFaturaTest, InstalmentOptionsAreCopiedAndComputedForASaleValue) {
  const int operadora = banco().Inserir("TOPERADORAS_CARTAO", "TDESCRICAO, LATIVO, LDEBITO", "'Crédito', 1, 0");
  // The options share a 2 % operator fee and a minimum instalment of 400, and differ only in their
  // interest rate.
  const auto opcao = [&](const char* juros) {
    return banco().Inserir("TPARCELAS_OPERADORA_CARTAO",
                           "NCHOPERADORA_CARTAO, NTAXA_OPERADORA, NTAXA_JUROS, NVALOR_MINIMO_PARCELA",
                           std::to_string(operadora) + ", 2, " + juros + ", 400");
  };
  const int primeira = opcao("0");
  opcao("2");
  opcao("4");
  // The parameters travel as JSON serialised into a string argument, so they are encoded twice.
  // The sale value is sent as regional text, not as a number.
  const auto calculadas = [&](const std::string& valor) {
    const nlohmann::json p = {{"OPERADORA", nlohmann::json::array({std::to_string(operadora), 0, 0})},
                              {"VALOR", nlohmann::json::array({valor, 1, 0})}};
    return rest().Chamar("TServerMethods", "GetDados",
                         {"TBD_ParcelasOperadoraCartao.SQLParcelasCalculadas", nlohmann::json::array({p}).dump(),
                          "False", "0", "False"});
  };
  const kvt::teste::RespostaRest r = calculadas("1.000,00");
  ASSERT_EQ(r.status, 200) << r.corpo;
  // Amounts are compared in whole hundredths to avoid comparing floating-point values.
  std::vector<long long> valores;
  for (const nlohmann::json& linha : r.json.at(1)) {
    // The amount may arrive as text or as a JSON number, and text may use a decimal comma.
    // "510,00" becomes "510.00" and then 51000.
    std::string t = linha.at(5).is_string() ? linha.at(5).get<std::string>() : linha.at(5).dump();
    for (char& c : t) {
      if (c == ',') c = '.';
    }
    valores.push_back(std::llround(std::stod(t) * 100));
  }
  // The figures agree with 1000.00 in one instalment without interest, and 1000.00 plus 2 % in
  // two, 1020.00 / 2 = 510.00. Three at 4 % would be 1040.00 / 3 = 346.67, below the minimum of
  // 400, so that option is absent.
  EXPECT_EQ(valores, (std::vector<long long>{100000, 51000}));
  // A point is a thousands separator here, so "1000.00" is refused rather than read as 100000 or
  // guessed to be a decimal. The error repeats the text as it was sent.
  for (const char* ruim : {"1000.00", "1,000.00", "abc", "1;DELETE"}) {
    const kvt::teste::RespostaRest e = calculadas(ruim);
    EXPECT_EQ(e.status, 500) << ruim;
    EXPECT_EQ(e.json.value("erro", ""), std::string("Valor inválido para o parâmetro VALOR: ") + ruim);
  }

  // A zero quantity and an unknown option are answered with status 200 and false, not with an
  // error, and add no rows. The last case adds three copies to the three options, and the limits
  // below build on those six.
  struct Caso {
    int opcao, quantidade;
    bool resultado;
    std::int64_t opcoes;  // the operator's options afterwards
  } casos[] = {{primeira, 0, false, 3}, {999999, 2, false, 3}, {primeira, 3, true, 6}};
  for (const Caso& c : casos) {
    const kvt::teste::RespostaRest k = rest().Chamar("TdmServerCartoes", "ClonarParcelasOperadorasCartao",
                                                     {std::to_string(c.opcao), std::to_string(c.quantidade)});
    ASSERT_EQ(k.status, 200) << k.corpo;
    EXPECT_EQ(k.json, nlohmann::json::array({c.resultado}));
    EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TPARCELAS_OPERADORA_CARTAO WHERE NCHOPERADORA_CARTAO = " +
                              std::to_string(operadora)),
              c.opcoes);
  }
  // The copies are bounded like a condition's instalments: the operator's
  // options, the copies included, at most 360; past it nothing is written.
  for (const char* demais : {"358", "99999999", "2147483647"}) {
    const kvt::teste::RespostaRest k =
        rest().Chamar("TdmServerCartoes", "ClonarParcelasOperadorasCartao", {std::to_string(primeira), demais});
    EXPECT_EQ(k.Erro(), "A quantidade de parcelas deve estar entre 1 e 360.") << demais;
  }
  // The exact boundary: 6 + 354 = 360 is still accepted.
  EXPECT_EQ(rest().Chamar("TdmServerCartoes", "ClonarParcelasOperadorasCartao", {std::to_string(primeira), "354"}).json,
            nlohmann::json::array({true}));
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TPARCELAS_OPERADORA_CARTAO WHERE NCHOPERADORA_CARTAO = " +
                            std::to_string(operadora)),
            360);
}

// A copy under way when the server is asked to stop gives up at its next
// row and rolls back: the stop does not wait for all of it, and nothing of
// it stays.
TEST_F(CartoesFaturaTest, ACopyUnderWayWhenTheServerStopsRollsBackWhole) {
  const int operadora = banco().Inserir("TOPERADORAS_CARTAO", "TDESCRICAO, LATIVO, LDEBITO", "'Crédito', 1, 0");
  const int primeira = banco().Inserir("TPARCELAS_OPERADORA_CARTAO",
                                       "NCHOPERADORA_CARTAO, NTAXA_OPERADORA, NTAXA_JUROS, NVALOR_MINIMO_PARCELA",
                                       std::to_string(operadora) + ", 2, 0, 400");
  const std::string opcoes =
      "SELECT COUNT(*) FROM TPARCELAS_OPERADORA_CARTAO WHERE NCHOPERADORA_CARTAO = " + std::to_string(operadora);
  // Declared outside the block on purpose. The destructor of a std::async future waits for its
  // task, so on an early return the objects holding the lock are destroyed before either future is
  // waited for.
  std::future<kvt::teste::RespostaRest> copia;
  std::future<void> parada;
  {
    // The copy's first row takes the generator's next key, which this open
    // transaction holds: the copy waits there, under way.
    const auto bloqueio = kvt::teste::ContextoDoPool(pool());
    core::db::TransactionScope aberta(bloqueio->Conexao());
    // GEN_ID with step 0 reads the generator without advancing it, so the copy will draw this same
    // value plus one for its first row.
    const std::int64_t proxima =
        bloqueio->Conexao().ScalarInteger("SELECT GEN_ID(GNPARCELAS_OPERADORA_CARTAO, 0) + 1 FROM RDB$DATABASE");
    bloqueio->Conexao().Execute("INSERT INTO TPARCELAS_OPERADORA_CARTAO (CHAVE, NCHOPERADORA_CARTAO) VALUES (" +
                                std::to_string(proxima) + ", " + std::to_string(operadora) + ")");
    // Runs on its own thread because the call cannot return while this thread holds the key. An
    // exception is turned into an empty response, so get() below does not throw.
    copia = std::async(std::launch::async, [&] {
      try {
        return rest().Chamar("TdmServerCartoes", "ClonarParcelasOperadorasCartao",
                             {std::to_string(primeira), "300"});
      } catch (const std::exception&) {
        return kvt::teste::RespostaRest{};  // the connection closed by the stop
      }
    });
    // A second connection, since the first has to keep its transaction open.
    const auto monitor = kvt::teste::ContextoDoPool(pool());
    // Waits until another connection has an active statement on the table. The current connection
    // is excluded because this query contains the searched name and would match itself.
    ASSERT_TRUE(kvt::teste::EsperarAte([&] {
      // Firebird's monitoring tables give one stable snapshot per transaction, so without letting
      // go of the connection every poll would repeat the first answer.
      monitor->LiberarConexao();  // each look sees the engine anew
      return monitor->Conexao().ScalarInteger(
                 "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$ATTACHMENT_ID <> "
                 "CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING ' TPARCELAS_OPERADORA_CARTAO'") > 0;
    }));
    // Read before the stop begins, so the probe does not ask a server that is shutting down for
    // its port.
    const std::uint16_t porta = Porta();
    // Also on its own thread: a stop that waits for running requests would otherwise block here,
    // before the rollback that lets the copy go on.
    parada = std::async(std::launch::async, [&] { servidor().Parar(); });
    // The stop closes the listening port after it raised its flag.
    EXPECT_TRUE(kvt::teste::EsperarAte([&] {
      kvt::teste::ClienteTeste sonda(porta);
      try {
        sonda.Conectar();
        return false;
      } catch (const std::exception&) {
        return true;
      }
    }));
    // The copy's first row goes in now, and the rest would follow.
    aberta.Rollback();
  }
  parada.get();
  EXPECT_NE(copia.get().status, 200);
  // Only the original option remains: the blocking row was rolled back by this test, and none of
  // the 300 requested copies was kept.
  EXPECT_EQ(banco().Inteiro(opcoes), 1);
}

}  // namespace
}  // namespace kvt::finance::testes
