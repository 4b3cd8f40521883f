// Dispatchers at once over HTTP, two and eight of them, many rounds: one
// trip verified by all posts it once (one fleet posting, one set of
// receivables), and one vehicle sent on a trip by all leaves once while
// every other dispatcher is told it is away. Each round is checked over SQL.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fleet/tests/lancamentos_frota_teste.h"
#include "testing/rest/corrida_rest.h"
#include "testing/rest/dados_genericos_rest.h"
#include "testing/usuarios_teste.h"

namespace kvt::fleet::testes {
namespace {

using kvt::teste::ChamadaCorrida;
using kvt::teste::RespostaRest;

struct Rodadas {
  int clientes;
  int rodadas;
};
constexpr Rodadas kRodadas[] = {{2, 20}, {8, 10}};

class CorridaFrotaTest : public LancamentosFrotaTeste {
 protected:
  void SetUp() override {
    LancamentosFrotaTeste::SetUp();
    motorista_ = NovoMotorista("Motorista");
  }

  // Exactly one reply succeeded with `sucesso`; every other is the
  // refusal `recusa` or a conflict answered 409, none with engine text.
  static void UmVencedor(const std::vector<RespostaRest>& respostas, const std::string& sucesso,
                         const std::string& recusa) {
    int vencedores = 0;
    for (const RespostaRest& r : respostas) {
      kvt::teste::ExpectSemTextoDoMotor(r);
      if (r.status == 200) {
        EXPECT_EQ(r.corpo.substr(0, sucesso.size()), sucesso);
        ++vencedores;
      } else if (r.status != 409) {
        EXPECT_EQ(r.status, 500) << r.corpo;
        EXPECT_EQ(r.Erro(), recusa);
      } else {
        EXPECT_FALSE(r.Erro().empty());
      }
    }
    EXPECT_EQ(vencedores, 1);
  }

  // A trip of `veiculo` started on `planilha` through the generic insert.
  ChamadaCorrida InicioDeViagem(int planilha, int veiculo, const std::string& destino, double valor) const {
    return ChamadaCorrida{"TServerMethods", "AcceptInserirDados", {},
                          kvt::teste::DeltaRest("TBD_ViagensPlanilhaViagem", {{"NCHPLANILHA_VIAGEM", planilha},
                                                                              {"NCHVEICULO", veiculo},
                                                                              {"NCHFUNCIONARIO", motorista_},
                                                                              {"TDESTINO", destino},
                                                                              {"NVALOR", valor},
                                                                              {"NHORA_INICIAL", 0.4},
                                                                              {"LTERMINOU_VIAGEM", 0}})};
  }

  // One dispatcher started the vehicle's one trip; the others were told the
  // vehicle named `nome` is away on it.
  void UmaViagemDoVeiculo(const std::vector<RespostaRest>& respostas, int chaveVeiculo, const std::string& nome) {
    const std::string veiculo = N(chaveVeiculo);
    const std::string viagem = N(static_cast<int>(
        Inteiro("SELECT MIN(CHAVE) FROM TVIAGENS_PLANILHA_VIAGEM WHERE NCHVEICULO = " + veiculo)));
    UmVencedor(respostas, "[" + viagem + "]",
               "O veículo " + nome + " já está em viagem (viagem Nº " + viagem +
                   "). Termine essa viagem antes de iniciar outra com ele.");
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TVIAGENS_PLANILHA_VIAGEM WHERE NCHVEICULO = " + veiculo), 1);
  }

