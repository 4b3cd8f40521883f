// The working day of a punch over HTTP: day, night and roster shifts give
// the same sheet whether their punches came in an AFD file or were typed in,
// a shift that crosses midnight is one day's work, and the 8-hour rule only
// joins punches that no planned shift claims.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/db/connection.h"
#include "core/db/row_set.h"
#include "people/tests/ponto_teste.h"
#include "testing/rest/dados_genericos_rest.h"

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

  // A punch of an AFD (ddMMyyyyHHmm) as typed in (dd/MM/yyyy HH:mm:ss).
  static std::string MomentoDigitado(const std::string& m) {
    return m.substr(0, 2) + "/" + m.substr(2, 2) + "/" + m.substr(4, 4) + " " + m.substr(8, 2) + ":" + m.substr(10, 2) +
           ":00";
  }

  // The punches (ddMMyyyyHHmm) in an AFD of the period for the employee of
  // `pis`, with `soNoArquivo` in the file too, and typed in for `digitado`.
  void ImportarEDigitar(const std::vector<std::string>& marcacoes, const std::string& pis, int digitado,
                        const std::string& inicio = "05/01/2026", const std::string& fim = "09/01/2026",
                        const std::vector<std::string>& soNoArquivo = {}) {
    std::vector<std::pair<std::string, std::string>> arquivo;
    json linhas = json::array();
    for (const std::string& m : marcacoes) {
      arquivo.push_back({m, pis});
      linhas.push_back(LinhaPonto(digitado, MomentoDigitado(m), nullptr, empresa_));
    }
    for (const std::string& m : soNoArquivo) arquivo.push_back({m, pis});
    ASSERT_EQ(Importar("AFD.txt", Afd(arquivo), inicio, fim).CorpoOuErro(), "[true]");
    ASSERT_EQ(InserirPontos(linhas).CorpoOuErro(), "[true]");
  }

  // Each day of the sheet as "punches|total/extra/missing" (the punches'
  // times without their source's mark, the same for both roads), and the
  // period's worked/extra/missing minutes.
  std::pair<std::string, std::string> Dias(int funcionario, int horario, const std::string& inicio,
                                           const std::string& fim) {
    const Resposta r = PontoTest::Folha(funcionario, horario, inicio, fim);
    EXPECT_EQ(r.status, 200) << r.corpo;
    if (r.status != 200) return {};
    const ordered_json folha = Ordenado(r);
    const auto texto = [&](std::size_t linha, const char* campo) {
      const ordered_json valor = Campo(folha[0], linha, campo);
      return valor.is_string() ? valor.get<std::string>() : std::string();
    };
    const auto horas = [](const std::string& marcacoes) {
      std::string limpas;
      for (std::size_t i = 0; i < marcacoes.size(); ++i) {
        if (marcacoes[i] == '(')
          i = marcacoes.find(')', i);
        else if (marcacoes[i] != ' ' || (!limpas.empty() && limpas.back() != ' '))
          limpas += marcacoes[i];
      }
      return limpas;
    };
    std::string dias;
    for (std::size_t i = 0; i < folha[0][1].size(); ++i) {
      dias += (i ? "; " : "") + horas(texto(i, "TMARCACOES")) + "|" + texto(i, "THORAS_TOTAL") + "/" +
              texto(i, "THORAS_EXTRAS") + "/" + texto(i, "THORAS_FALTAS");
    }
    const auto minutos = [&](const char* campo) {
      return std::to_string(std::lround(Campo(folha[1], 0, campo).get<double>() * 1440));
    };
    return {dias,
            minutos("QTDHORASTRABALHADAS") + "/" + minutos("QTDHORASEXTRAS") + "/" + minutos("QTDHORASFALTANTES")};
  }

  // Runs `passo` as the master, then as an ordinary user.
  void ComoMestreEComum(const std::function<void(const std::string& usuario)>& passo) {
    CriarUsuarioComum("comum");
    const std::pair<const char*, const char*> usuarios[] = {{kUsuario, kSenha}, {"comum", kSenhaUsuarioComum}};
    for (const auto& [usuario, senha] : usuarios) {
      rest().Credenciais(usuario, senha);
      passo(usuario);
    }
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

    ASSERT_NO_FATAL_FAILURE(ImportarEDigitar(caso.marcacoes, pisImportado, digitado));

    const std::string resumoImportado = Resumo(Folha(caso.plano, importado));
    EXPECT_EQ(resumoImportado, caso.resumo);
    EXPECT_EQ(Resumo(Folha(caso.plano, digitado)), resumoImportado);
  }
}

