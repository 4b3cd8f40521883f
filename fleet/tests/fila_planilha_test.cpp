// The queue of a trip sheet as dispatchers drive it over HTTP: vehicles
// coming on duty, leaving on and coming back from trips, breaks, and the
// moves of one place up or down.

#include <gtest/gtest.h>

#include "core/db/connection.h"
#include "core/db/connection_pool.h"
#include "core/errors/excecoes_web_service.h"
#include "fleet/queue/fila_planilha.h"
#include "fleet/tests/frota_teste.h"
#include "testing/contexto.h"

namespace kvt::fleet::testes {
namespace {

using nlohmann::json;

class FilaPlanilhaTest : public FrotaServidorTeste {
 protected:
  // Four vehicles on duty, in the order they came.
  void QuatroNaFila() {
    for (int i = 0; i < 4; ++i) {
      motoristas_.push_back(NovoMotorista("Motorista " + std::to_string(i)));
      veiculos_.push_back(NovoVeiculo("Carro " + std::to_string(i)));
      linhas_.push_back(EntrarEmServico(veiculos_[i], motoristas_[i], 0.25 + i * 0.01));
    }
  }
  bool Mover(int linha, bool subir) {
    const kvt::teste::RespostaRest r = rest().Chamar("TdmServerFrota", "AlterarPosicaoFilaPlanilha",
                                                     {std::to_string(linha), subir ? "true" : "false"});
    EXPECT_EQ(r.status, 200) << r.corpo;
    return r.status == 200 && r.json[0].get<bool>();
  }
  std::vector<int> motoristas_, veiculos_, linhas_;
};

TEST_F(FilaPlanilhaTest, VehiclesComingOnDutyQueueInOrderAndTheDisplayFollowsTheStoredPositions) {
  QuatroNaFila();
  EXPECT_EQ(FilaArmazenada(), linhas_);
  EXPECT_EQ(FilaExibida(), linhas_);
  const auto fila = Linhas("TBD_ViagensPlanilhaViagem.SQLGetFila", {{"PLANILHA", planilha_}});
  ASSERT_EQ(fila.size(), 4u);
  EXPECT_EQ(fila[0]["POSICAO"], 1);
  EXPECT_EQ(fila[0]["SITUACAO"], "Aguardando viagem.");
  EXPECT_EQ(fila[3]["VEICULO"], "Carro 3");
}

// Each case moves one row of the queue 1-2-3-4 once.
TEST_F(FilaPlanilhaTest, AMoveSwapsTwoNeighboursOrIsRefusedAtEitherEnd) {
  QuatroNaFila();
  struct Caso {
    int linha;  // index into linhas_
    bool subir;
    bool aceito;
    std::vector<int> ordem;  // indices after the move
  };
  const Caso casos[] = {
      {0, true, false, {0, 1, 2, 3}}, {3, false, false, {0, 1, 2, 3}}, {2, true, true, {0, 2, 1, 3}},
      {1, false, true, {0, 2, 1, 3}}, {0, false, true, {1, 0, 2, 3}},
  };
  for (const Caso& c : casos) {
    // Back to 1-2-3-4 before each case.
    for (std::size_t i = 0; i < linhas_.size(); ++i) {
      Executar("UPDATE TVEIC_MOT_PLANILHA_VIAGEM SET NPOSICAO_FILA = " + std::to_string(i + 1) +
               " WHERE CHAVE = " + std::to_string(linhas_[i]));
    }
    EXPECT_EQ(Mover(linhas_[c.linha], c.subir), c.aceito) << c.linha << " " << c.subir;
    std::vector<int> esperado;
    for (const int i : c.ordem) esperado.push_back(linhas_[i]);
    EXPECT_EQ(FilaArmazenada(), esperado) << c.linha << " " << c.subir;
  }
}

TEST_F(FilaPlanilhaTest, ARowOffTheQueueCannotTakeAPlaceButAnEmptyQueueStartsAtOne) {
  const int motorista = NovoMotorista("Fora");
  const int veiculo = NovoVeiculo("Reserva");
  // Listed on the sheet but not on duty: no position.
  const int fora = Inserir("TBD_VeiculosMotoristasPlanilhaViagem",
                           {{"NCHPLANILHA_VIAGEM", planilha_}, {"NCHVEICULO", veiculo}, {"NCHFUNCIONARIO", motorista}});
  EXPECT_EQ(
      Inteiro("SELECT COALESCE(NPOSICAO_FILA, 0) FROM TVEIC_MOT_PLANILHA_VIAGEM WHERE CHAVE = " + std::to_string(fora)),
      0);
  EXPECT_TRUE(Mover(fora, true));
  EXPECT_EQ(Inteiro("SELECT NPOSICAO_FILA FROM TVEIC_MOT_PLANILHA_VIAGEM WHERE CHAVE = " + std::to_string(fora)), 1);

  Executar("UPDATE TVEIC_MOT_PLANILHA_VIAGEM SET NPOSICAO_FILA = NULL WHERE CHAVE = " + std::to_string(fora));
  QuatroNaFila();
  EXPECT_FALSE(Mover(fora, false));
  EXPECT_EQ(FilaArmazenada(), linhas_);
}

TEST_F(FilaPlanilhaTest, TripsMoveTheirVehicleOnlyFromTheMinimumFare) {
  QuatroNaFila();
  // The minimum is 30: a trip of 20 leaves the first vehicle in front,
  // and so does its end.
  const int curta = NovaViagem(veiculos_[0], motoristas_[0], 20, 0.30);
  EXPECT_EQ(FilaArmazenada(), linhas_);
  EXPECT_EQ(Atualizar("TBD_ViagensPlanilhaViagem", curta, {{"LTERMINOU_VIAGEM", 1}}).status, 200);
  EXPECT_EQ(FilaArmazenada(), linhas_);
  // A fare of 0 (not yet known) and one of 30 both send the vehicle to the end.
  NovaViagem(veiculos_[1], motoristas_[1], 0, 0.31);
  EXPECT_EQ(FilaArmazenada(), (std::vector<int>{linhas_[0], linhas_[2], linhas_[3], linhas_[1]}));
  const int viagem = NovaViagem(veiculos_[0], motoristas_[0], 30, 0.32);
  EXPECT_EQ(FilaArmazenada(), (std::vector<int>{linhas_[2], linhas_[3], linhas_[1], linhas_[0]}));
  const auto fila = Linhas("TBD_ViagensPlanilhaViagem.SQLGetFila", {{"PLANILHA", planilha_}});
  ASSERT_EQ(fila.size(), 4u);
  EXPECT_EQ(fila[3]["SITUACAO"], "Em viagem.");

  // Back from its trip, vehicle 0 moves up past vehicle 1, still away, to
  // just behind the waiting vehicles.
  EXPECT_EQ(Atualizar("TBD_ViagensPlanilhaViagem", viagem, {{"LTERMINOU_VIAGEM", 1}}).status, 200);
  EXPECT_EQ(FilaArmazenada(), (std::vector<int>{linhas_[2], linhas_[3], linhas_[0], linhas_[1]}));
}

TEST_F(FilaPlanilhaTest, AVehicleComingOnDutyGoesAheadOfTheTailAwayOnTrips) {
  QuatroNaFila();
  NovaViagem(veiculos_[0], motoristas_[0], 50, 0.30);
  NovaViagem(veiculos_[1], motoristas_[1], 50, 0.31);
  NovaViagem(veiculos_[2], motoristas_[2], 50, 0.32);
  ASSERT_EQ(FilaArmazenada(), (std::vector<int>{linhas_[3], linhas_[0], linhas_[1], linhas_[2]}));
  const int novo = EntrarEmServico(NovoVeiculo("Carro 4"), NovoMotorista("Motorista 4"), 0.40);
  EXPECT_EQ(FilaArmazenada(), (std::vector<int>{linhas_[3], novo, linhas_[0], linhas_[1], linhas_[2]}));
}

TEST_F(FilaPlanilhaTest, ABreakLeavesNoGapAndTheReturnEntersAtTheEnd) {
  QuatroNaFila();
  ASSERT_EQ(Atualizar("TBD_VeiculosMotoristasPlanilhaViagem", linhas_[1],
                      {{"LSAIU_INTERVALO", 1}, {"NHORA_SAIDA_INTERVALO", 0.5}})
                .status,
            200);
  EXPECT_EQ(FilaArmazenada(), (std::vector<int>{linhas_[0], linhas_[2], linhas_[3]}));
  EXPECT_EQ(Inteiro("SELECT MAX(NPOSICAO_FILA) FROM TVEIC_MOT_PLANILHA_VIAGEM WHERE NPOSICAO_FILA > 0"), 3);
  EXPECT_LT(Inteiro("SELECT NPOSICAO_FILA FROM TVEIC_MOT_PLANILHA_VIAGEM WHERE CHAVE = " + std::to_string(linhas_[1])),
            0);

  ASSERT_EQ(Atualizar("TBD_VeiculosMotoristasPlanilhaViagem", linhas_[1], {{"LRETORNOU_INTERVALO", 1}}).status, 200);
  EXPECT_EQ(FilaArmazenada(), (std::vector<int>{linhas_[0], linhas_[2], linhas_[3], linhas_[1]}));

  ASSERT_EQ(Atualizar("TBD_VeiculosMotoristasPlanilhaViagem", linhas_[0], {{"LSAIDA", 1}}).status, 200);
  EXPECT_EQ(FilaArmazenada(), (std::vector<int>{linhas_[2], linhas_[3], linhas_[1]}));
}

TEST_F(FilaPlanilhaTest, WithoutTheManualSettingTheDisplayedQueueFollowsWhenEachVehicleBecameFree) {
  QuatroNaFila();
  Executar("UPDATE TCONFIGFROTA SET LFILA_PLANILHA_MANUAL = 0");
  // Vehicle 0 is away on a trip: shown behind every waiting vehicle.
  NovaViagem(veiculos_[0], motoristas_[0], 50, 0.30);
  // Stored positions put vehicle 3 first; entry times still decide.
  Executar("UPDATE TVEIC_MOT_PLANILHA_VIAGEM SET NPOSICAO_FILA = 5 - NPOSICAO_FILA WHERE NPOSICAO_FILA > 0");
  EXPECT_EQ(FilaExibida(), (std::vector<int>{linhas_[1], linhas_[2], linhas_[3], linhas_[0]}));
}

TEST_F(FilaPlanilhaTest, NotesPickupPointsAndLastWeeksRosterAreWrittenOverHttp) {
  QuatroNaFila();
  const int ponto = Inserir("TBD_PontosCaptacaoPassageiros", {{"TDESCRICAO", "Rodoviária"}});
  const auto chamar = [this](const char* metodo, std::vector<std::string> args) {
    const kvt::teste::RespostaRest r = rest().Chamar("TdmServerFrota", metodo, args, "");
    EXPECT_EQ(r.status, 200) << metodo << " " << r.corpo;
    return r.status == 200 && r.json[0].get<bool>();
  };
  const std::string linha = std::to_string(linhas_[2]);
  EXPECT_TRUE(chamar("UpdateObservacaoFila", {linha, "Volta às 10h"}));
  EXPECT_TRUE(chamar("UpdatePontoCaptacaoFila", {linha, std::to_string(ponto)}));
  auto fila = Linhas("TBD_ViagensPlanilhaViagem.SQLGetFila", {{"PLANILHA", planilha_}});
  ASSERT_EQ(fila.size(), 4u);
  EXPECT_EQ(fila[2]["OBSERVACAO"], "Volta às 10h");
  EXPECT_EQ(fila[2]["PONTO_CAPTACAO"], "Rodoviária");
  // A point of 0 clears it rather than pointing at a point that is none.
  EXPECT_TRUE(chamar("UpdatePontoCaptacaoFila", {linha, "0"}));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TVEIC_MOT_PLANILHA_VIAGEM WHERE NPONTO_CAPTACAO_PASSAGEIRO IS NULL "
                    "AND CHAVE = " +
                    linha),
            1);
  const kvt::teste::RespostaRest semLinha =
      rest().Chamar("TdmServerFrota", "UpdateObservacaoFila", {"999999", "x"}, "");
  EXPECT_EQ(semLinha.Erro(), "Veículo e motorista da planilha 999999 não encontrado.");

