// A closed time-clock period keeps the report it was closed with: every
// write over HTTP that would change it (the area's methods and the generic
// writes of the tables the report reads) is refused with the closed
// period's message, writes nothing, and leaves the week's sheet as it was.
// The employee's schedule stays editable: a change counts for the days not
// closed, while the closed week keeps the week its closing kept.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/enums/tipos_cadastro.h"
#include "people/tests/ponto_teste.h"
#include "testing/rest/dados_genericos_rest.h"
#include "testing/usuarios_teste.h"

namespace kvt::people::testes {
namespace {

using nlohmann::json;
using Resposta = kvt::teste::RespostaRest;

// SetUp gives one employee a week of punches and closes it over HTTP, so each test starts with
// 05/01 to 09/01/2026 closed. Most tests take the sheet from Semana() and the row count from
// Linhas() first, send their writes through a REST client, and compare again afterwards. Writes on
// open days are tried as well, to show that the refusal depends on the dates. The last test uses a
// schedule of its own and follows a permitted statement into the audit tables.
class PeriodoFechadoTest : public PontoTest {
 protected:
  void SetUp() override {
    // Has to come first: the employee, company and schedule used below belong to the base fixture.
    PontoTest::SetUp();
    Executar("INSERT INTO TMOTIVOS_FALTA (TDESCRICAO, NTIPOFALTA, TDESCRICAO_PONTO) VALUES ('Falta', 0, 'FNJ')");
    // Ultima reads the latest key of a table, so each call follows its insert before another row
    // can take that place.
    motivo_ = Ultima("TMOTIVOS_FALTA");
    Executar(
        "INSERT INTO TTIPOS_REGISTROS_ESCALA_FUNC (TDESCRICAO, TSIGLA, LINFORMAR_HORARIO) VALUES ('Folga', 'F', 0)");
    tipoEscala_ = Ultima("TTIPOS_REGISTROS_ESCALA_FUNC");
    // Monday 05/01 to Friday 09/01/2026, one day short of its hours.
    for (const char* dia : {"05", "06", "07", "09"}) {
      // Two stretches of four hours make 8 hours a day, 32 over the four days. Thursday 08/01 gets
      // no punch, which leaves it free for the tests that try to write on it.
      for (const char* hora : {"08:00", "12:00", "13:00", "17:00"}) {
        Marcar(ana_, std::string(dia) + ".01.2026 " + hora + ":00");
      }
    }
    // The roster day goes in before the closing, so it is part of the closed week and its deletion
    // has to be refused.
    Executar("INSERT INTO TESCALAS_FUNCIONARIOS (NCHFUNCIONARIO, DDATA_ESCALA, NCHTIPO_REGISTRO_ESCALA) VALUES (" +
             std::to_string(ana_) + ", '07.01.2026', " + std::to_string(tipoEscala_) + ")");
    escalaFechada_ = Ultima("TESCALAS_FUNCIONARIOS");
    // An absence after the period, which may not be moved into it.
    Executar(
        "INSERT INTO TFALTAS_FUNCIONARIOS (NCHFUNCIONARIO, NCHMOTIVO_FALTA, NCHEMPRESA, DDATAFALTA_INICIAL, "
        "DDATAFALTA_FINAL) VALUES (" +
        std::to_string(ana_) + ", " + std::to_string(motivo_) + ", " + std::to_string(empresa_) +
        ", '12.01.2026', '12.01.2026')");
    faltaAberta_ = Ultima("TFALTAS_FUNCIONARIOS");
    // Closed through the method clients call and not by SQL, so that whatever the closing stores
    // is there for the tests.
    const Resposta fechamento =
        rest().Chamar("TdmServerFuncionarios", "FecharPontoFuncionario",
                      {std::to_string(empresa_), std::to_string(ana_), "05/01/2026", "09/01/2026", "0", "0,25"});
    // Fatal, since no test means anything without a closed period; a fatal failure in SetUp also
    // keeps the test body from running.
    ASSERT_EQ(fechamento.CorpoOuErro(), "[true]");
    // The lowest key is the first punch inserted, Monday 05/01 at 08:00, which is why refusals
    // about this row name 05/01/2026.
    pontoFechado_ = static_cast<int>(Inteiro("SELECT MIN(CHAVE) FROM TPONTOS_FUNCIONARIOS"));
  }

