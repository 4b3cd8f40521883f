// Time-clock writes sent by several clients at once, over HTTP: the same AFD
// file imported together stores each punch once, one closing of a period
// wins while the others are refused, a closing and a change of the
// employee's schedule leave the closed week as it was closed, and punches
// typed in or inserted for the same employees in any order are all stored.
// Each round is checked over SQL and the sheets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "people/tests/ponto_teste.h"
#include "testing/rest/corrida_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::people::testes {
namespace {

using kvt::teste::ChamadaCorrida;
using kvt::teste::RespostaRest;
using kvt::teste::UsuarioCorrida;
using nlohmann::ordered_json;

constexpr const char* kPisAna = "012345678901";
constexpr const char* kMensagemConflito = "por outro usuário";

class PontoCorridaTest : public PontoTest {
 protected:
  void SetUp() override {
    PontoTest::SetUp();
    DefinirPIS(ana_, kPisAna);
  }

  // Ten rounds of 2 and then 8 clients, as the master and as an ordinary
  // user, each round from no punches: `chamada` gives a client's call,
  // `conferir` checks a round's answers knowing its count of clients.
  void RodadasDePontos(const std::function<ChamadaCorrida(int cliente)>& chamada,
                       const std::function<void(int clientes, const std::vector<RespostaRest>&)>& conferir) {
    CriarUsuarioComum("comum");
    const UsuarioCorrida usuarios[] = {{kUsuario, kSenha}, {"comum", kSenhaUsuarioComum}};
    for (const UsuarioCorrida& u : usuarios) {
      for (const int clientes : {2, 8}) {
        SCOPED_TRACE(std::string(u.usuario) + ", " + std::to_string(clientes) + " clients");
        kvt::teste::CorridaRest(
            Porta(), u.usuario, u.senha, clientes, 10, [&](int) { Executar("DELETE FROM TPONTOS_FUNCIONARIOS"); },
            [&](int cliente, int) { return chamada(cliente); },
            [&](int, const std::vector<RespostaRest>& respostas) { conferir(clientes, respostas); });
      }
    }
  }

