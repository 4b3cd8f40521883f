// Verifying the trips of a sheet over HTTP: the fleet posting with its
// times, the receivable finance makes of the trip's payment condition,
// outside vehicles that earn nothing, refusals that leave nothing behind,
// batches that post all or none; and odometers and tolls.

#include <gtest/gtest.h>

#include "fleet/tests/lancamentos_frota_teste.h"

namespace kvt::fleet::testes {
namespace {

// Fixture with one driver and one vehicle shared by all trips of a test. Trips are made over and
// done with, then posted through REST, and the helpers read the posting back by the link the trip
// holds to it.
class LancamentoViagensTest : public LancamentosFrotaTeste {
 protected:
  void SetUp() override {
    // The base set-up goes first: NovoVeiculo writes over REST and needs the company's key.
    LancamentosFrotaTeste::SetUp();
    motorista_ = NovoMotorista("Motorista Um");
    veiculo_ = NovoVeiculo("Carro");
  }

  // A trip from one time of day to another with its odometer readings,
  // over: the vehicle is free for the next.
  int Viagem(double horaInicial, double horaFinal, int kmInicial, int kmFinal) {
    // The fare of 90 equals the three instalments of 30 that ViagemComCondicao adds. The trip is
    // created as still running and ended by the update that follows.
    const int viagem = NovaViagem(veiculo_, motorista_, 90, horaInicial);
    EXPECT_EQ(Atualizar("TBD_ViagensPlanilhaViagem", viagem,
                        {{"NHORA_FINAL", horaFinal},
                         {"NKM_INICIAL", kmInicial},
                         {"NKM_FINAL", kmFinal},
                         {"LTERMINOU_VIAGEM", 1}})
                  .status,
              200);
    return viagem;
  }

  int ViagemComCondicao() {
    // 0.4 to 0.45 of a day is 09:36 to 10:48, on one date and with rising odometer readings, so
    // neither can be the reason for a refusal.
    const int viagem = Viagem(0.4, 0.45, 100, 110);
    CondicaoViagem(viagem, 30, {"2099-01-10", "2099-02-10", "2099-03-10"});
    return viagem;
  }

  // Gives the column as text, so dates and flags are compared in their written form. The join
  // follows the trip's own link, so a trip without a posting matches no row.
  std::string Lancamento(int viagem, const char* coluna) {
    return Texto(std::string("SELECT L.") + coluna +
                 " FROM TLANCAMENTO_FROTA L JOIN TVIAGENS_PLANILHA_VIAGEM V ON V.NCHLANCAMENTO_FROTA = L.CHAVE"
                 " WHERE V.CHAVE = " +
                 N(viagem));
  }

  // Counts the postings of the whole table, not of one trip, so a stray posting of any trip shows
  // up.
  std::int64_t Lancamentos() { return Inteiro("SELECT COUNT(*) FROM TLANCAMENTO_FROTA"); }
  bool Conferida(int viagem) {
    // A flag that was never set is NULL and counts as not verified.
    return Inteiro("SELECT COALESCE(LCONFERIDA, 0) FROM TVIAGENS_PLANILHA_VIAGEM WHERE CHAVE = " + N(viagem)) == 1;
  }

