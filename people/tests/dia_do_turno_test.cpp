// The working day of a punch over HTTP: day, night and roster shifts give
// the same sheet whether their punches came in an AFD file or were typed in,
// a shift that crosses midnight is one day's work, and the 8-hour rule only
// joins punches that no planned shift claims.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "people/tests/ponto_teste.h"

namespace kvt::people::testes {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using Resposta = kvt::teste::RespostaRest;

enum class Plano { Comercial, Noturno, NoturnoComIntervalo, Escala };

class DiaDoTurnoTest : public PontoTest {
 protected:
  void SetUp() override {
    PontoTest::SetUp();
    // Monday to Friday, 22:00 to 06:00 of the next day.
    noturno_ = Horario("Noturno", 0);
    const int ciclo = Ciclo(noturno_, 1);
    for (int dia = 2; dia <= 6; ++dia) Evento(ciclo, dia - 1, dia, "22e0/24", dia + 1, "6e0/24");
    // The same nights with a break from 02:00 to 03:00, after midnight.
    noturnoComIntervalo_ = Horario("Noturno com intervalo", 0);
    const int cicloIntervalo = Ciclo(noturnoComIntervalo_, 1);
    for (int dia = 2; dia <= 6; ++dia) {
      Evento(cicloIntervalo, 2 * dia - 3, dia, "22e0/24", dia + 1, "2e0/24");
      Evento(cicloIntervalo, 2 * dia - 2, dia + 1, "3e0/24", dia + 1, "6e0/24");
    }
    Executar("INSERT INTO TCARGOS_FUNCIONARIOS (TDESCRICAO, LHORARIO_TRABALHO_ESCALA) VALUES ('Vigia', 1)");
    cargoEscala_ = Ultima("TCARGOS_FUNCIONARIOS");
    Executar(
        "INSERT INTO TTIPOS_REGISTROS_ESCALA_FUNC (TDESCRICAO, TSIGLA, TCOR, LINFORMAR_HORARIO) "
        "VALUES ('Trabalho', 'T', 'clVerde', 1)");
    trabalho_ = Ultima("TTIPOS_REGISTROS_ESCALA_FUNC");
  }

  int HorarioDe(Plano plano) const {
    return plano == Plano::Noturno ? noturno_ : plano == Plano::NoturnoComIntervalo ? noturnoComIntervalo_ : horario_;
  }

  // An employee on the plan, with this PIS.
  int Empregado(Plano plano, const std::string& pis) {
    const int funcionario = Funcionario("Func " + pis, HorarioDe(plano));
    DefinirPIS(funcionario, pis);
    if (plano == Plano::Escala) {
      Executar("UPDATE TENTIDADES SET NCHCARGO_FUNCIONARIO = " + std::to_string(cargoEscala_) +
               " WHERE CHAVE = " + std::to_string(funcionario));
      // 22:00-06:00 for Tuesday 6 January: the roster keeps it on the
      // Tuesday, from 22:00 of the Monday.
      const Resposta r = rest().Chamar("TdmServerFuncionarios", "UpdateInserirDiasEscala",
                                       {std::to_string(funcionario), std::to_string(trabalho_),
                                        "30/12/1899 22:00:00", "30/12/1899 06:00:00"},
                                       "[46028]");
      EXPECT_EQ(r.CorpoOuErro(), "[true]");
    }
    return funcionario;
  }

  ordered_json Folha(Plano plano, int funcionario) {
    const Resposta r =
        plano == Plano::Escala
            ? rest().Chamar("TdmServerFuncionarios", "GetRegistrosPontoEscala",
                            {std::to_string(funcionario), std::to_string(empresa_), "05/01/2026", "06/01/2026"})
            : PontoTest::Folha(funcionario, HorarioDe(plano), "05/01/2026", "06/01/2026");
    EXPECT_EQ(r.status, 200) << r.corpo;
    return Ordenado(r);
  }

  // Each day that has worked time as "row: total/extra/missing", then the
  // period's missing minutes.
  static std::string Resumo(const ordered_json& folha) {
    const auto texto = [&](std::size_t linha, const char* campo) {
      const ordered_json valor = Campo(folha[0], linha, campo);
      return valor.is_string() ? valor.get<std::string>() : std::string();
    };
    std::string resumo;
    for (std::size_t i = 0; i < folha[0][1].size(); ++i) {
      const std::string total = texto(i, "THORAS_TOTAL");
      if (total.empty()) continue;
      resumo += std::to_string(i) + ": " + total + "/" + texto(i, "THORAS_EXTRAS") + "/" + texto(i, "THORAS_FALTAS") +
                "; ";
    }
    const double faltantes = Campo(folha[1], 0, "QTDHORASFALTANTES").get<double>();
    return resumo + "faltam " + std::to_string(std::lround(faltantes * 1440)) + " min";
  }

  int noturno_ = 0, noturnoComIntervalo_ = 0, cargoEscala_ = 0, trabalho_ = 0;
};

TEST_F(DiaDoTurnoTest, ImportedAndTypedPunchesGiveTheSameSheet) {
  struct Caso {
    const char* nome;
    Plano plano;
    std::vector<std::string> marcacoes;  // ddMMyyyyHHmm
    const char* resumo;
  } casos[] = {
      {"day shift", Plano::Comercial, {"050120260800", "050120261200", "050120261300", "050120261700"},
       "0: 08:00/00:00/00:00; faltam 0 min"},
      {"scheduled night shift", Plano::Noturno, {"050120262200", "060120260600"},
       "0: 08:00/00:00/00:00; faltam 0 min"},
      // Its part after the break is expected on the Monday too.
      {"scheduled night shift with a break after midnight", Plano::NoturnoComIntervalo,
       {"050120262200", "060120260200", "060120260300", "060120260600"}, "0: 07:00/00:00/00:00; faltam 0 min"},
      {"rostered night shift", Plano::Escala, {"050120262200", "060120260600"},
       "1: 08:00/00:00/00:00; faltam 0 min"},
      // No planned shift claims these: one stretch of work, 1 h short of
      // Monday's 8 hours.
      {"continuous night off the schedule", Plano::Comercial,
       {"050120262200", "060120260200", "060120260300", "060120260600"}, "0: 07:00/00:00/01:00; faltam 60 min"},
  };
  int numero = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string pisImportado = "0123000000" + std::to_string(10 + numero++);
    const std::string pisDigitado = "0123000000" + std::to_string(10 + numero++);
    const int importado = Empregado(caso.plano, pisImportado);
    const int digitado = Empregado(caso.plano, pisDigitado);

    std::vector<std::pair<std::string, std::string>> arquivo;
    json linhas = json::array();
    for (const std::string& m : caso.marcacoes) {
      arquivo.push_back({m, pisImportado});
      const std::string momento =
          m.substr(0, 2) + "/" + m.substr(2, 2) + "/" + m.substr(4, 4) + " " + m.substr(8, 2) + ":" + m.substr(10, 2) + ":00";
      linhas.push_back(LinhaPonto(digitado, momento, nullptr, empresa_));
    }
    ASSERT_EQ(Importar("AFD.txt", Afd(arquivo)).CorpoOuErro(), "[true]");
    ASSERT_EQ(InserirPontos(linhas).CorpoOuErro(), "[true]");

    const std::string resumoImportado = Resumo(Folha(caso.plano, importado));
    EXPECT_EQ(resumoImportado, caso.resumo);
    EXPECT_EQ(Resumo(Folha(caso.plano, digitado)), resumoImportado);
  }
}

}  // namespace
}  // namespace kvt::people::testes