  // A refusal a losing client may get: the method's own, or a conflict
  // answered with a clear text.
  static void ConferirPerdedor(const RespostaRest& r, const std::string& recusa) {
    if (r.status == 409) {
      EXPECT_NE(r.Erro().find(kMensagemConflito), std::string::npos) << r.corpo;
    } else {
      EXPECT_EQ(r.Erro(), recusa) << r.corpo;
    }
    kvt::teste::ExpectSemTextoDoMotor(r);
  }
};

struct CasoCorrida {
  const char* nome;
  int rodadas;
  std::function<void()> preparar;
  std::function<ChamadaCorrida()> chamada;
  std::function<void(const std::vector<RespostaRest>&)> conferir;
};

TEST_F(PontoCorridaTest, EachWriteHappensOnceWhateverTheClientsAtOnce) {
  const std::vector<std::pair<std::string, std::string>> marcacoes = {
      {"050120260800", kPisAna}, {"050120261200", kPisAna}, {"050120261300", kPisAna},
      {"050120261700", kPisAna}, {"060120260800", kPisAna}, {"060120261200", kPisAna}};
  const std::string corpoAfd = ordered_json{{"arquivo", Afd(marcacoes)}}.dump();
  const std::string ana = std::to_string(ana_), empresa = std::to_string(empresa_);
  const CasoCorrida casos[] = {
      {"the same AFD imported at once", 10, [this] { Executar("DELETE FROM TPONTOS_FUNCIONARIOS"); },
       [&] {
         return ChamadaCorrida{"TdmServerFuncionarios",
                               "UpdateImportarArquivoPortaria1510",
                               {empresa, "05/01/2026", "09/01/2026", "AFD.txt"},
                               corpoAfd};
       },
       [&](const std::vector<RespostaRest>& respostas) {
         // Every import that answered stored the file; none stored a punch twice.
         for (const RespostaRest& r : respostas) {
           if (r.status != 200) ConferirPerdedor(r, "");
         }
         EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS"), static_cast<int>(marcacoes.size()));
         EXPECT_EQ(Inteiro("SELECT COUNT(DISTINCT DDATAHORAPONTO) FROM TPONTOS_FUNCIONARIOS"),
                   static_cast<int>(marcacoes.size()));
         // The sheet shows the day worked, not punches paired with their copies.
         EXPECT_EQ(Campo(Ordenado(Folha(ana_, horario_, "05/01/2026", "05/01/2026"))[0], 0, "THORAS_TOTAL"), "08:00");
       }},
      {"one period closed at once", 20,
       [this] {
         Executar("UPDATE TPONTOS_FUNCIONARIOS SET NCHFECHAMENTO_PONTO = NULL");
         Executar("DELETE FROM TFECHAMENTO_PONTO");
       },
       [&] {
         return ChamadaCorrida{"TdmServerFuncionarios",
                               "FecharPontoFuncionario",
                               {empresa, ana, "01/01/2026", "31/01/2026", "0,5", "0,25"},
                               ""};
       },
       [&](const std::vector<RespostaRest>& respostas) {
         int vencedores = 0;
         for (const RespostaRest& r : respostas) {
           if (r.status == 200 && r.corpo == "[true]") {
             ++vencedores;
           } else {
             ConferirPerdedor(
                 r, "Já existe fechamento de ponto do funcionário " + ana + " no período de 01/01/2026 a 31/01/2026.");
           }
         }
         EXPECT_EQ(vencedores, 1);
         EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TFECHAMENTO_PONTO"), 1);
         EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE NCHFECHAMENTO_PONTO IS NULL"), 0);
       }},
  };
  for (const CasoCorrida& caso : casos) {
    for (const int clientes : {2, 8}) {
      SCOPED_TRACE(std::string(caso.nome) + ", " + std::to_string(clientes) + " clients");
      kvt::teste::CorridaRest(
          Porta(), kUsuario, kSenha, clientes, caso.rodadas, [&](int) { caso.preparar(); },
          [&](int, int) { return caso.chamada(); },
          [&](int, const std::vector<RespostaRest>& respostas) { caso.conferir(respostas); });
    }
  }
}

// The same AFD imported by clients at once, as the master and as an
// ordinary user: an import that waits for another's hold on the employees
// still finds them by their PIS, so every client is answered with success,
// none waiting out the lock time-out, and each punch is stored once.
TEST_F(PontoCorridaTest, TheSameAfdImportedAtOnceFindsEveryEmployeeByPIS) {
  constexpr const char* kPisBia = "012345678902";
  const int bia = Funcionario("Bia", horario_);
  CriarUsuarioComum("comum");
  const std::vector<std::pair<int, const char*>> pisDe = {{ana_, kPisAna}, {bia, kPisBia}};
  const struct {
    const char* nome;
    std::vector<std::pair<std::string, std::string>> marcacoes;
    const char* inicio;
  } casos[] = {
      {"two employees' Monday",
       {{"050120260800", kPisAna},
        {"050120261200", kPisAna},
        {"050120261300", kPisAna},
        {"050120261700", kPisAna},
        {"050120260800", kPisBia},
        {"050120261200", kPisBia},
        {"050120261300", kPisBia},
        {"050120261700", kPisBia}},
       "05/01/2026"},
      {"a day off's night, then Monday's shift",
       {{"040120262300", kPisAna}, {"050120260300", kPisAna}, {"050120260600", kPisAna}, {"050120261400", kPisAna}},
       "04/01/2026"},
  };
  for (const auto& caso : casos) {
    const ChamadaCorrida importacao{"TdmServerFuncionarios",
                                    "UpdateImportarArquivoPortaria1510",
                                    {std::to_string(empresa_), caso.inicio, "09/01/2026", "AFD.txt"},
                                    ordered_json{{"arquivo", Afd(caso.marcacoes)}}.dump()};
    for (const int clientes : {2, 8}) {
      SCOPED_TRACE(std::string(caso.nome) + ", " + std::to_string(clientes) + " clients");
      kvt::teste::CorridaSemEspera(
          Porta(), {{kUsuario, kSenha}, {"comum", kSenhaUsuarioComum}}, clientes, 20,
          [&](int) {
            Executar("DELETE FROM TPONTOS_FUNCIONARIOS");
            // The PIS typed in again, as for an employee registered just
            // before: the rows hold older versions when the imports begin.
            for (const auto& [funcionario, pis] : pisDe) {
              DefinirPIS(funcionario, "");
              DefinirPIS(funcionario, pis);
            }
          },
          [&](int, int) { return importacao; },
          [&](int, const std::vector<RespostaRest>& respostas) {
            for (const RespostaRest& r : respostas) EXPECT_EQ(r.CorpoOuErro(), "[true]");
            for (const auto& [funcionario, pis] : pisDe) {
              const auto doFuncionario = [&](const std::string& coluna) {
                return Inteiro("SELECT COUNT(" + coluna +
                               ") FROM TPONTOS_FUNCIONARIOS WHERE NCHFUNCIONARIO = " + std::to_string(funcionario));
              };
              const auto noArquivo = std::count_if(caso.marcacoes.begin(), caso.marcacoes.end(),
                                                   [&](const auto& m) { return m.second == pis; });
              EXPECT_EQ(doFuncionario("*"), noArquivo);
              EXPECT_EQ(doFuncionario("DISTINCT DDATAHORAPONTO"), noArquivo);
            }
          });
    }
  }
}

// Absences of Ana launched while other clients import her punches, as the
// master and as an ordinary user: the absence locks Ana to check that she
// exists, so none is refused as of an employee not found while an import
// holds her, and every absence and punch is stored.
TEST_F(PontoCorridaTest, AbsencesLaunchedWhileImportsHoldTheEmployeeAreAllStored) {
  Executar("INSERT INTO TMOTIVOS_FALTA (TDESCRICAO, NTIPOFALTA, TDESCRICAO_PONTO) VALUES ('Falta', 0, 'FNJ')");
  const std::string motivo = std::to_string(Inteiro("SELECT MAX(CHAVE) FROM TMOTIVOS_FALTA"));
  CriarUsuarioComum("comum");
  const std::string afd = ordered_json{{"arquivo", Afd({{"050120260800", kPisAna}, {"050120261200", kPisAna}})}}.dump();
  const std::string empresa = std::to_string(empresa_), ana = std::to_string(ana_);
  for (const int clientes : {2, 8}) {
    SCOPED_TRACE(std::to_string(clientes) + " clients");
    kvt::teste::CorridaSemEspera(
        Porta(), {{kUsuario, kSenha}, {"comum", kSenhaUsuarioComum}}, clientes, 10,
        [&](int) {
          Executar("DELETE FROM TPONTOS_FUNCIONARIOS");
          Executar("DELETE FROM TFALTAS_FUNCIONARIOS");
        },
        [&](int cliente, int) {
          if (cliente % 2 == 0) {
            return ChamadaCorrida{"TdmServerFuncionarios",
                                  "UpdateImportarArquivoPortaria1510",
                                  {empresa, "05/01/2026", "09/01/2026", "AFD.txt"},
                                  afd};
          }
          // Each its own day from Monday 12/01/2026 on.
          return ChamadaCorrida{"TdmServerFuncionarios",
                                "UpdateLancarFaltaFuncionario",
                                {empresa, ana, motivo},
                                "[" + std::to_string(46034 + cliente) + "]"};
        },
        [&](int, const std::vector<RespostaRest>& respostas) {
          for (const RespostaRest& r : respostas) EXPECT_EQ(r.CorpoOuErro(), "[true]");
          EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TFALTAS_FUNCIONARIOS"), clientes / 2);
          EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS"), 2);
        });
  }
}

// The closing of Ana's week and a change of her schedule (an event, the
// cycle, the schedule's row) released together: whichever commits first,
// the closed week's sheet is the one its closing read, before or after the
// change, and it stays so when the schedule changes again; the change is
// taken. A schedule left without a current cycle refuses the closing that
// comes after it, naming the employee and why.
TEST_F(PontoCorridaTest, AClosingAndAScheduleChangeAtOnceLeaveTheClosedWeekAsClosed) {
  CriarUsuarioComum("comum");
  // Monday 05/01 short of five minutes, Tuesday to Friday worked in full.
  for (const char* dia : {"05", "06", "07", "08", "09"}) {
    for (const char* hora : {"08:00", "12:00", "13:00", std::string(dia) == "05" ? "16:55" : "17:00"}) {
      Marcar(ana_, std::string(dia) + ".01.2026 " + hora + ":00");
    }
  }
  const int evento = static_cast<int>(Inteiro("SELECT MIN(CHAVE) FROM TEVENTOS_CICLOS_HORARIOS"));
  const int ciclo = static_cast<int>(Inteiro("SELECT MIN(CHAVE) FROM TCICLOS_HORARIOS"));
  // The week's sheet, or the reason there is none.
  const auto semana = [&] {
    const RespostaRest r = Folha(ana_, horario_, "05/01/2026", "09/01/2026");
    return r.status == 200 ? r.corpo : r.Erro();
  };
  const auto restaurar = [&] {
    Executar("UPDATE TPONTOS_FUNCIONARIOS SET NCHFECHAMENTO_PONTO = NULL");
    Executar("DELETE FROM TFECHAMENTO_PONTO");
    Executar("UPDATE THORARIOS SET NMINUTOS_TOLERANCIA = 0");
    Executar("UPDATE TCICLOS_HORARIOS SET LATUAL = 1");
    Executar("UPDATE TEVENTOS_CICLOS_HORARIOS SET NHORARIO_INICIO = 8e0/24 WHERE CHAVE = " + std::to_string(evento));
  };
  const std::string antes = semana();
  const ChamadaCorrida fechamento{
      "TdmServerFuncionarios",
      "FecharPontoFuncionario",
      {std::to_string(empresa_), std::to_string(ana_), "05/01/2026", "09/01/2026", "0", "0"},
      ""};
  const auto atualizar = [](const char* classe, int chave, const nlohmann::json& campos) {
    return ChamadaCorrida{
        "TServerMethods", "UpdateAtualizarDados", {std::to_string(chave)}, kvt::teste::DeltaRest(classe, campos)};
  };
  const std::string semCiclo = "O período do funcionário " + std::to_string(ana_) +
                               " não pode ser fechado: nenhum ciclo do horário de trabalho " +
                               std::to_string(horario_) + " está marcado como 'Atual'.";
  const struct {
    const char* nome;
    ChamadaCorrida mudanca;
  } casos[] = {
      {"Monday's first event starting at 10:00",
       atualizar("TBD_EventosCiclosHorarios", evento, {{"NHORARIO_INICIO", 10.0 / 24}})},
      {"the cycle no longer current", atualizar("TBD_CiclosHorarios", ciclo, {{"LATUAL", 0}})},
      {"the schedule's tolerance of 10 minutes",
       atualizar("TBD_HorariosTrabalho", horario_, {{"NMINUTOS_TOLERANCIA", 10}})},
  };
  const UsuarioCorrida usuarios[] = {{kUsuario, kSenha}, {"comum", kSenhaUsuarioComum}};
  for (const auto& caso : casos) {
    // The week's sheet once the change alone is made (an error without a
    // current cycle).
    restaurar();
    ASSERT_EQ(rest()
                  .Chamar(caso.mudanca.classe, caso.mudanca.metodo, caso.mudanca.segmentos, caso.mudanca.corpo)
                  .CorpoOuErro(),
              "[true]");
    const std::string depois = semana();
    ASSERT_NE(depois, antes) << caso.nome;
    for (const UsuarioCorrida& u : usuarios) {
      for (const int clientes : {2, 8}) {
        SCOPED_TRACE(std::string(caso.nome) + ", " + u.usuario + ", " + std::to_string(clientes) + " clients");
        kvt::teste::CorridaRest(
            Porta(), u.usuario, u.senha, clientes, 8, [&](int) { restaurar(); },
            [&](int cliente, int) { return cliente == 0 ? fechamento : caso.mudanca; },
            [&](int, const std::vector<RespostaRest>& respostas) {
              for (std::size_t i = 1; i < respostas.size(); ++i) EXPECT_EQ(respostas[i].CorpoOuErro(), "[true]");
              const RespostaRest& fechou = respostas[0];
              kvt::teste::ExpectSemTextoDoMotor(fechou);
              if (fechou.status != 200 || fechou.corpo != "[true]") {
                // Only a schedule left without a current cycle refuses it.
                EXPECT_EQ(fechou.Erro(), semCiclo);
                EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TFECHAMENTO_PONTO"), 0);
                return;
              }
              const std::string fechada = semana();
              EXPECT_TRUE(fechada == antes || fechada == depois) << fechada;
              // The schedule changes again: the closed week does not.
              Executar("UPDATE THORARIOS SET NMINUTOS_TOLERANCIA = 30");
              Executar("UPDATE TEVENTOS_CICLOS_HORARIOS SET NHORARIO_INICIO = 9e0/24 WHERE CHAVE = " +
                       std::to_string(evento));
              EXPECT_EQ(semana(), fechada);
            });
      }
    }
  }
}

// Two employees' punches typed in by clients that list them in opposite
// orders, released together: the employees are locked in key order, so
// every client is answered with success (none waits for another until the
// lock time-out) and every punch is stored.
TEST_F(PontoCorridaTest, PunchesTypedInForTwoEmployeesInOppositeOrdersAreAllStored) {
  const int bia = Funcionario("Bia", horario_);
  RodadasDePontos(
      [&](int cliente) {
        // Each client its own minute of 12/01, Ana first or Bia first.
        char momento[32];
        std::snprintf(momento, sizeof momento, "12/01/2026 08:%02d:00", cliente);
        nlohmann::json linhas = nlohmann::json::array(
            {LinhaPonto(ana_, momento, nullptr, empresa_), LinhaPonto(bia, momento, nullptr, empresa_)});
        if (cliente % 2 == 1) std::swap(linhas[0], linhas[1]);
        return ChamadaCorrida{"TdmServerFuncionarios", "UpdateInserirRegistrosPonto", {}, CorpoPontos(linhas)};
      },
      [&](int clientes, const std::vector<RespostaRest>& respostas) {
        for (const RespostaRest& r : respostas) EXPECT_EQ(r.CorpoOuErro(), "[true]");
        EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE NCHFUNCIONARIO = " + std::to_string(ana_)),
                  clientes);
        EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE NCHFUNCIONARIO = " + std::to_string(bia)),
                  clientes);
      });
}