  int motorista_ = 0;
  int veiculo_ = 0;
};

TEST_F(LancamentoViagensTest, ATripOverMidnightIsPostedWithItsReceivableAndRaisesTheOdometer) {
  // With this setting on, the receivables are expected under the driver's key.
  Executar("UPDATE TCONFIGFROTA SET LLANCAR_FINANCEIRO_MOTORISTA = 1 WHERE NCHEMPRESA = " + N(empresa_));
  Executar("UPDATE TEMPRESAS SET TENDERECO_GOOGLE_MAPS = 'Av. Central, 100' WHERE CHAVE = " + N(empresa_));
  // 22:00 to 01:30 on the sheet of 10/03/2025.
  const int viagem = Viagem(22.0 / 24, 1.5 / 24, 1000, 1040);
  CondicaoViagem(viagem, 30, {"2099-01-10", "2099-02-10", "2099-03-10"});

  // Stops the test on failure, since the checks below all read the posting this call makes.
  ASSERT_EQ(Resultado("ConferirLancarViagemPlanilha", {N(viagem)}), "[true]");

  EXPECT_TRUE(Conferida(viagem));
  EXPECT_EQ(Lancamento(viagem, "DDATA_INICIAL"), "10/03/2025 22:00:00");
  // The end, 1.5/24 = 0.0625, is below the start, 22/24 or about 0.917, so it falls on the day
  // after the sheet's date while the start stays on 10/03.
  EXPECT_EQ(Lancamento(viagem, "DDATA_FINAL"), "11/03/2025 01:30:00");
  EXPECT_EQ(Lancamento(viagem, "TDESCRICAO"), "Motorista Um");
  EXPECT_EQ(Lancamento(viagem, "TORIGEM"), "Av. Central, 100");
  EXPECT_EQ(Lancamento(viagem, "LLANCADO_FINANCEIRO"), "T");
  EXPECT_EQ(Lancamento(viagem, "LVIAGEM_TERCEIRO"), "0");
  EXPECT_EQ(Lancamento(viagem, "NKM_FINAL"), "1040");
  // The receivables refer to the posting by this key. For a driver with key 7 the expected list is
  // "1:30:7 2:30:7 3:30:7", each entry giving instalment, amount and person; the inner query sorts
  // by instalment before LIST joins them.
  const std::string lancamento = Lancamento(viagem, "CHAVE");
  // One receivable per instalment, in the driver's name, from the posting.
  EXPECT_EQ(Texto("SELECT LIST(NPARCELA || ':' || CAST(NVALOR AS INTEGER) || ':' || NCHENTIDADE, ' ')"
                  " FROM (SELECT NPARCELA, NVALOR, NCHENTIDADE FROM TCONTASRECEBER"
                  " WHERE NTIPODOCORIGEM = 3 AND NDOCORIGEM = " +
                  lancamento + " ORDER BY NPARCELA)"),
            "1:30:" + N(motorista_) + " 2:30:" + N(motorista_) + " 3:30:" + N(motorista_));
  EXPECT_EQ(Inteiro("SELECT NKM FROM TFROTA WHERE CHAVE = " + N(veiculo_)), 1040);
}

TEST_F(LancamentoViagensTest, AnOutsideVehiclesTripIsPostedWithoutReceivable) {
  // Situation 5 marks the vehicle as an outside one. The trip below has no payment condition,
  // which is refused for the company's own vehicle, so its success shows that finance was not
  // asked.
  Executar("UPDATE TFROTA SET NSITUACAO_VEICULO = 5 WHERE CHAVE = " + N(veiculo_));
  const int viagem = Viagem(0.4, 0.45, 10, 20);

  ASSERT_EQ(Resultado("ConferirLancarViagemPlanilha", {N(viagem)}), "[true]");

  EXPECT_EQ(Lancamento(viagem, "LLANCADO_FINANCEIRO"), "F");
  EXPECT_EQ(Lancamento(viagem, "LVIAGEM_TERCEIRO"), "1");
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER"), 0);
}

TEST_F(LancamentoViagensTest, ARefusedTripLeavesNothingWritten) {
  const int kmInvertido = Viagem(0.4, 0.45, 1000, 999);
  // Finance refuses a trip without a payment condition: its posting goes too.
  const int semCondicao = Viagem(0.4, 0.45, 10, 20);
  // It has a valid payment condition, so only the flag set by hand below can cause its refusal. No
  // posting stands behind that flag, which keeps the expected count at 0.
  const int conferida = ViagemComCondicao();
  Executar("UPDATE TVIAGENS_PLANILHA_VIAGEM SET LCONFERIDA = 1 WHERE CHAVE = " + N(conferida));
  struct Caso {
    std::string chave;
    std::string mensagem;
  } casos[] = {
      {N(kmInvertido), "O KM inicial não pode ser maior que o KM final (Viagem Nº " + N(kmInvertido) + ")."},
      {"987654", "Viagem Nº 987654 não encontrada."},
      {N(conferida), "A viagem Nº " + N(conferida) + " já foi conferida."},
      {N(semCondicao), "A condição de pagamento d"},
  };
  for (const Caso& c : casos) {
    const kvt::teste::RespostaRest r = Frota("ConferirLancarViagemPlanilha", {c.chave});
    EXPECT_EQ(r.status, 500) << c.chave;
    // Only the beginning is compared, because the finance message is given in part; the other
    // messages are written out whole.
    EXPECT_EQ(r.Erro().substr(0, c.mensagem.size()), c.mensagem) << r.corpo;
  }
  EXPECT_NE(Frota("ConferirLancarViagemPlanilha", {"um"}).status, 200);
  EXPECT_EQ(Lancamentos(), 0);
  EXPECT_FALSE(Conferida(semCondicao));
  // The trip without a condition ends at 20 km, so a reading still at 0 shows that the odometer
  // update was undone or never made.
  EXPECT_EQ(Inteiro("SELECT COALESCE(NKM, 0) FROM TFROTA WHERE CHAVE = " + N(veiculo_)), 0);
}

TEST_F(LancamentoViagensTest, ABatchPostsEveryTripOrNone) {
  const int primeira = ViagemComCondicao();
  // The refused trip stands between two good ones, so a batch that kept what it had posted before
  // the failure would leave the first trip verified.
  const int conferida = ViagemComCondicao();
  const int terceira = ViagemComCondicao();
  Executar("UPDATE TVIAGENS_PLANILHA_VIAGEM SET LCONFERIDA = 1 WHERE CHAVE = " + N(conferida));

  const kvt::teste::RespostaRest lote = Frota("UpdateConferirLancarViagensPlanilhaLote", {},
                                              "[" + N(primeira) + "," + N(conferida) + "," + N(terceira) + "]");
  EXPECT_EQ(lote.Erro(), "A viagem Nº " + N(conferida) + " já foi conferida.");
  EXPECT_EQ(Lancamentos(), 0);
  EXPECT_FALSE(Conferida(primeira));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER"), 0);

  // One entry that is not a key refuses the whole list, even though the first entry is a trip that
  // could be posted.
  const kvt::teste::RespostaRest invalido =
      Frota("UpdateConferirLancarViagensPlanilhaLote", {}, "[" + N(primeira) + ", \"x\"]");
  EXPECT_EQ(invalido.Erro(),
            "A lista de viagens da planilha deve conter apenas chaves (números inteiros até 2.147.483.647): \"x\" "
            "não é uma.");
  EXPECT_FALSE(Conferida(primeira));

  // The same two trips now go through, which shows that the refused batches left nothing on them.
  EXPECT_EQ(Resultado("UpdateConferirLancarViagensPlanilhaLote", {}, "[" + N(primeira) + "," + N(terceira) + "]"),
            "[true]");
  EXPECT_TRUE(Conferida(primeira));
  EXPECT_TRUE(Conferida(terceira));
  // An empty list is a success with nothing to do.
  EXPECT_EQ(Resultado("UpdateConferirLancarViagensPlanilhaLote", {}, "[]"), "[true]");
}

// The trip's key stands behind its one posting: clearing its verified flag
// behind the server's back does not let it be posted twice; undoing the
// posting frees it for a new one.
TEST_F(LancamentoViagensTest, ATripIsPostedOnceUntilItsPostingIsUndone) {
  const int viagem = ViagemComCondicao();
  ASSERT_EQ(Resultado("ConferirLancarViagemPlanilha", {N(viagem)}), "[true]");
  // Kept now because the undo below needs the key of this posting, and the trip's link will later
  // lead to the new one.
  const std::string primeiro = Lancamento(viagem, "CHAVE");
  Executar("UPDATE TVIAGENS_PLANILHA_VIAGEM SET LCONFERIDA = 0 WHERE CHAVE = " + N(viagem));

  // The flag is back to 0, so the message is "já foi lançada" and not "já foi conferida": the
  // refusal comes from the record of the posting.
  const kvt::teste::RespostaRest outra = Frota("ConferirLancarViagemPlanilha", {N(viagem)});
  EXPECT_EQ(outra.Erro(), "A viagem Nº " + N(viagem) + " já foi lançada.") << outra.corpo;
  kvt::teste::ExpectSemTextoDoMotor(outra);
  EXPECT_EQ(Lancamentos(), 1);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER"), 3);

  const kvt::teste::RespostaRest desfeito =
      rest().Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro", {"3", primeiro, "1", "true"});
  ASSERT_EQ(desfeito.status, 200) << desfeito.corpo;
  EXPECT_EQ(Lancamentos(), 0);
  // The flag was already cleared by hand, so this success depends on the undo having released the
  // trip.
  ASSERT_EQ(Resultado("ConferirLancarViagemPlanilha", {N(viagem)}), "[true]");
  EXPECT_EQ(Lancamentos(), 1);
  // Two postings were made in turn, yet one row remains: the undo removed the first.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TVIAGENS_LANCADAS WHERE NCHVIAGEM_PLANILHA = " + N(viagem)), 1);
}

TEST_F(LancamentoViagensTest, TheOdometerIsOnlyRaised) {
  Executar("UPDATE TFROTA SET NKM = 5000 WHERE CHAVE = " + N(veiculo_));
  // A lower reading is accepted with true and simply changes nothing; only an unknown vehicle gets
  // an error.
  EXPECT_EQ(Resultado("AtualizarKMVeiculo", {N(veiculo_), "4000"}), "[true]");
  EXPECT_EQ(Inteiro("SELECT NKM FROM TFROTA WHERE CHAVE = " + N(veiculo_)), 5000);
  EXPECT_EQ(Resultado("AtualizarKMVeiculo", {N(veiculo_), "6000"}), "[true]");
  EXPECT_EQ(Inteiro("SELECT NKM FROM TFROTA WHERE CHAVE = " + N(veiculo_)), 6000);
  EXPECT_EQ(Resultado("AtualizarKMVeiculo", {"987654", "6000"}), "Veículo 987654 não encontrado.");
}

TEST_F(LancamentoViagensTest, MissingTollsComeFromTheDestinationCity) {
  // The three tolls differ, so the amount found on a posting tells which city was matched.
  Executar("INSERT INTO TCIDADES (TDESCRICAO, TCODIGOIBGE, NVALOR_PEDAGIO) VALUES ('Campinas', 'X1', 12.5)");
  Executar("INSERT INTO TCIDADES (TDESCRICAO, TCODIGOIBGE, NVALOR_PEDAGIO) VALUES ('Guarulhos', 'X2', 8)");
  Executar("INSERT INTO TCIDADES (TDESCRICAO, TCODIGOIBGE, NVALOR_PEDAGIO) VALUES ('São José', 'X3', 3)");
  // The destinations name the city after a comma, inside a phrase, and in capitals without
  // accents: "SAO JOSE" must still find "São José" and its toll of 3.
  struct Caso {
    const char* destino;
    const char* inicio;
    const char* fim;
    double pedagioAntes;
    double pedagioDepois;
  } casos[] = {
      {"Rua das Flores, Campinas", "2025-03-05 08:00", "2025-03-05 10:00", 0, 12.5},
      {"Terminal de Guarulhos", "2025-03-06 08:00", "2025-03-06 10:00", 0, 8},
      {"Praça, SAO JOSE", "2025-03-07 08:00", "2025-03-07 10:00", 0, 3},
      // Ends during the last day of the range: still within it.
      {"Centro, Campinas", "2025-03-31 08:00", "2025-03-31 23:00", 0, 12.5},
      // A toll already set and a posting outside the range stay as they are.
      {"Centro, Campinas", "2025-03-08 08:00", "2025-03-08 10:00", 5, 5},
      {"Centro, Campinas", "2025-04-01 08:00", "2025-04-01 10:00", 0, 0},
      {"Lugar nenhum", "2025-03-09 08:00", "2025-03-09 10:00", 0, 0},
  };
  std::vector<int> chaves;
  for (const Caso& c : casos) {
    Executar(std::string("INSERT INTO TLANCAMENTO_FROTA (TDESTINO, DDATA_INICIAL, DDATA_FINAL, NVALOR_PEDAGIO) "
                         "VALUES ('") +
             c.destino + "', '" + c.inicio + "', '" + c.fim + "', " + std::to_string(c.pedagioAntes) + ")");
    // Keys are added in the order of casos, so the same index finds a posting and its expected
    // toll in the final loop.
    chaves.push_back(static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TLANCAMENTO_FROTA")));
  }

  // Both days count in full: the trip ending on 31/03 at 23:00 gets its 12.5, while the one on
  // 01/04 stays at 0.
  ASSERT_EQ(Frota("AjustarPedagiosViagens", {"01/03/2025", "31/03/2025"}).status, 200);

  for (std::size_t i = 0; i < chaves.size(); ++i) {
    // A toll left NULL reads as 0, the value expected where no city matches.
    EXPECT_DOUBLE_EQ(Real("SELECT COALESCE(NVALOR_PEDAGIO, 0) FROM TLANCAMENTO_FROTA WHERE CHAVE = " + N(chaves[i])),
                     casos[i].pedagioDepois)
        << casos[i].destino << " " << casos[i].inicio;
  }
}

}  // namespace
}  // namespace kvt::fleet::testes