  // Closed today, the sheet is last week's for a sheet a week later.
  Executar(
      "UPDATE TPLANILHAS_VIAGENS SET LCAIXA_FECHADO = 1, DDATA_HORA_FECHAMENTO = '10.03.2025 18:00' WHERE CHAVE = " +
      std::to_string(planilha_));
  const int semanaSeguinte = Inserir("TBD_PlanilhasViagens", {{"TDESCRICAO", "Manhã"},
                                                              {"DDATA_PLANILHA", "17/03/2025"},
                                                              {"NTIPO_PERIODO_VIAGEM", 0},
                                                              {"NCHEMPRESA", empresa_}});
  EXPECT_TRUE(chamar("UpdateInserirVeiculosMotoristasSemanaPassada", {std::to_string(semanaSeguinte)}));
  const std::string nova = std::to_string(semanaSeguinte);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TVEIC_MOT_PLANILHA_VIAGEM WHERE NCHPLANILHA_VIAGEM = " + nova), 4);
  // The copies are not on duty and hold no place in the queue.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TVEIC_MOT_PLANILHA_VIAGEM WHERE NCHPLANILHA_VIAGEM = " + nova +
                    " AND (COALESCE(LENTRADA, 0) <> 0 OR COALESCE(NPOSICAO_FILA, 0) <> 0)"),
            0);
  // A sheet with no earlier one of its weekday copies nothing.
  const int outroDia = Inserir("TBD_PlanilhasViagens", {{"TDESCRICAO", "Tarde"},
                                                        {"DDATA_PLANILHA", "18/03/2025"},
                                                        {"NTIPO_PERIODO_VIAGEM", 1},
                                                        {"NCHEMPRESA", empresa_}});
  EXPECT_TRUE(chamar("UpdateInserirVeiculosMotoristasSemanaPassada", {std::to_string(outroDia)}));
  EXPECT_EQ(
      Inteiro("SELECT COUNT(*) FROM TVEIC_MOT_PLANILHA_VIAGEM WHERE NCHPLANILHA_VIAGEM = " + std::to_string(outroDia)),
      0);
}