// Punches of one employee written by clients at once through the generic
// insert without a working day, as the master and as an ordinary user:
// each locks the employee before reading the punches around its own, so
// every client is answered with success and every punch counts on
// Monday's shift.
TEST_F(PontoCorridaTest, PunchesInsertedGenericallyAtOnceAllCountOnTheirShift) {
  RodadasDePontos(
      [&](int cliente) {
        // Each client its own hour of Ana's Monday, 08:00 to 15:00.
        char momento[32];
        std::snprintf(momento, sizeof momento, "05/01/2026 %02d:00:00", 8 + cliente);
        return ChamadaCorrida{"TServerMethods",
                              "AcceptInserirDados",
                              {},
                              kvt::teste::DeltaRest("TBD_RegistroPonto", {{"NCHFUNCIONARIO", ana_},
                                                                          {"DDATAHORAPONTO", momento},
                                                                          {"NTIPO_REGISTRO", "I"},
                                                                          {"NCHEMPRESA", empresa_}})};
      },
      [&](int clientes, const std::vector<RespostaRest>& respostas) {
        for (const RespostaRest& r : respostas) EXPECT_EQ(r.status, 200) << r.corpo;
        EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE DDATA_EFETIVA = '2026-01-05'"), clientes);
      });
}

// Two employees merged into each other at the same moment (ControlarExclusao
// moving Ana's records to Bia while another moves Bia's to Ana), as the
// master and as an ordinary user: both employees are locked in key order
// before their records are listed, so each round ends as the two merges one
// after the other would: every punch with one of them, none swapped.
TEST_F(PontoCorridaTest, TwoEmployeesMergedIntoEachOtherAtOnceEndAsOneAfterTheOther) {
  CriarUsuarioComum("comum");
  const int bia = Funcionario("Bia", horario_);
  const std::string funcionarios = std::to_string(ana_) + ", " + std::to_string(bia);
  const auto pontos = [&](int funcionario) {
    return Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE NCHFUNCIONARIO = " + std::to_string(funcionario));
  };
  kvt::teste::CorridaSemEspera(
      Porta(), {{kUsuario, kSenha}, {"comum", kSenhaUsuarioComum}}, 2, 30,
      [&](int) {
        Executar("DELETE FROM TPONTOS_FUNCIONARIOS");
        Executar("DELETE FROM TRELACOESENTIDADES WHERE NCHENTIDADE IN (" + funcionarios + ")");
        for (const int f : {ana_, bia}) {
          Executar("INSERT INTO TRELACOESENTIDADES (NCHENTIDADE, NTIPOENTIDADE) VALUES (" + std::to_string(f) + ", 3)");
          // Each her own day of the week.
          for (const char* hora : {"08:00", "12:00", "13:00", "17:00"}) {
            Marcar(f, std::string(f == ana_ ? "12" : "13") + ".01.2026 " + hora + ":00");
          }
        }
      },
      [&](int cliente, int) {
        const int de = cliente % 2 == 0 ? ana_ : bia;
        return ChamadaCorrida{"TServerMethods",
                              "ControlarExclusao",
                              {"TENTIDADES", std::to_string(de), "false", std::to_string(de == ana_ ? bia : ana_)},
                              ""};
      },
      [&](int, const std::vector<RespostaRest>& respostas) {
        for (const RespostaRest& r : respostas) EXPECT_EQ(r.CorpoOuErro(), "[true]");
        const std::int64_t daAna = pontos(ana_), daBia = pontos(bia);
        EXPECT_TRUE((daAna == 8 && daBia == 0) || (daAna == 0 && daBia == 8)) << daAna << " and " << daBia;
      });
}

}  // namespace
}  // namespace kvt::people::testes