  // The day is written as dd/mm/yyyy and the employee is given by key, as in the server's message.
  std::string Fechado(const std::string& dia) const {
    return "O período do ponto de " + dia + " do funcionário " + std::to_string(ana_) + " está fechado.";
  }
  // The whole answer as text, so a change in any figure of the sheet shows up in one comparison.
  std::string Semana() { return Folha(ana_, horario_, "05/01/2026", "09/01/2026").CorpoOuErro(); }
  // One sum over the four tables: a row added or removed in one of them changes it. An update does
  // not, which is why the tests compare Semana() too.
  long long Linhas() {
    return Inteiro(
        "SELECT (SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS) + (SELECT COUNT(*) FROM TFALTAS_FUNCIONARIOS) + "
        "(SELECT COUNT(*) FROM TESCALAS_FUNCIONARIOS) + (SELECT COUNT(*) FROM TPERIODO_AMAMENTACAO) "
        "FROM RDB$DATABASE");
  }
  // With the events as first set up this is Monday's first one. Once that row is deleted the same
  // call answers another event.
  int Evento() { return static_cast<int>(Inteiro("SELECT MIN(CHAVE) FROM TEVENTOS_CICLOS_HORARIOS")); }
  int Ciclo() { return static_cast<int>(Inteiro("SELECT MIN(CHAVE) FROM TCICLOS_HORARIOS")); }
  // The generic deletion, which knows the row only by class and key; the day it falls on has to
  // come from the stored row.
  Resposta Excluir(const std::string& classe, int chave) {
    return rest().Chamar("TServerMethods", "CancelExcluirDados", {classe, std::to_string(chave)});
  }

  // A user whose group has neither total control nor permission rows.
  static constexpr int kComum = 9040;
  kvt::teste::ClienteRest UsuarioComum() {
    // The group goes in before the user, whose row refers to it by key 9040.
    Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (9040, 'Ponto', 'F')");
    Executar(teste::SqlInserirUsuario("rh", "CHAVE, LATIVO, NCHGRUPOPERMISSOES", "9040, 'T', 9040"));
    // The password is set once the user's row exists and before the client below is made with it.
    DefinirSenha(kComum, "senha-rh");
    return kvt::teste::ClienteRest(Porta(), "rh", "senha-rh");
  }