  int motorista_ = 0;
};

TEST_F(CorridaFrotaTest, ATripVerifiedByManyDispatchersIsPostedOnce) {
  const int veiculo = NovoVeiculo("Carro");
  for (const Rodadas& r : kRodadas) {
    SCOPED_TRACE(std::to_string(r.clientes) + " clientes");
    std::vector<int> viagens(static_cast<std::size_t>(r.rodadas));
    kvt::teste::CorridaRest(
        Porta(), kUsuario, kSenha, r.clientes, r.rodadas,
        [&](int rodada) {
          const int viagem = InserirLinha("TVIAGENS_PLANILHA_VIAGEM",
                                          "NCHPLANILHA_VIAGEM, NCHVEICULO, NCHFUNCIONARIO, TDESTINO, NVALOR, "
                                          "NHORA_INICIAL, NHORA_FINAL, NKM_INICIAL, NKM_FINAL, LTERMINOU_VIAGEM",
                                          N(planilha_) + ", " + N(veiculo) + ", " + N(motorista_) +
                                              ", 'Aeroporto', 90, 0.4, 0.45, 100, 110, 1");
          CondicaoViagem(viagem, 30, {"2099-01-10", "2099-02-10", "2099-03-10"});
          viagens[static_cast<std::size_t>(rodada)] = viagem;
        },
        [&](int, int rodada) {
          return ChamadaCorrida{
              "TdmServerFrota", "ConferirLancarViagemPlanilha", {N(viagens[static_cast<std::size_t>(rodada)])}, ""};
        },
        [&](int rodada, const std::vector<RespostaRest>& respostas) {
          const std::string viagem = N(viagens[static_cast<std::size_t>(rodada)]);
          UmVencedor(respostas, "[true]", "A viagem Nº " + viagem + " já foi conferida.");
          const std::string lancamento =
              "(SELECT NCHLANCAMENTO_FROTA FROM TVIAGENS_PLANILHA_VIAGEM WHERE CHAVE = " + viagem + ")";
          // One posting for the trip, its three receivables, nothing else.
          EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TLANCAMENTO_FROTA WHERE CHAVE = " + lancamento), 1);
          EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TLANCAMENTO_FROTA L WHERE NOT EXISTS (SELECT 1 FROM "
                            "TVIAGENS_PLANILHA_VIAGEM V WHERE V.NCHLANCAMENTO_FROTA = L.CHAVE)"),
                    0);
          EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = 3 AND NDOCORIGEM = " +
                            lancamento),
                    3);
          EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER C WHERE C.NTIPODOCORIGEM = 3 AND NOT EXISTS ("
                            "SELECT 1 FROM TVIAGENS_PLANILHA_VIAGEM V WHERE V.NCHLANCAMENTO_FROTA = C.NDOCORIGEM)"),
                    0);
        });
  }
}

// The dispatchers read the same queue and send its first vehicle: one
// trip starts, the others are told the vehicle is away.
TEST_F(CorridaFrotaTest, TheVehicleAtTheHeadOfTheQueueLeavesOnceWhenManyDispatchersTakeIt) {
  for (const Rodadas& r : kRodadas) {
    SCOPED_TRACE(std::to_string(r.clientes) + " clientes");
    std::vector<int> veiculos(static_cast<std::size_t>(r.rodadas));
    kvt::teste::CorridaRest(
        Porta(), kUsuario, kSenha, r.clientes, r.rodadas,
        [&](int rodada) {
          const int veiculo = NovoVeiculo("Carro " + N(rodada));
          EntrarEmServico(veiculo, motorista_, 0.3);
          veiculos[static_cast<std::size_t>(rodada)] = veiculo;
        },
        [&](int, int rodada) {
          return InicioDeViagem(planilha_, veiculos[static_cast<std::size_t>(rodada)], "Aeroporto", 50.0);
        },
        [&](int rodada, const std::vector<RespostaRest>& respostas) {
          UmaViagemDoVeiculo(respostas, veiculos[static_cast<std::size_t>(rodada)], "Carro " + N(rodada));
          // The queue moved once: its positions are still one per row.
          EXPECT_EQ(Inteiro("SELECT COUNT(*) - COUNT(DISTINCT NPOSICAO_FILA) FROM TVEIC_MOT_PLANILHA_VIAGEM"
                            " WHERE NPOSICAO_FILA > 0 AND NCHPLANILHA_VIAGEM = " +
                            N(planilha_)),
                    0);
        });
  }
}

// A vehicle away on a trip cannot start another on the sheet, by insert or
// by reopening a finished trip; once back it can.
TEST_F(CorridaFrotaTest, AVehicleAwayOnATripIsRefusedAnotherUntilItIsBack) {
  const int veiculo = NovoVeiculo("Carro");
  const int viagem = NovaViagem(veiculo, motorista_, 50, 0.4);
  const std::string recusa = "O veículo Carro já está em viagem (viagem Nº " + N(viagem) +
                             "). Termine essa viagem antes de iniciar outra com ele.";
  const nlohmann::json outra = {{"NCHPLANILHA_VIAGEM", planilha_}, {"NCHVEICULO", veiculo},
                                {"NCHFUNCIONARIO", motorista_},    {"TDESTINO", "Centro"},
                                {"NVALOR", 40.0},                  {"LTERMINOU_VIAGEM", 0}};
  const RespostaRest recusada = TentarInserir("TBD_ViagensPlanilhaViagem", outra);
  EXPECT_EQ(recusada.status, 500);
  EXPECT_EQ(recusada.Erro(), recusa);
  kvt::teste::ExpectSemTextoDoMotor(recusada);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TVIAGENS_PLANILHA_VIAGEM WHERE NCHVEICULO = " + N(veiculo)), 1);

  // A lost trip, or one already over, does not hold the vehicle.
  nlohmann::json perdida = outra;
  perdida["LVIAGEM_PERDIDA"] = 1;
  const int perdidaChave = Inserir("TBD_ViagensPlanilhaViagem", perdida);
  EXPECT_EQ(Atualizar("TBD_ViagensPlanilhaViagem", perdidaChave, {{"LVIAGEM_PERDIDA", 0}}).Erro(), recusa);

  ASSERT_EQ(Atualizar("TBD_ViagensPlanilhaViagem", viagem, {{"LTERMINOU_VIAGEM", 1}}).status, 200);
  const int seguinte = Inserir("TBD_ViagensPlanilhaViagem", outra);
  EXPECT_GT(seguinte, 0);
  EXPECT_EQ(Atualizar("TBD_ViagensPlanilhaViagem", viagem, {{"LTERMINOU_VIAGEM", 0}}).Erro(),
            "O veículo Carro já está em viagem (viagem Nº " + N(seguinte) +
                "). Termine essa viagem antes de iniciar outra com ele.");
}