// A week of nights, Monday to Friday 22:00-06:00 with 10 minutes of
// tolerance, imported from an AFD of 17 to 21 March 2025 (the file also
// holds Saturday's 06:00 that closes Friday's night and a stray Saturday
// afternoon punch) or typed in: each night counts on the day it started,
// whatever minutes late its out-punch is, and the closing keeps the week.
TEST_F(DiaDoTurnoTest, ANightShiftWeekCountsEachNightOnTheDayItStarted) {
  const int noites = Horario("Noites com tolerância", 10);
  const int ciclo = Ciclo(noites, 1);
  for (int dia = 2; dia <= 6; ++dia) Evento(ciclo, dia - 1, dia, "22e0/24", dia + 1, "6e0/24");
  struct Caso {
    const char* nome;
    std::vector<std::string> marcacoes;  // ddMMyyyyHHmm
    const char* dias;                    // each row: punches|total/extra/missing
    const char* totais;                  // worked/extra/missing, in minutes
    const char* extras;                  // the closing's totals, in days
    const char* faltantes;
  } casos[] = {
      // 8:04, 8:00, 8:15, 7:55 and 8:00: only Wednesday's 15 minutes exceed
      // the tolerance.
      {"out at 06:02, 06:00, 06:10, a late in-punch",
       {"170320252158", "180320250602", "180320252200", "190320250600", "190320252155", "200320250610", "200320252205",
        "210320250600", "210320252200", "220320250600"},
       "21:58 06:02|08:04/00:00/00:00; 22:00 06:00|08:00/00:00/00:00; 21:55 06:10|08:15/00:15/00:00; "
       "22:05 06:00|07:55/00:00/00:00; 22:00 06:00|08:00/00:00/00:00",
       "2414/15/0",
       "0,0104166667",
       "0"},
      // Tuesday's night has no out-punch: it counts nothing and is 8 hours
      // short; Wednesday's night is its own.
      {"a missing out-punch",
       {"170320252200", "180320250600", "180320252200", "190320252200", "200320250600", "200320252200", "210320250600",
        "210320252200", "220320250600"},
       "22:00 06:00|08:00/00:00/00:00; 22:00|00:00/00:00/08:00; 22:00 06:00|08:00/00:00/00:00; "
       "22:00 06:00|08:00/00:00/00:00; 22:00 06:00|08:00/00:00/00:00",
       "1920/0/480",
       "0",
       "0,3333333333"},
  };
  const auto semana = [&](int funcionario) { return Dias(funcionario, noites, "17/03/2025", "21/03/2025"); };
  int numero = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string pisImportado = "0456000000" + std::to_string(10 + numero++);
    const int importado = Funcionario("Noite " + pisImportado, noites);
    DefinirPIS(importado, pisImportado);
    const int digitado = Funcionario("Noite digitada " + std::to_string(numero), noites);

    ASSERT_NO_FATAL_FAILURE(
        ImportarEDigitar(caso.marcacoes, pisImportado, digitado, "17/03/2025", "21/03/2025", {"220320251600"}));
    // Saturday's 06:00 is Friday's; its afternoon is another day's work.
    const std::string chave = std::to_string(importado);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE NCHFUNCIONARIO = " + chave),
              static_cast<long long>(caso.marcacoes.size()));
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE NCHFUNCIONARIO = " + chave +
                      " AND DDATAHORAPONTO = '2025-03-22 06:00' AND DDATA_EFETIVA = '2025-03-21'"),
              1);

    const auto [dias, totais] = semana(importado);
    EXPECT_EQ(dias, caso.dias);
    EXPECT_EQ(totais, caso.totais);
    EXPECT_EQ(semana(digitado), std::pair(dias, totais));

    // The closing with the sheet's totals closes every punch of the week,
    // Saturday's 06:00 included, and the sheet reads the same.
    const Resposta fechamento =
        rest().Chamar("TdmServerFuncionarios", "FecharPontoFuncionario",
                      {std::to_string(empresa_), chave, "17/03/2025", "21/03/2025", caso.extras, caso.faltantes});
    ASSERT_EQ(fechamento.CorpoOuErro(), "[true]");
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE NCHFECHAMENTO_PONTO IS NULL AND "
                      "NCHFUNCIONARIO = " +
                      chave),
              0);
    EXPECT_EQ(semana(importado), std::pair(dias, totais));
  }
}