  int motivo_ = 0, tipoEscala_ = 0, escalaFechada_ = 0, faltaAberta_ = 0, pontoFechado_ = 0;
};

TEST_F(PeriodoFechadoTest, NoWriteChangesTheReportOfAClosedPeriod) {
  const std::string ana = std::to_string(ana_), empresa = std::to_string(empresa_), motivo = std::to_string(motivo_);
  // Both are taken before the first write, as the state that each refusal must leave behind.
  const std::string semana = Semana();
  const long long linhas = Linhas();
  // Each write is a function, so it runs inside the loop and not while the table is being built.
  struct Caso {
    const char* nome;
    std::function<Resposta()> escrever;
    std::string dia;  // the first closed day the refusal names
  } casos[] = {
      {"an absence on Thursday",
       [&] {
         // Days travel as numbers counted from 30/12/1899: 46030 is 08/01/2026, and 46034, used
         // further down, is Monday 12/01.
         return rest().Chamar("TdmServerFuncionarios", "UpdateLancarFaltaFuncionario", {empresa, ana, motivo},
                              "[46030]");
       },
       "08/01/2026"},
      {"a punch typed in on Thursday",
       [&] { return InserirPontos(json::array({LinhaPonto(ana_, "08/01/2026 08:00:00", nullptr, empresa_)})); },
       "08/01/2026"},
      {"a roster day on Tuesday",
       [&] {
         // The two times carry the zero date 30/12/1899, so only 08:00 and 17:00 count; the day is
         // in the body, 46028 for 06/01/2026.
         return rest().Chamar("TdmServerFuncionarios", "UpdateInserirDiasEscala",
                              {ana, std::to_string(tipoEscala_), "30/12/1899 08:00", "30/12/1899 17:00"}, "[46028]");
       },
       "06/01/2026"},
      {"the roster day of Wednesday deleted",
       [&] {
         // The body holds the key of a roster row here, not a day number, so 07/01 has to be
         // looked up from the row.
         return rest().Chamar("TdmServerFuncionarios", "UpdateExcluirDiasEscala", {},
                              "[" + std::to_string(escalaFechada_) + "]");
       },
       "07/01/2026"},
      {"a generic absence over the period's start",
       [&] {
         // The absence starts on 01/01, which is open, and reaches 06/01. The refusal names 05/01,
         // the first closed day it touches, and not the day it begins.
         return kvt::teste::InserirRest(rest(), "TBD_FaltasFuncionarios",
                                        {{"NCHFUNCIONARIO", ana_},
                                         {"NCHMOTIVO_FALTA", motivo_},
                                         {"NCHEMPRESA", empresa_},
                                         {"DDATAFALTA_INICIAL", "01/01/2026"},
                                         {"DDATAFALTA_FINAL", "06/01/2026"}});
       },
       "05/01/2026"},
      {"a later absence moved into the period",
       [&] {
         // The stored row lies on 12/01, an open day, so only the new dates can cause this
         // refusal.
         return kvt::teste::AtualizarRest(rest(), "TBD_FaltasFuncionarios", faltaAberta_,
                                          {{"DDATAFALTA_INICIAL", "08/01/2026"}, {"DDATAFALTA_FINAL", "08/01/2026"}});
       },
       "08/01/2026"},
      {"a closed punch moved out of the period",
       [&] {
         // The reverse of the case above: the new date, 20/01, is open, and it is the stored day
         // that forbids the change. An update has to be checked against both.
         return kvt::teste::AtualizarRest(rest(), "TBD_RegistroPonto", pontoFechado_,
                                          {{"DDATAHORAPONTO", "20/01/2026 08:00:00"}, {"DDATA_EFETIVA", "20/01/2026"}});
       },
       "05/01/2026"},
      {"a closed punch deleted", [&] { return Excluir("TBD_RegistroPonto", pontoFechado_); }, "05/01/2026"},
      {"a generic roster day on Friday",
       [&] {
         // Friday 09/01 is the last day of the period, so this holds its end as closed.
         return kvt::teste::InserirRest(
             rest(), "TBD_EscalasFuncionarios",
             {{"NCHFUNCIONARIO", ana_}, {"DDATA_ESCALA", "09/01/2026"}, {"NCHTIPO_REGISTRO_ESCALA", tipoEscala_}});
       },
       "09/01/2026"},
      {"the roster day of Wednesday deleted generically",
       [&] { return Excluir("TBD_EscalasFuncionarios", escalaFechada_); }, "07/01/2026"},
      {"a nursing break over the whole month",
       [&] {
         // The break covers the closed week from both sides, with neither of its ends inside it;
         // the overlap alone has to be enough.
         return kvt::teste::InserirRest(
             rest(), "TBD_PeriodoAmamentacao",
             {{"NCHFUNCIONARIO", ana_}, {"DDATA_INICIAL", "01/01/2026"}, {"DDATA_FINAL", "31/01/2026"}});
       },
       "05/01/2026"},
  };
  // The cases share one closed period, which works because each of them is expected to write
  // nothing.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const Resposta r = caso.escrever();
    // A refusal arrives as status 500 with its text in Erro(). The rows are counted after each
    // case, so a stray write is reported under the case that made it.
    EXPECT_EQ(r.status, 500) << r.corpo;
    EXPECT_EQ(r.Erro(), Fechado(caso.dia));
    EXPECT_EQ(Linhas(), linhas);
  }
  // Finds what the counts cannot, such as a closed punch whose time was changed in place.
  EXPECT_EQ(Semana(), semana);