// Two sheets of the same day, a dispatcher on each sending the same vehicle
// at the same moment: the vehicle leaves once, whichever sheet wins; the
// other dispatchers are told it is away.
TEST_F(CorridaFrotaTest, AVehicleLeavesOnceWhenDispatchersOfTwoSheetsSendIt) {
  const int tarde = Inserir("TBD_PlanilhasViagens", {{"TDESCRICAO", "Tarde"},
                                                     {"DDATA_PLANILHA", "10/03/2025"},
                                                     {"NTIPO_PERIODO_VIAGEM", 1},
                                                     {"NCHEMPRESA", empresa_},
                                                     {"NVALOR_CAIXA_INICIAL", 100.0}});
  for (const Rodadas& r : kRodadas) {
    SCOPED_TRACE(std::to_string(r.clientes) + " clientes");
    std::vector<int> veiculos(static_cast<std::size_t>(r.rodadas));
    kvt::teste::CorridaRest(
        Porta(), kUsuario, kSenha, r.clientes, std::min(r.rodadas, 10),
        [&](int rodada) { veiculos[static_cast<std::size_t>(rodada)] = NovoVeiculo("Van " + N(r.clientes) + "-" + N(rodada)); },
        [&](int cliente, int rodada) {
          return InicioDeViagem(cliente % 2 == 0 ? planilha_ : tarde, veiculos[static_cast<std::size_t>(rodada)],
                                "Rodoviária", 10.0);
        },
        [&](int rodada, const std::vector<RespostaRest>& respostas) {
          UmaViagemDoVeiculo(respostas, veiculos[static_cast<std::size_t>(rodada)],
                             "Van " + N(r.clientes) + "-" + N(rodada));
        });
  }
}

// Two readings of one vehicle's odometer sent at the same moment, the
// higher and the lower, as the master and as an ordinary user: the vehicle's
// row is held while its reading is compared, so both are accepted and the
// reading ends at the higher whichever ran first.
TEST_F(CorridaFrotaTest, TwoOdometerReadingsSentAtOnceEndAtTheHigher) {
  const int grupo = InserirLinha("TGRUPOSPERMISSOES", "TDESCRICAO, LCONTROLE_TOTAL", "'Odômetro', 'F'");
  const kvt::teste::ColunasNomeUsuario nome = kvt::teste::NomeUsuarioEmColunas("odometro");
  const int usuario =
      InserirLinha("TUSUARIOS", nome.colunas + ", LATIVO, NCHGRUPOPERMISSOES", nome.valores + ", 'T', " + N(grupo));
  DefinirSenha(usuario, "senha-odometro");
  const std::vector<kvt::teste::UsuarioCorrida> usuarios{{kUsuario, kSenha}, {"odometro", "senha-odometro"}};
  const int veiculo = NovoVeiculo("Van");
  const std::string leituras[] = {"2000", "1000"};
  kvt::teste::CorridaSemEspera(
      Porta(), usuarios, 2, 30, [&](int) { Executar("UPDATE TFROTA SET NKM = 0 WHERE CHAVE = " + N(veiculo)); },
      [&](int cliente, int) {
        return ChamadaCorrida{
            "TdmServerFrota", "AtualizarKMVeiculo", {N(veiculo), leituras[static_cast<std::size_t>(cliente)]}, ""};
      },
      [&](int, const std::vector<RespostaRest>& respostas) {
        for (const RespostaRest& r : respostas) EXPECT_EQ(r.CorpoOuErro(), "[true]");
        EXPECT_EQ(Inteiro("SELECT NKM FROM TFROTA WHERE CHAVE = " + N(veiculo)), 2000);
      });
}

}  // namespace
}  // namespace kvt::fleet::testes