// Nights of 22:00-06:00 (no tolerance) and a day shift of 06:00-14:00, on
// Monday 5 and Tuesday 6 January 2026: each punch goes with the shift it
// lies nearest, whatever the count of punches before it, imported or typed
// in, by the master and by an ordinary user.
TEST_F(DiaDoTurnoTest, EachPunchGoesWithTheShiftItLiesNearest) {
  const int diurno = Horario("Diurno", 0);
  const int cicloDiurno = Ciclo(diurno, 1);
  for (int dia = 2; dia <= 6; ++dia) Evento(cicloDiurno, dia - 1, dia, "6e0/24", dia, "14e0/24");
  struct Caso {
    const char* nome;
    int horario;
    std::vector<std::string> marcacoes;  // ddMMyyyyHHmm
    const char* dias;                    // Monday; Tuesday: punches|total/extra/missing
  } casos[] = {
      // The in-punch tapped twice counts once; 06:00, 8 hours after the
      // second tap, still closes Monday's night.
      {"a double-tapped in-punch",
       noturno_,
       {"050120262159", "050120262200", "060120260600", "060120262200", "070120260600"},
       "21:59 22:00 06:00|08:01/00:01/00:00; 22:00 06:00|08:00/00:00/00:00"},
      // Monday's night stays incomplete; Tuesday afternoon's work is
      // Tuesday's.
      {"a night without its out-punch",
       noturno_,
       {"050120262200", "060120261300", "060120261700"},
       "22:00|00:00/00:00/08:00; 13:00 17:00|04:00/00:00/04:00"},
      {"a night, then an afternoon shift",
       noturno_,
       {"050120262200", "060120260600", "060120261358", "060120261800"},
       "22:00 06:00|08:00/00:00/00:00; 13:58 18:00|04:02/00:00/03:58"},
      {"a plain night", noturno_, {"050120262200", "060120260600"}, "22:00 06:00|08:00/00:00/00:00; --:-- --:--|//"},
      {"a plain day shift", diurno, {"050120260600", "050120261400"}, "06:00 14:00|08:00/00:00/00:00; --:-- --:--|//"},
      {"a day with a lunch break",
       horario_,
       {"050120260800", "050120261200", "050120261300", "050120261700", "060120260800", "060120261200", "060120261300",
        "060120261700"},
       "08:00 12:00 13:00 17:00|08:00/00:00/00:00; 08:00 12:00 13:00 17:00|08:00/00:00/00:00"},
  };
  int numero = 0;
  ComoMestreEComum([&](const std::string& usuario) {
    for (const Caso& caso : casos) {
      SCOPED_TRACE(usuario + ": " + caso.nome);
      const std::string pis = "0789000000" + std::to_string(10 + numero++);
      const int importado = Funcionario("Importado " + pis, caso.horario);
      DefinirPIS(importado, pis);
      const int digitado = Funcionario("Digitado " + pis, caso.horario);

      ASSERT_NO_FATAL_FAILURE(ImportarEDigitar(caso.marcacoes, pis, digitado));

      EXPECT_EQ(Dias(importado, caso.horario, "05/01/2026", "06/01/2026").first, caso.dias);
      EXPECT_EQ(Dias(digitado, caso.horario, "05/01/2026", "06/01/2026").first, caso.dias);
    }
  });
}

// The roads a list of punches can take to the database.
enum class CaminhoPontos {
  Importadas,     // all in one AFD
  UmaAUma,        // typed in one by one, in time order
  ParteDigitada,  // the first ones typed in one by one, the rest in an AFD
  Genericas       // the generic insert, one by one, without a working day
};