  // Days outside the period are written as before.
  EXPECT_EQ(rest()
                .Chamar("TdmServerFuncionarios", "UpdateLancarFaltaFuncionario", {empresa, ana, motivo}, "[46034]")
                .CorpoOuErro(),
            "[true]");
  // The absence that could not be moved into the period may move from 12/01 to 13/01: the dates
  // decide, not the row.
  EXPECT_EQ(kvt::teste::AtualizarRest(rest(), "TBD_FaltasFuncionarios", faltaAberta_,
                                      {{"DDATAFALTA_INICIAL", "13/01/2026"}, {"DDATAFALTA_FINAL", "13/01/2026"}})
                .CorpoOuErro(),
            "[true]");
  // Saturday 10/01 is the first day after the period, the other side of the boundary tried with
  // Friday above.
  EXPECT_EQ(InserirPontos(json::array({LinhaPonto(ana_, "10/01/2026 08:00:00", nullptr, empresa_)})).CorpoOuErro(),
            "[true]");
  EXPECT_EQ(Semana(), semana);
}

// The schedule, its cycle and its events changed one after the other over
// HTTP after the closing: each change is taken, the open week that follows
// shows it, and the closed week's sheet and hour bank stay as closed, even
// once no cycle of the schedule is current.
TEST_F(PeriodoFechadoTest, AScheduleChangedAfterAClosingCountsForTheOpenDaysOnly) {
  // Monday 12/01 short of five minutes; the week runs to Saturday 17/01.
  for (const char* hora : {"08:00", "12:00", "13:00", "16:55"}) Marcar(ana_, std::string("12.01.2026 ") + hora + ":00");
  const std::string semana = Semana();
  // Asks the server again at each call, so every case sees the open week as it stands after its
  // own change.
  const auto seguinte = [&] { return Folha(ana_, horario_, "12/01/2026", "17/01/2026"); };
  // The first part of the sheet has the days and the second the totals. This balance is read
  // before any change, and each case must leave it alone.
  const double saldo = Campo(Ordenado(seguinte())[1], 0, "SALDOBANCOHORAS").get<double>();
  // Kept now because the last case deletes this row, after which Evento() would answer a different
  // one.
  const int evento = Evento();
  // The changes add up, so the order of the cases matters. The open week plans 40 hours, then 39
  // when Monday starts an hour later, 43 with four hours on Saturday, and 40 again when Monday's
  // remaining three morning hours are deleted.
  struct Caso {
    const char* nome;
    std::function<Resposta()> escrever;
    double cargaSeguinte;       // hours the open week plans
    const char* faltasSegunda;  // Monday 12/01's missing hours
  } casos[] = {
      {"the schedule's tolerance of 10 minutes",
       [&] {
         // Monday's last punch is at 16:55, five minutes early. A tolerance of 10 covers that, so
         // the missing hours read 00:00.
         return kvt::teste::AtualizarRest(rest(), "TBD_HorariosTrabalho", horario_, {{"NMINUTOS_TOLERANCIA", 10}});
       },
       40, "00:00"},
      {"Monday's first event starting at 09:00",
       [&] {
         // Times are fractions of a day: 0.375 times 24 is 9, so the stretch until 12:00 shrinks
         // from four hours to three.
         return kvt::teste::AtualizarRest(rest(), "TBD_EventosCiclosHorarios", evento, {{"NHORARIO_INICIO", 0.375}});
       },
       39, "00:00"},
      {"a Saturday event added",
       [&] {
         // Weekday 7 is Saturday, the last day of the open week asked for; 8/24 to 12/24 adds four
         // hours.
         return kvt::teste::InserirRest(rest(), "TBD_EventosCiclosHorarios",
                                        {{"NCHCICLOS_HORARIOS", Ciclo()},
                                         {"NSEQUENCIA", 11},
                                         {"NDIASEMANA_INICIO", 7},
                                         {"NHORARIO_INICIO", 8.0 / 24},
                                         {"NDIASEMANA_TERMINO", 7},
                                         {"NHORARIO_TERMINO", 12.0 / 24}});
       },
       43, "00:00"},
      {"Monday's first event deleted", [&] { return Excluir("TBD_EventosCiclosHorarios", evento); }, 40, "00:00"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const Resposta r = caso.escrever();
    EXPECT_EQ(r.status, 200) << r.corpo;
    const nlohmann::ordered_json folha = Ordenado(seguinte());
    // The total is in days, so 40 hours come as 1.666… and are multiplied by 24 before a
    // comparison that allows for rounding.
    EXPECT_NEAR(Campo(folha[1], 0, "CARGAHORARIATOTAL").get<double>() * 24, caso.cargaSeguinte, 1e-9);
    EXPECT_EQ(Campo(folha[0], 0, "THORAS_FALTAS"), caso.faltasSegunda);
    EXPECT_NEAR(Campo(folha[1], 0, "SALDOBANCOHORAS").get<double>(), saldo, 1e-12);
    // Compared after every change, so a schedule change that leaks into the closed week is
    // reported under its own case.
    EXPECT_EQ(Semana(), semana);
  }
  // Without a current cycle the open days have no plan; the closed week
  // still has the one its closing kept.
  EXPECT_EQ(kvt::teste::AtualizarRest(rest(), "TBD_CiclosHorarios", Ciclo(), {{"LATUAL", 0}}).CorpoOuErro(), "[true]");
  EXPECT_EQ(seguinte().Erro(), "Nenhum ciclo está marcado como 'Atual' no cadastro de horário.");
  EXPECT_EQ(Semana(), semana);
  // Nor can a period be closed without one.
  EXPECT_EQ(rest()
                .Chamar("TdmServerFuncionarios", "FecharPontoFuncionario",
                        {std::to_string(empresa_), std::to_string(ana_), "12/01/2026", "17/01/2026", "0", "0"})
                .Erro(),
            "O período do funcionário " + std::to_string(ana_) +
                " não pode ser fechado: nenhum ciclo do horário de "
                "trabalho " +
                std::to_string(horario_) + " está marcado como 'Atual'.");
}

// An import of a file over a closed period stores the punches of the open
// days only, keeps the closed ones as they were and says which days it left
// out; a file whose every punch falls on closed days is refused naming them,
// nothing written.
TEST_F(PeriodoFechadoTest, AnImportLeavesTheClosedDaysAsTheyWereAndSaysSo) {
  // The file knows the employee only by this number, so it has to be set before an import can
  // match her punches.
  DefinirPIS(ana_, "012345678901");
  const std::string semana = Semana();
  const long long linhas = Linhas();
  // Each punch is day, month, year, hour and minute run together: 060120260800 is 06/01/2026 at
  // 08:00. All three fall on closed days.
  const Resposta fechados = Importar(
      "AFD.txt",
      Afd({{"060120260800", "012345678901"}, {"070120260800", "012345678901"}, {"090120261700", "012345678901"}}),
      "05/01/2026", "09/01/2026");
  EXPECT_EQ(fechados.status, 500) << fechados.corpo;
  // Neighbouring days are joined, 06/01 and 07/01 into one range. 09/01 stands apart because the
  // file has nothing for 08/01.
  EXPECT_EQ(fechados.Erro(),
            "Nenhuma marcação do arquivo foi importada: os dias do período estão em ponto fechado: Ana (06/01/2026 a "
            "07/01/2026, 09/01/2026).");
  EXPECT_EQ(Linhas(), linhas);

  // One closed day and one open day in the same file: the import goes through, and its answer
  // carries a notice in place of the plain true.
  const Resposta r = Importar("AFD.txt", Afd({{"080120260800", "012345678901"}, {"120120260800", "012345678901"}}),
                              "05/01/2026", "12/01/2026");
  ASSERT_EQ(r.CorpoOuErro(),
            "[\"Marcações importadas, exceto as dos dias de ponto fechado, que ficaram como estavam: Ana "
            "(08/01/2026).\"]");
  // SetUp left Thursday without punches, so a count of 0 here means that the file's punch was
  // skipped.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE DDATAHORAPONTO = '08.01.2026 08:00'"), 0);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE DDATAHORAPONTO = '12.01.2026 08:00'"), 1);
  EXPECT_EQ(Semana(), semana);
}

// Both tests below call as the master and as an ordinary user.
TEST_F(PeriodoFechadoTest, NeitherTheDependantsControlNorAnExecutedStatementReachesAClosedPeriod) {
  // Made before the counts below are taken, so that rows written for this user are not mistaken
  // for an effect of the refused calls.
  kvt::teste::ClienteRest comum = UsuarioComum();
  const std::string fechamento = std::to_string(Ultima("TFECHAMENTO_PONTO"));
  // The refusal names the dependent row that stops the operation, here the first punch of the
  // closed week.
  const std::string ponto = "O registro " + std::to_string(pontoFechado_) + " da tabela TPONTOS_FUNCIONARIOS ";
  // Shared by both statements tried below. The null FECHAMENTO is what would clear the closing
  // mark, and the dates run to the day after the last closed one.
  const json periodo = {{"EMPRESA", empresa_},
                        {"FUNCIONARIO", ana_},
                        {"DATA_INICIO", "05/01/2026"},
                        {"DATA_FIM", "10/01/2026"},
                        {"FECHAMENTO", nullptr}};
  struct Caso {
    const char* nome;
    // The client is an argument, so that the same case can be run for each user.
    std::function<Resposta(kvt::teste::ClienteRest&)> chamar;
    std::string erro;
  };
  // The two arguments choose what happens to the dependants: "true" with "0" deletes them, "false"
  // with a key moves them to that record.
  const auto controlar = [&](const char* excluir, const char* transferir) {
    return [=](kvt::teste::ClienteRest& c) {
      return c.Chamar("TServerMethods", "ControlarExclusao", {"TFECHAMENTO_PONTO", fechamento, excluir, transferir});
    };
  };
  // The inner function copies what it captures, because the statement name and parameters may be
  // temporaries that are gone by the time the case runs.
  const auto executar = [&](const std::string& instrucao, const json& parametros) {
    return [=](kvt::teste::ClienteRest& c) { return kvt::teste::ExecutarRest(c, instrucao, parametros); };
  };
  const Caso casos[] = {
      {"punches deleted", controlar("true", "0"), ponto + "não pode ser excluído: " + Fechado("05/01/2026")},
      {"punches moved", controlar("false", "999999"),
       ponto + "não pode ser transferido: O campo NCHFECHAMENTO_PONTO da tabela TPONTOS_FUNCIONARIOS só é alterado "
               "pelo método FecharPontoFuncionario"},
      {"closing mark cleared", executar("TBD_FechamentoPonto.SQLFecharPeriodo", periodo),
       "A instrução TBD_FechamentoPonto.SQLFecharPeriodo não é executada por clientes: é executada pelo método "
       "FecharPontoFuncionario."},
      {"punches removed", executar("TBD_RegistroPonto.SQLRemoverMarcacoesPeriodo", periodo),
       "A instrução TBD_RegistroPonto.SQLRemoverMarcacoesPeriodo não é executada por clientes: é executada pelo "
       "método ImportarArquivoPortaria1510."},
  };
  const std::string semana = Semana();
  const long long linhas = Linhas();
  // Clearing the mark would leave every row in place and Linhas() unchanged, so the marked punches
  // are counted on their own.
  const std::string marcas = "SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE NCHFECHAMENTO_PONTO = " + fechamento;
  const std::int64_t marcadas = Inteiro(marcas);
  // A refused call must leave no audit row either.
  const std::int64_t auditoria = Inteiro("SELECT COUNT(*) FROM TAUDITORIAGERAL");
  for (kvt::teste::ClienteRest* cliente : {&rest(), &comum}) {
    for (const Caso& c : casos) {
      const Resposta r = c.chamar(*cliente);
      EXPECT_EQ(r.status, 500) << c.nome << ": " << r.corpo;
      // Only the start is compared, so the message may go on after it.
      EXPECT_TRUE(r.Erro().starts_with(c.erro)) << c.nome << ": " << r.Erro();
    }
  }
  EXPECT_EQ(Semana(), semana);
  EXPECT_EQ(Linhas(), linhas);
  EXPECT_EQ(Inteiro(marcas), marcadas);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TAUDITORIAGERAL"), auditoria);
  // A schedule stays editable: the listed statement that picks its current
  // cycle is taken, and the closed week reads the week its closing kept.
  const Resposta ciclo = executar("tbd_cicloshorarios . sqlupdatecicloatual",
                                  {{"CICLO", Ciclo()}, {"HORARIO", horario_}})(comum);
  // The name was sent in small letters with spaces around the dot and is still recognised. A
  // statement that answers no rows gives null on success.
  EXPECT_EQ(ciclo.CorpoOuErro(), "[null]");
  EXPECT_EQ(Semana(), semana);
}

// Two cycles of a new schedule take turns at being current, once for each user, and every turn is
// followed into the audit tables.
TEST_F(PeriodoFechadoTest, AListedStatementRunsOnAScheduleWithoutClosedDaysAndIsAudited) {
  kvt::teste::ClienteRest comum = UsuarioComum();
  const int noturno = Horario("Noturno", 0);
  // The base's Ciclo is called by its full name because the function of the same name in this
  // class hides it.
  const int primeiro = PontoTest::Ciclo(noturno, 1), segundo = PontoTest::Ciclo(noturno, 0);
  // The key expected as the audit's user, the cycle to make current, and the one that must stop
  // being current.
  struct Vez {
    kvt::teste::ClienteRest* cliente;
    int usuario;
    int atual;
    int outro;
  };
  // The second turn undoes the first, so the statement has a real change to make both times.
  for (const Vez& v : {Vez{&comum, kComum, segundo, primeiro}, Vez{&rest(), 1, primeiro, segundo}}) {
    const Resposta r = kvt::teste::ExecutarRest(*v.cliente, "TBD_CiclosHorarios.SQLUpdateCicloAtual",
                                                {{"CICLO", v.atual}, {"HORARIO", noturno}});
    ASSERT_EQ(r.CorpoOuErro(), "[null]");
    EXPECT_EQ(Inteiro("SELECT LATUAL FROM TCICLOS_HORARIOS WHERE CHAVE = " + std::to_string(v.atual)), 1);
    EXPECT_EQ(Inteiro("SELECT LATUAL FROM TCICLOS_HORARIOS WHERE CHAVE = " + std::to_string(v.outro)), 0);
    // Its audit: the caller, the table, the cycle, the statement and its parameters.
    const std::string ultima = "(SELECT MAX(CHAVE) FROM TAUDITORIAGERAL)";
    // The highest key is the audit of the call just made, as long as nothing else is written
    // between the call and this query.
    const core::db::RowSet cabecalho = ctx().Conexao().Query(
        "SELECT NCHUSUARIO, NTIPOLOG, TTABELA, NCHAVETABELA, MDETALHES FROM TAUDITORIAGERAL WHERE CHAVE = " + ultima);
    // Fatal, because the lines below read row 0.
    ASSERT_FALSE(cabecalho.IsEmpty());
    EXPECT_EQ(cabecalho.AsInteger(0, 0), v.usuario);
    EXPECT_EQ(cabecalho.AsInteger(0, 1), core::laAlteracao);
    EXPECT_EQ(cabecalho.AsText(0, 2), "TCICLOS_HORARIOS");
    // The audited key is that of the chosen cycle, not of the schedule that is also among the
    // parameters.
    EXPECT_EQ(cabecalho.AsInteger(0, 3), v.atual);
    EXPECT_TRUE(cabecalho.AsText(0, 4).starts_with("UPDATE TCICLOS_HORARIOS")) << cabecalho.AsText(0, 4);
    // Ordered by key, so the parameters come in the order they were stored and the joined text can
    // be compared whole.
    const core::db::RowSet detalhes = ctx().Conexao().Query(
        "SELECT TDESCRICAO, MVALOR FROM TDETALHES_AUDITORIA WHERE NCHAUDITORIAGERAL = " + ultima + " ORDER BY CHAVE");
    std::string parametros;
    for (std::size_t i = 0; i < detalhes.RecordCount(); ++i) {
      parametros += detalhes.AsText(i, 0) + "=" + detalhes.AsText(i, 1) + ";";
    }
    EXPECT_EQ(parametros, "CICLO=" + std::to_string(v.atual) + ";HORARIO=" + std::to_string(noturno) + ";");
  }
}

}  // namespace
}  // namespace kvt::people::testes
