// Bookings over HTTP (cloned onto weekdays, skipping holidays; cancelled;
// their posting undone), commission advances on voucher postings, the
// driver's current account, and a trip quote mailed to a local SMTP server
// (once, even when its save then meets another client's lock).

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "core/db/connection.h"
#include "core/errors/excecao_conflito.h"
#include "core/mail/email.h"
#include "fleet/tests/lancamentos_frota_teste.h"
#include "testing/espera.h"
#include "testing/rest/cliente_http_teste.h"
#include "testing/rest/cliente_que_sai.h"
#include "testing/rest/cliente_rest.h"
#include "testing/servidor_smtp_local.h"

namespace kvt::fleet::testes {
namespace {

using kvt::teste::ServidorSmtpLocal;

// Fixture for the booking, voucher and account tests. Resultado gives one text to compare for
// either outcome: the JSON answer, such as "[true]" or "[4]", when the call succeeds, and the
// error message when it is refused.
class AgendamentosContaMotoristaTest : public LancamentosFrotaTeste {
 protected:
  // The booking is open (status 0), at 14:30, worth 120, and already flagged as having had its
  // quote sent. The flag starts at 1 so that a clone showing 0 proves it is not copied; tests that
  // watch the flag being set must first put it back to 0.
  int Agendamento(const std::string& email = "ana@kvt.test") {
    return Inserir("TBD_AgendamentoPassagerio", {{"TDESCRICAO", "Ana"},
                                                 {"NCHEMPRESA", empresa_},
                                                 {"DDATA_HORA", "01/09/2025 14:30:00"},
                                                 {"NVALOR", 120.0},
                                                 {"TEMAIL", email},
                                                 {"NSTATUS", 0},
                                                 {"LEMAIL_ORCAMENTO_ENVIADO", 1}});
  }
  // The company's quote account, on the local SMTP server.
  int ContaOrcamentos(const ServidorSmtpLocal& smtp) {
    // The port is whatever the local server reports, so it must be running before the account is
    // written. The key returned has no effect by itself: a quote uses the account only after the
    // test stores the key in the company's NNCHCONTA_EMAIL_ORCAMENTO.
    const int conta = Inserir("TBD_ContasEMail", {{"TDESCRICAO", "Reservas"},
                                                  {"TEMAIL", "reservas@kvt.test"},
                                                  {"TSERVIDOR_SMTP", "127.0.0.1"},
                                                  {"NPORTA", static_cast<int>(smtp.Porta())},
                                                  {"TNOME_USUARIO", ServidorSmtpLocal::kUsuario},
                                                  {"TSENHA_USUARIO", ServidorSmtpLocal::kSenha},
                                                  {"LSSL", 0},
                                                  {"NTIPO_TLS", 0}});
    return conta;
  }
  // Clones onto Saturdays and Sundays of 01/09/2025 (a Monday) to 14/09/2025.
  std::string ClonarFinsDeSemana(int agendamento, const char* excetoFeriados) {
    // The seven flags after the dates are the weekdays, in a week that runs from Sunday to
    // Saturday, so setting the first and the last picks the weekend. The last argument says
    // whether holidays are skipped.
    return Resultado("ClonarAgendamento", {N(agendamento), "01/09/2025", "14/09/2025", "true", "false", "false",
                                           "false", "false", "false", "true", excetoFeriados});
  }
  // Lists the clones by date as day-hour:minute-status-value-flag, joined by spaces:
  // "6-14:30-0-120-0" is the 6th at 14:30, open, worth 120, quote not sent. The COALESCE matters
  // because a null flag would make the whole concatenation null, and LIST would then drop that
  // clone from the text. With no clones the result is empty.
  std::string Clones(int agendamento) {
    return Texto(
        "SELECT LIST(D, ' ') FROM (SELECT EXTRACT(DAY FROM DDATA_HORA) || '-' || EXTRACT(HOUR FROM DDATA_HORA) || "
        "':' || EXTRACT(MINUTE FROM DDATA_HORA) || '-' || NSTATUS || '-' || CAST(NVALOR AS INTEGER) || '-' || "
        "COALESCE(LEMAIL_ORCAMENTO_ENVIADO, 0) D FROM TAGENDAMENTO_PASSAGEIRO WHERE NCHAGENDAMENTO_ORIGEM = " +
        N(agendamento) + " ORDER BY DDATA_HORA)");
  }
};

// The two weeks hold four weekend days, 6, 7, 13 and 14 September. Each part of the test removes
// the clones of the part before, so that the listing shows one call's work only.
TEST_F(AgendamentosContaMotoristaTest, ABookingIsClonedOntoTheChosenWeekdaysSkippingHolidays) {
  const int agendamento = Agendamento();
  // The answer is the number of clones made, and each one keeps the source's time, value and open
  // status.
  EXPECT_EQ(ClonarFinsDeSemana(agendamento, "false"), "[4]");
  EXPECT_EQ(Clones(agendamento), "6-14:30-0-120-0 7-14:30-0-120-0 13-14:30-0-120-0 14-14:30-0-120-0");

  Executar("DELETE FROM TAGENDAMENTO_PASSAGEIRO WHERE NCHAGENDAMENTO_ORIGEM = " + N(agendamento));
  // A fixed holiday is stored as day and month without a year. 7 September 2025 is a Sunday inside
  // the range, so it is the one day that drops out and three clones remain.
  Executar("INSERT INTO TFERIADOS (TDESCRICAO, NDIAFERIADO, NMESFERIADO, LFIXO) VALUES ('Independência', 7, 9, 1)");
  EXPECT_EQ(ClonarFinsDeSemana(agendamento, "true"), "[3]");
  EXPECT_EQ(Clones(agendamento), "6-14:30-0-120-0 13-14:30-0-120-0 14-14:30-0-120-0");

  // No weekday: nothing made, nothing kept.
  Executar("DELETE FROM TAGENDAMENTO_PASSAGEIRO WHERE NCHAGENDAMENTO_ORIGEM = " + N(agendamento));
  // With all seven flags off the call succeeds with a count of 0; it is not treated as an error.
  EXPECT_EQ(Resultado("ClonarAgendamento", {N(agendamento), "01/09/2025", "14/09/2025", "false", "false", "false",
                                            "false", "false", "false", "false", "false"}),
            "[0]");
  EXPECT_EQ(Clones(agendamento), "");
  // A source booking that does not exist is an error that names the key, unlike the count of 0
  // above.
  EXPECT_EQ(ClonarFinsDeSemana(987654, "false"), "O agendamento Nº 987654 não foi encontrado.");
}

// The range is of days: a final day given at midnight, before the start's
// time of day, still counts. A range past a year is refused whole.
TEST_F(AgendamentosContaMotoristaTest, AClonesRangeComparesDaysAndIsBounded) {
  const int agendamento = Agendamento();
  // All seven weekdays are on and holidays are not skipped, so the count equals the number of days
  // in the range.
  const auto clonar = [&](const char* inicio, const char* fim) {
    return Resultado("ClonarAgendamento", {N(agendamento), inicio, fim, "true", "true", "true", "true", "true", "true",
                                           "true", "false"});
  };
  // From the 4th at 10:00 to the 6th at 00:00 gives three days. Comparing instants would lose the
  // last one, as the 6th at 10:00 is later than the 6th at 00:00. The clones stand at 14:30, the
  // booking's own time, not at the 10:00 of the range.
  EXPECT_EQ(clonar("04/03/2030 10:00:00", "06/03/2030"), "[3]");
  EXPECT_EQ(Clones(agendamento), "4-14:30-0-120-0 5-14:30-0-120-0 6-14:30-0-120-0");

  Executar("DELETE FROM TAGENDAMENTO_PASSAGEIRO WHERE NCHAGENDAMENTO_ORIGEM = " + N(agendamento));
  // Frota is used here in place of Resultado because the status and the absence of engine text are
  // checked along with the message.
  const kvt::teste::RespostaRest longo = Frota("ClonarAgendamento", {N(agendamento), "01/01/2030", "31/12/2129",
                                                                     "true", "true", "true", "true", "true", "true",
                                                                     "true", "false"});
  EXPECT_EQ(longo.status, 500);
  EXPECT_EQ(longo.Erro(), "O período de 01/01/2030 a 31/12/2129 passa do limite de 366 dias.");
  kvt::teste::ExpectSemTextoDoMotor(longo);
  // The refusal leaves no clones behind, not even for the first days of the range.
  EXPECT_EQ(Clones(agendamento), "");
}

// Follows NSTATUS through a booking's life: 0 is open, 1 is posted, 2 is cancelled. A posted
// booking has to go back to 0 before it can reach 2, because cancelling it directly would leave
// its posting without a live booking.
TEST_F(AgendamentosContaMotoristaTest, APostedBookingIsUndoneBeforeItCanBeCancelled) {
  const int agendamento = Agendamento();
  // The posting is written straight into the table, not yet launched to finance ('F'), and then
  // tied to the booking by hand, so the test depends only on the cancel and undo methods.
  Executar("INSERT INTO TLANCAMENTO_FROTA (TDESTINO, LLANCADO_FINANCEIRO) VALUES ('Aeroporto', 'F')");
  const int lancamento = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TLANCAMENTO_FROTA"));
  Executar("UPDATE TAGENDAMENTO_PASSAGEIRO SET NSTATUS = 1, NCHLANCAMENTO_FROTA = " + N(lancamento) +
           " WHERE CHAVE = " + N(agendamento));

  EXPECT_EQ(Resultado("CancelarAgendamentoViagem", {N(agendamento), "Desistiu"}),
            "O agendamento Nº " + N(agendamento) + " está lançado; desfaça o lançamento antes de cancelá-lo.");
  // Undoing deletes the posting and reopens the booking. The link may end as null or 0, and the
  // COALESCE below reads both as 0, giving "0:0".
  ASSERT_EQ(Resultado("DesfazerLancamentoAgendamento", {N(agendamento)}), "[true]");
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TLANCAMENTO_FROTA WHERE CHAVE = " + N(lancamento)), 0);
  EXPECT_EQ(Texto("SELECT NSTATUS || ':' || COALESCE(NCHLANCAMENTO_FROTA, 0) FROM TAGENDAMENTO_PASSAGEIRO"
                  " WHERE CHAVE = " +
                  N(agendamento)),
            "0:0");
  // Open, then cancelled: nothing left to undo.
  EXPECT_EQ(Resultado("DesfazerLancamentoAgendamento", {N(agendamento)}), "[false]");
  ASSERT_EQ(Resultado("CancelarAgendamentoViagem", {N(agendamento), "Desistiu"}), "[true]");
  EXPECT_EQ(Texto("SELECT NSTATUS || ':' || TMOTIVO_CANCELAMENTO FROM TAGENDAMENTO_PASSAGEIRO WHERE CHAVE = " +
                  N(agendamento)),
            "2:Desistiu");
  // A cancelled booking has no posting to undo either, so the answer is false and not an error.
  EXPECT_EQ(Resultado("DesfazerLancamentoAgendamento", {N(agendamento)}), "[false]");
}

// The date travels as a path argument and the posting keys as a JSON array in the body. The whole
// list is one unit: a single bad key must leave every posting as it was.
TEST_F(AgendamentosContaMotoristaTest, CommissionAdvancesAreStampedOnEveryPostingOrNone) {
  std::vector<int> lancamentos;
  for (int i = 0; i < 2; ++i) {
    Executar("INSERT INTO TLANCAMENTO_FROTA (TDESTINO) VALUES ('Voucher')");
    lancamentos.push_back(static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TLANCAMENTO_FROTA")));
  }
  const std::string lista = "[" + N(lancamentos[0]) + "," + N(lancamentos[1]) + "]";
  // Shows the advance date of each posting in key order, without its time, and '-' where there is
  // none. The placeholder is needed because LIST skips nulls, which would hide an unstamped
  // posting instead of showing it.
  const auto datas = [this] {
    return Texto(
        "SELECT LIST(COALESCE(CAST(CAST(DDATA_ANTECIPACAO_COMISSAO AS DATE) AS VARCHAR(12)), '-'), ' ')"
        " FROM (SELECT * FROM TLANCAMENTO_FROTA ORDER BY CHAVE)");
  };
  ASSERT_EQ(Resultado("UpdateInformarDataAntecipacaoComissaoVouchers", {"15/03/2025"}, lista), "[true]");
  EXPECT_EQ(datas(), "2025-03-15 2025-03-15");

  // The first key is good and only the second is unknown. The date differs from the one already
  // stored, so a stamp left on the first posting would show as 2025-03-20 in the listing below.
  EXPECT_EQ(
      Resultado("UpdateInformarDataAntecipacaoComissaoVouchers", {"20/03/2025"}, "[" + N(lancamentos[0]) + ", 987654]"),
      "O lançamento da frota Nº 987654 não foi encontrado.");
  // A key given as text is refused with the message for the list. This call is the undo, so a
  // partial run would show as '-' in the check that follows.
  EXPECT_NE(Resultado("UpdateDesfazerAntecipacaoComissaoVouchers", {}, "[\"1;DROP\"]")
                .find("A lista de lançamentos de frota"),
            std::string::npos);
  EXPECT_EQ(datas(), "2025-03-15 2025-03-15");

  // Undoing clears the date to null on both postings.
  ASSERT_EQ(Resultado("UpdateDesfazerAntecipacaoComissaoVouchers", {}, lista), "[true]");
  EXPECT_EQ(datas(), "- -");
}

// Same all-or-nothing rule as for the commission advances, here on payment instalments that carry
// a voucher number.
TEST_F(AgendamentosContaMotoristaTest, VoucherDeliveryIsStampedOnEveryInstalmentOrNone) {
  std::vector<int> parcelas;
  for (const char* voucher : {"V-1", "V-2"}) {
    Executar(std::string("INSERT INTO TPARCELAS_COND_PAGAMENTO_DOC (NPARCELA, NVALORTOTAL, TNUMERO_VOUCHER) VALUES (1, "
                         "50, '") +
             voucher + "')");
    parcelas.push_back(static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TPARCELAS_COND_PAGAMENTO_DOC")));
  }
  // One date per instalment in key order, '-' where the voucher has not been delivered.
  const auto entregas = [this] {
    return Texto(
        "SELECT LIST(COALESCE(CAST(CAST(DDATA_VOUCHER_ENTREGUE AS DATE) AS VARCHAR(12)), '-'), ' ')"
        " FROM (SELECT * FROM TPARCELAS_COND_PAGAMENTO_DOC ORDER BY CHAVE)");
  };
  // The keys are sent in descending order, to show that the stamp does not depend on the order of
  // the list.
  ASSERT_EQ(
      Resultado("UpdateInformarDataEntregaVouchers", {"10/04/2025"}, "[" + N(parcelas[1]) + "," + N(parcelas[0]) + "]"),
      "[true]");
  EXPECT_EQ(entregas(), "2025-04-10 2025-04-10");

  // A later key that fails takes back the stamp already made on the first.
  const struct {
    // The tail of the body: the loop puts "[" and the first instalment's valid key before it, so
    // ", 0]" becomes a two-key list whose second key fails. A whole number, 0 included, gets as
    // far as the lookup and is reported as not found, while a text or a fraction such as 1.5 is
    // refused as not being a key at all.
    const char* lista;
    const char* erro;
  } recusas[] = {
      {", 987654]", "A parcela Nº 987654 não foi encontrada."},
      {", 0]", "A parcela Nº 0 não foi encontrada."},
      {", \"2;DROP\"]", "A lista de parcelas de vouchers deve conter apenas chaves"},
      {", 1.5]", "A lista de parcelas de vouchers deve conter apenas chaves"},
  };
  // Every refused call carries 20/04/2025, so any stamp that survived would differ from the
  // 2025-04-10 checked once after the loop.
  for (const auto& recusa : recusas) {
    const std::string resposta =
        Resultado("UpdateInformarDataEntregaVouchers", {"20/04/2025"}, "[" + N(parcelas[0]) + recusa.lista);
    EXPECT_NE(resposta.find(recusa.erro), std::string::npos) << recusa.lista << ": " << resposta;
  }
  EXPECT_EQ(entregas(), "2025-04-10 2025-04-10");
}

// Gathers four kinds of movement into one account, told apart by NTIPO_DOCUMENTO: 28 for a cash
// box withdrawal, 36 for a manual entry, 16 for a trip and 37 for the insurance fee of a sheet.
// All of them come out negative here, as amounts charged to the driver.
TEST_F(AgendamentosContaMotoristaTest, TheDriversAccountGathersHisMovementsUpToTheLimit) {
  const int motorista = NovoMotorista("Motorista");
  // The hiring date sets the start of the account: the entry of 2024-12-20 below comes before it
  // and appears in neither answer.
  Executar("UPDATE TENTIDADES SET DDATA_ADMISSAO_FUNCIONARIO = '2025-01-01' WHERE CHAVE = " + N(motorista));
  // The fee is charged once for the sheet, as -7 under the sheet's own key.
  Executar("UPDATE TCONFIGFROTA SET NTAXA_SEGURO_MOTORISTA = 7 WHERE NCHEMPRESA = " + N(empresa_));
  // One entry before the hiring date, one inside the limit of 31/03/2025 and one after it.
  for (const char* data : {"2024-12-20", "2025-03-05", "2025-04-02"}) {
    Executar(
        "INSERT INTO TLANC_CC_MOTORISTA (TDESCRICAO, NCHENTIDADE, NVALOR, DDATA_MOVIMENTACAO) VALUES "
        "('Adiantamento', " +
        N(motorista) + ", -50, '" + data + "')");
  }
  const int caixa = Inserir("TBD_AuxiliaresPlanilhaViagem",
                            {{"NCHPLANILHA_VIAGEM", planilha_}, {"TDESCRICAO", "Caixa"}, {"NHORA_ENTRADA", 0.25}});
  const int vale = Inserir("TBD_JustificativasCaixa", {{"TDESCRICAO", "Vale"}, {"LSANGRIA", 1}});
  // A withdrawal is stored as a positive 15 and reaches the account of the driver named in
  // NCHENTIDADE as -15, described by its justification, "Vale".
  Inserir("TBD_MovimentacoesCaixaPlanilhaViagem", {{"NCHPLANILHA_VIAGEM", planilha_},
                                                   {"DDATA_HORA_MOVIMENTACAO", "10/03/2025 09:00:00"},
                                                   {"NTIPODOCORIGEM", 28},
                                                   {"NTIPO", 2},
                                                   {"NVALOR", 15.0},
                                                   {"NCHJUSTIFICATIVA_CAIXA", vale},
                                                   {"NCHENTIDADE", motorista},
                                                   {"NCHAUXILIAR_PLANILHA_VIAGEM", caixa},
                                                   {"DDATA_REFERENCIA", "10/03/2025"}});
  // The client paid 80 in cash and the driver left 50 in the box.
  const int veiculo = NovoVeiculo("Carro");
  // The driver owes what he received and did not leave in the box: 50 - 80 = -30. The per cent
  // sign in the destination has to come through into the movement's description unchanged.
  const int viagem = Inserir("TBD_ViagensPlanilhaViagem", {{"NCHPLANILHA_VIAGEM", planilha_},
                                                           {"NCHVEICULO", veiculo},
                                                           {"NCHFUNCIONARIO", motorista},
                                                           {"TDESTINO", "Aeroporto 10% off"},
                                                           {"NVALOR", 80.0},
                                                           {"NHORA_INICIAL", 0.5},
                                                           {"NVALOR_RECEBIDO_CAIXA", 50.0},
                                                           {"NCHAUXILIAR_PLANILHA_VIAGEM", caixa},
                                                           {"LTERMINOU_VIAGEM", 1}});
  CondicaoViagem(viagem, 80, {"2025-03-10"});
  Executar("UPDATE TPLANILHAS_VIAGENS SET LCAIXA_FECHADO = 1 WHERE CHAVE = " + N(planilha_));

  // Reads the account into a set of type, document, description and value, so that the comparison
  // does not depend on the order of the rows.
  const auto movimentos = [&](const std::string& metodo, const std::vector<std::string>& argumentos) {
    const kvt::teste::RespostaRest r = Frota(metodo, argumentos);
    EXPECT_EQ(r.status, 200) << r.corpo;
    std::set<std::tuple<int, int, std::string, double>> lidos;
    for (const auto& m : r.json) {
      lidos.insert({m["NTIPO_DOCUMENTO"].get<int>(), m["NDOCUMENTO"].get<int>(), m["TDESCRICAO"].get<std::string>(),
                    m["NVALOR"].get<double>()});
      // The date must arrive as a number and not as text; its value is not compared.
      EXPECT_TRUE(m["DDATA_HORA_MOVIMENTACAO"].is_number());
    }
    return lidos;
  };
  const int movimento = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TMOV_CAIXA_PLANILHA_VIAGEM"));
  // The manual entries share description and value, so their keys are found by date, which differs
  // for each.
  const int marco =
      static_cast<int>(Inteiro("SELECT CHAVE FROM TLANC_CC_MOTORISTA WHERE DDATA_MOVIMENTACAO = '2025-03-05'"));
  const int abril =
      static_cast<int>(Inteiro("SELECT CHAVE FROM TLANC_CC_MOTORISTA WHERE DDATA_MOVIMENTACAO = '2025-04-02'"));
  std::set<std::tuple<int, int, std::string, double>> esperados = {
      {28, movimento, "Vale", -15.0},
      {36, marco, "Adiantamento", -50.0},
      {16, viagem, "Cliente pagou R$ 80,00 em dinheiro e o motorista deixou R$ 50,00 no caixa (Aeroporto 10% off)",
       -30.0},
      {37, planilha_, "Taxa de seguro do motorista", -7.0},
  };
  // The limit of 31/03/2025 keeps out the April entry. The second call has no limit and must give
  // the same movements plus that one.
  EXPECT_EQ(movimentos("ContaCorrenteMotoristaPorData", {N(motorista), "31/03/2025"}), esperados);
  esperados.insert({36, abril, "Adiantamento", -50.0});
  EXPECT_EQ(movimentos("ContaCorrenteMotorista", {N(motorista)}), esperados);
  // An unknown driver is an error and not an empty account, which would look like a driver without
  // movements.
  EXPECT_EQ(Resultado("ContaCorrenteMotorista", {"987654"}), "O motorista Nº 987654 não foi encontrado.");
}

// Takes the quote through its three outcomes: false with nothing sent when there is no account or
// no such booking, true with one mail sent, and an error for an address or body that cannot be
// used. The server's count of received mails is the proof in each case.
TEST_F(AgendamentosContaMotoristaTest, AQuoteIsMailedToTheBookingsAddressWithTheAccountsLogin) {
  ServidorSmtpLocal smtp;
  const int conta = ContaOrcamentos(smtp);
  const int agendamento = Agendamento();
  const std::string corpo = R"({"html": "<html><body>Valor: R$ 120,00</body></html>"})";
  // No quote account for the company yet: nothing is sent.
  EXPECT_EQ(Resultado("UpdateEnviarEmailOrcamentoViagem", {N(agendamento)}, corpo), "[false]");
  Executar("UPDATE TCONFIGFROTA SET NNCHCONTA_EMAIL_ORCAMENTO = " + N(conta) + " WHERE NCHEMPRESA = " + N(empresa_));
  // The fixture creates the booking with the flag at 1; it is cleared here so that the 1 read
  // after the call can only come from the call.
  Executar("UPDATE TAGENDAMENTO_PASSAGEIRO SET LEMAIL_ORCAMENTO_ENVIADO = 0 WHERE CHAVE = " + N(agendamento));

  ASSERT_EQ(Resultado("UpdateEnviarEmailOrcamentoViagem", {N(agendamento)}, corpo), "[true]");
  const auto recebidas = smtp.Recebidas();
  ASSERT_EQ(recebidas.size(), 1u);
  // The sender and the login are the account's, while the recipient is the address on the booking.
  EXPECT_EQ(recebidas[0].de, "reservas@kvt.test");
  EXPECT_EQ(recebidas[0].para, std::vector<std::string>{"ana@kvt.test"});
  EXPECT_EQ(recebidas[0].login, ServidorSmtpLocal::kUsuario);
  // The HTML part is decoded before the search, since a mail may carry its text in a transfer
  // encoding in which the words cannot be found.
  EXPECT_NE(kvt::teste::ParteDecodificada(recebidas[0].texto, "text/html").find("Valor: R$ 120,00"), std::string::npos)
      << recebidas[0].texto;
  // The booking must record the flag, the user who made the call and the time of sending. The
  // expected text ends right after the last colon, which means MCORPO_EMAIL_ORCAMENTO is null or
  // empty: the body sent is not kept there.
  EXPECT_EQ(
      Texto("SELECT LEMAIL_ORCAMENTO_ENVIADO || ':' || NCHUSUARIO_ENVIO_EMAIL_ORC || ':' ||"
            " IIF(DDT_HORA_ENVIO_EMAIL_ORCAMENTO IS NULL, 'sem data', 'com data') || ':' ||"
            " COALESCE(MCORPO_EMAIL_ORCAMENTO, '') FROM TAGENDAMENTO_PASSAGEIRO WHERE CHAVE = " +
            N(agendamento)),
      Texto("SELECT '1:' || CHAVE || ':com data:' FROM TUSUARIOS WHERE TDESCRICAO = '" + std::string(kUsuario) + "'"));

  // One address, and no line break that could smuggle in another header.
  for (const std::string& endereco : {std::string("ana@kvt.test\r\nBcc: eva@kvt.test"),
                                      std::string("ana@kvt.test, eva@kvt.test"), std::string("sem-arroba")}) {
    // Each address gets a booking of its own, so a refusal can only be due to that address.
    const int outro = Agendamento(endereco);
    EXPECT_EQ(Frota("UpdateEnviarEmailOrcamentoViagem", {N(outro)}, corpo).status, 500) << endereco;
  }
  // A body without the "html" field is refused, even for a booking whose address is good.
  EXPECT_EQ(Frota("UpdateEnviarEmailOrcamentoViagem", {N(agendamento)}, R"({"texto": "x"})").status, 500);
  // Still the one mail from the successful call: none of the refusals sent anything.
  EXPECT_EQ(smtp.Recebidas().size(), 1u);
  EXPECT_EQ(Resultado("UpdateEnviarEmailOrcamentoViagem", {"987654"}, corpo), "[false]");
}

// The server's transactions give up a held row after a second, so that the
// conflict below comes soon.
class OrcamentoConflitoTest : public AgendamentosContaMotoristaTest {
 protected:
  int LockTimeoutSeconds() const override { return 1; }
};

// Another client holds the booking's row while the quote goes out: the mail
// left the server before the booking's save met the lock, so the call
// answers 409 and is not run again, which would mail the quote twice.
TEST_F(OrcamentoConflitoTest, AQuoteWhoseSaveMeetsAConflictIsMailedOnce) {
  ServidorSmtpLocal smtp;
  const int conta = ContaOrcamentos(smtp);
  Executar("UPDATE TCONFIGFROTA SET NNCHCONTA_EMAIL_ORCAMENTO = " + N(conta) + " WHERE NCHEMPRESA = " + N(empresa_));
  const int agendamento = Agendamento();
  // A connection of its own to the same database, apart from the server's, so that its transaction
  // competes with the server's as another client's would.
  core::db::Connection dono(kvt::teste::TestDatabases::ConfigFor(databaseFile()));
  dono.StartTransaction();
  // Setting the value to itself changes no data, but it holds the row for this transaction until
  // the rollback.
  dono.Execute("UPDATE TAGENDAMENTO_PASSAGEIRO SET NVALOR = NVALOR WHERE CHAVE = " + N(agendamento));

  // The row stays held for the whole call, so the server's wait of one second has to run out
  // before the answer comes.
  const kvt::teste::RespostaRest r = Frota("UpdateEnviarEmailOrcamentoViagem", {N(agendamento)},
                                           R"({"html": "<html><body>Valor: R$ 120,00</body></html>"})");
  dono.Rollback();
  EXPECT_EQ(r.status, 409) << r.corpo;
  EXPECT_EQ(r.Erro(), core::kMensagemRegistroEmAlteracao);
  // A second run of the call would have shown here as a second mail.
  EXPECT_EQ(smtp.Recebidas().size(), 1u);
}

// The server's transactions wait for a held row as long as it is held.
class OrcamentoClienteSaiuTest : public AgendamentosContaMotoristaTest {
 protected:
  int LockTimeoutSeconds() const override { return -1; }
};

// The quote's client leaves once the mail has gone, while the booking's
// save waits for a row another client holds: the mail went, so the save is
// not cancelled, and the booking says it went.
TEST_F(OrcamentoClienteSaiuTest, AQuoteWhoseClientLeavesAfterTheMailStillRecordsIt) {
  ServidorSmtpLocal smtp;
  const int conta = ContaOrcamentos(smtp);
  Executar("UPDATE TCONFIGFROTA SET NNCHCONTA_EMAIL_ORCAMENTO = " + N(conta) + " WHERE NCHEMPRESA = " + N(empresa_));
  const int agendamento = Agendamento();
  // Cleared so that a 1 at the end proves that the save went through after the client had left.
  Executar("UPDATE TAGENDAMENTO_PASSAGEIRO SET LEMAIL_ORCAMENTO_ENVIADO = 0 WHERE CHAVE = " + N(agendamento));
  core::db::Connection dono(kvt::teste::TestDatabases::ConfigFor(databaseFile()));
  dono.StartTransaction();
  dono.Execute("UPDATE TAGENDAMENTO_PASSAGEIRO SET NVALOR = NVALOR WHERE CHAVE = " + N(agendamento));

  const std::string mestre = kvt::teste::Basic(kUsuario, kSenha);
  // The request goes out on a connection the test can close while the server is still working. The
  // path names the method without the Update prefix that the other calls write out.
  auto cliente = kvt::teste::RequisicaoQueSai(
      Porta(), "POST",
      kvt::teste::ClienteRest::Caminho("TdmServerFrota", "EnviarEmailOrcamentoViagem", {N(agendamento)}), mestre,
      R"({"html": "<html><body>Valor: R$ 120,00</body></html>"})");
  // The client may leave only after the mail has arrived. Closing sooner would exercise a
  // departure before the sending, which is a different case.
  const bool enviou = kvt::teste::EsperarAte([&] { return smtp.Recebidas().size() == 1; });
  cliente->Fechar();
  core::db::Connection observador(kvt::teste::TestDatabases::ConfigFor(databaseFile()));
  // The row is still held at this point, so the save is waiting when the server's watch notices
  // the departure. If the mail never came, the && skips this second wait.
  const bool vigiaViu = enviou && kvt::teste::EsperarVigiaVerSaidas(Porta(), mestre, observador);
  // The row is released before the assertions: a failed ASSERT leaves the test at once, and the
  // server's save waits without limit while the row is held.
  dono.Rollback();
  ASSERT_TRUE(enviou);
  ASSERT_TRUE(vigiaViu);

  const std::string enviado =
      "SELECT LEMAIL_ORCAMENTO_ENVIADO FROM TAGENDAMENTO_PASSAGEIRO WHERE CHAVE = " + N(agendamento);
  // No client is left to receive an answer, so the only sign that the save has finished is the
  // flag, which is polled until it turns 1.
  EXPECT_TRUE(kvt::teste::EsperarAte([&] { return Inteiro(enviado) == 1; })) << Inteiro(enviado);
  EXPECT_EQ(smtp.Recebidas().size(), 1u);
}

}  // namespace
}  // namespace kvt::fleet::testes