// Sunday a day off and Monday to Friday 06:00-14:00; or a night from
// Monday 22:00 to Tuesday 06:00 and Tuesday's shift of 10:00-18:00. A
// stretch counts on its own day whichever road its punches took: the same
// punches get the same working days and the same sheet imported, typed in
// one by one, typed in part and imported in part (the import reads the
// punches stored around its own) or inserted one by one through the
// generic insert without a working day, by the master and by an ordinary
// user.
TEST_F(DiaDoTurnoTest, AStretchCountsOnItsDayWhicheverRoadItsPunchesTook) {
  const int manhas = Horario("Manhãs", 0);
  const int cicloManhas = Ciclo(manhas, 1);
  for (int dia = 2; dia <= 6; ++dia) Evento(cicloManhas, dia - 1, dia, "6e0/24", dia, "14e0/24");
  const int noiteEDia = Horario("Noite e dia", 0);
  const int cicloNoiteEDia = Ciclo(noiteEDia, 1);
  Evento(cicloNoiteEDia, 1, 2, "22e0/24", 3, "6e0/24");
  Evento(cicloNoiteEDia, 2, 3, "10e0/24", 3, "18e0/24");
  struct Caso {
    const char* nome;
    int horario;
    std::vector<std::string> marcacoes;  // ddMMyyyyHHmm, in time order
    std::size_t digitadasAntes;          // typed in before the import of the rest
    const char* diasEfetivos;            // each punch's working day, in time order
    const char* folha;                   // Sunday; Monday; Tuesday: punches|total/extra/missing
  } casos[] = {
      // 03:00 lies within reach of Monday's shift, but the stretch began on
      // the day off.
      {"a day off's night, then Monday's shift",
       manhas,
       {"040120262300", "050120260300", "050120260600", "050120261400"},
       1,
       "04 04 05 05",
       "23:00 03:00|04:00/04:00/00:00; 06:00 14:00|08:00/00:00/00:00; --:-- --:--|//"},
      // 08:00 lies 2 hours after the night and 2 hours before the day shift.
      {"a punch as near a night's end and a day shift's start",
       noiteEDia,
       {"050120262200", "060120260600", "060120260800", "060120261800"},
       2,
       "05 05 06 06",
       "|//; 22:00 06:00|08:00/00:00/00:00; 08:00 18:00|10:00/02:00/00:00"},
      {"a plain night",
       noiteEDia,
       {"050120262200", "060120260600"},
       1,
       "05 05",
       "|//; 22:00 06:00|08:00/00:00/00:00; --:-- --:--|//"},
      {"a plain day shift",
       manhas,
       {"050120260600", "050120261400"},
       1,
       "05 05",
       "|//; 06:00 14:00|08:00/00:00/00:00; --:-- --:--|//"},
  };
  int numero = 0;
  ComoMestreEComum([&](const std::string& usuario) {
    for (const Caso& caso : casos) {
      for (const auto& [caminho, nomeCaminho] :
           {std::pair{CaminhoPontos::Importadas, "imported"}, std::pair{CaminhoPontos::UmaAUma, "typed one by one"},
            std::pair{CaminhoPontos::ParteDigitada, "typed in part"},
            std::pair{CaminhoPontos::Genericas, "generic inserts"}}) {
        SCOPED_TRACE(usuario + ": " + caso.nome + ", " + nomeCaminho);
        const std::string pis = "0912000000" + std::to_string(10 + numero++);
        const int funcionario = Funcionario("Func " + pis, caso.horario);
        DefinirPIS(funcionario, pis);
        const std::size_t digitadas = caminho == CaminhoPontos::Importadas      ? 0
                                      : caminho == CaminhoPontos::ParteDigitada ? caso.digitadasAntes
                                                                                : caso.marcacoes.size();
        for (std::size_t i = 0; i < digitadas; ++i) {
          const std::string momento = MomentoDigitado(caso.marcacoes[i]);
          const Resposta r = caminho == CaminhoPontos::Genericas
                                 ? kvt::teste::InserirRest(rest(), "TBD_RegistroPonto",
                                                           {{"NCHFUNCIONARIO", funcionario},
                                                            {"DDATAHORAPONTO", momento},
                                                            {"NTIPO_REGISTRO", "I"},
                                                            {"NCHEMPRESA", empresa_}})
                                 : InserirPontos(json::array({LinhaPonto(funcionario, momento, nullptr, empresa_)}));
          ASSERT_EQ(r.status, 200) << r.corpo;
        }
        std::vector<std::pair<std::string, std::string>> arquivo;
        for (std::size_t i = digitadas; i < caso.marcacoes.size(); ++i) arquivo.push_back({caso.marcacoes[i], pis});
        if (!arquivo.empty()) {
          ASSERT_EQ(Importar("AFD.txt", Afd(arquivo), "04/01/2026", "09/01/2026").CorpoOuErro(), "[true]");
        }

        std::string dias;
        const core::db::RowSet efetivos = ctx().Conexao().Query(
            "SELECT EXTRACT(DAY FROM DDATA_EFETIVA) FROM TPONTOS_FUNCIONARIOS WHERE NCHFUNCIONARIO = " +
            std::to_string(funcionario) + " ORDER BY DDATAHORAPONTO");
        for (std::size_t i = 0; i < efetivos.RecordCount(); ++i) {
          const std::string dia = std::to_string(efetivos.AsInteger(i, 0));
          dias += (i ? " " : "") + std::string(dia.size() < 2 ? "0" : "") + dia;
        }
        EXPECT_EQ(dias, caso.diasEfetivos);
        EXPECT_EQ(Dias(funcionario, caso.horario, "04/01/2026", "06/01/2026").first, caso.folha);
      }
    }
  });
}

}  // namespace
}  // namespace kvt::people::testes