// Two dispatchers moving rows of one sheet are served one after the
// other: a move that finds the sheet held by another transaction, and gives
// up waiting for it, ends with a message that says so and writes nothing.
TEST_F(FilaPlanilhaTest, AMoveThatCannotHaveTheSheetSaysSoAndWritesNothing) {
  QuatroNaFila();
  core::db::ConnectionLease primeiro = pool().Acquire();
  primeiro->StartTransaction();
  primeiro->Query("SELECT CHAVE FROM TPLANILHAS_VIAGENS WHERE CHAVE = " + std::to_string(planilha_) + " WITH LOCK");
  // The second dispatcher's connections do not wait for a held row.
  core::db::PoolConfig semEspera = pool().config();
  semEspera.connection.lockTimeoutSeconds = 0;
  core::db::ConnectionPool outroPool(semEspera);
  const auto segundo = kvt::teste::ContextoDoPool(outroPool);
  try {
    AlterarPosicaoFila(*segundo, linhas_[2], true);
    ADD_FAILURE() << "the move did not wait for the sheet";
  } catch (const core::TExcecoesWebService& e) {
    EXPECT_EQ(std::string(e.what()), "A planilha de viagens Nº " + std::to_string(planilha_) +
                                         " está sendo alterada por outro usuário. Tente novamente em instantes.");
  }
  primeiro->Rollback();
  EXPECT_EQ(FilaArmazenada(), linhas_);
  // Once the sheet is free the same move goes through.
  EXPECT_TRUE(AlterarPosicaoFila(*segundo, linhas_[2], true));
  EXPECT_EQ(FilaArmazenada(), (std::vector<int>{linhas_[0], linhas_[2], linhas_[1], linhas_[3]}));
}

}  // namespace
}  // namespace kvt::fleet::testes
