// The time clock over HTTP: the two time sheets, the closing of a period,
// roster days, the hours report and a job's required documents; and the
// schedule and holiday texts the sheets and other areas rely on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tables/sql_nomeado.h"
#include "core/types/date_time.h"
#include "people/tests/ponto_teste.h"
#include "people/timeclock/feriados.h"
#include "server/http/despachante_rest.h"
#include "testing/rest/cliente_rest.h"

namespace kvt::people::testes {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using Resposta = kvt::teste::RespostaRest;

// The employee works 08:00 to 12:00 and 13:00 to 17:10, so 4:00 plus 4:10 gives 08:10 against a
// load of 8 hours, leaving 00:10 extra. The second day has no punches, which shows how an empty
// day looks beside a worked one.
TEST_F(PontoTest, ATimeSheetPairsTheDaysPunchesAndSumsThePeriod) {
  for (const char* m : {"05.01.2026 08:00", "05.01.2026 12:00", "05.01.2026 13:00", "05.01.2026 17:10"})
    Marcar(ana_, m);
  const Resposta r = Folha(ana_, horario_, "05/01/2026", "06/01/2026");
  ASSERT_EQ(r.status, 200) << r.corpo;
  const ordered_json folha = Ordenado(r);
  ASSERT_EQ(folha.size(), 2u);
  // The reply holds two tables, the days and then the totals. In either one element 0 describes
  // the columns, as a pair of numbers for a field, and element 1 holds the rows; Campo takes the
  // table, a row index and a field name.
  const ordered_json& dias = folha[0];
  EXPECT_EQ(dias[0]["DDATA_EFETIVA"], json::array({3, 0}));
  EXPECT_EQ(dias[0]["TDIASEMANA"], json::array({1, 15}));
  EXPECT_EQ(dias[0]["CHAVE_MARCACAO_E2"], json::array({0, 0}));
  EXPECT_EQ(dias[0]["DDATAHORAPONTO_S2"], json::array({4, 0}));
  EXPECT_EQ(dias[0]["THORAS_BANCO"], json::array({1, 8}));
  ASSERT_EQ(dias[1].size(), 2u);
  EXPECT_EQ(Campo(dias, 0, "TDIASEMANA"), "05/01/2026 Seg");
  EXPECT_EQ(Campo(dias, 0, "TMARCACOES"), "(O)08:00  (O)12:00  (O)13:00  (O)17:10");
  EXPECT_EQ(Campo(dias, 0, "THORAS_EXTRAS"), "00:10");
  EXPECT_EQ(Campo(dias, 0, "THORAS_TOTAL"), "08:10");
  EXPECT_EQ(Campo(dias, 1, "TMARCACOES"), "--:--  --:--  --:--  --:--");
  // A day without punches and without a recorded absence has null absence hours, not 08:00,
  // although its load still counts in the total further down.
  EXPECT_TRUE(Campo(dias, 1, "THORAS_FALTAS").is_null());

  const ordered_json& totais = folha[1];
  EXPECT_EQ(totais[0]["QTDMAXIMACICLOS"], json::array({0, 0}));
  EXPECT_EQ(totais[0]["CARGAHORARIATOTAL"], json::array({2, 0}));
  EXPECT_EQ(Campo(totais, 0, "QTDMAXIMACICLOS"), 2);
  // Totals are fractions of a day, unlike the hh:mm texts of the rows: 10 minutes is 10/1440, and
  // two days of 8 hours are 16/24. They are compared with a tolerance because they are
  // floating-point numbers.
  EXPECT_NEAR(Campo(totais, 0, "QTDHORASEXTRAS").get<double>(), 10.0 / 1440, 1e-9);
  EXPECT_NEAR(Campo(totais, 0, "CARGAHORARIATOTAL").get<double>(), 16.0 / 24, 1e-9);
  EXPECT_NEAR(Campo(totais, 0, "QTDHORASBANCO").get<double>(), 10.0 / 1440, 1e-9);
}

TEST_F(PontoTest, ASheetWithoutScheduleCycleOrRosterSaysWhy) {
  // A schedule with a cycle that is not marked current, so the sheet fails at the choice of the
  // cycle and not for lack of a schedule.
  const int semAtual = Horario("Sem ciclo atual", 0);
  Ciclo(semAtual, 0);
  // The requests run while this array is being filled, before the loop checks them. Schedule 0
  // stands for an employee bound to none, and the roster sheet is asked for with no roster row
  // written.
  struct Caso {
    Resposta resposta;
    std::string mensagem;
  } casos[] = {
      {Folha(ana_, 0, "05/01/2026", "06/01/2026"), "O funcionário não está vinculado a um horário de trabalho."},
      {Folha(ana_, semAtual, "05/01/2026", "06/01/2026"),
       "Nenhum ciclo está marcado como 'Atual' no cadastro de horário."},
      {rest().Chamar("TdmServerFuncionarios", "GetRegistrosPontoEscala",
                     {std::to_string(ana_), std::to_string(empresa_), "05/01/2026", "06/01/2026"}),
       "O funcionário não está escalado no período."},
      {Folha(99999, horario_, "05/01/2026", "06/01/2026"), "Funcionário 99999 não encontrado."},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(c.resposta.status, 500) << c.mensagem;
    EXPECT_EQ(c.resposta.Erro(), c.mensagem);
  }
  // For an unreadable date just the failure is fixed; neither the status code nor the wording is
  // part of the check.
  EXPECT_NE(Folha(ana_, horario_, "não é data", "06/01/2026").status, 200);
}

TEST_F(PontoTest, AClosingTakesThePunchesToTheEndOfItsLastDayAndRefusesOverlaps) {
  // Two punches one second apart, on either side of midnight at the end of January. A closing that
  // stopped at 00:00 of its last day would miss the first, and one that ran a moment too far would
  // take the second.
  Marcar(ana_, "31.01.2026 23:59:59");
  Marcar(ana_, "01.02.2026 00:00:00");
  // The last two arguments are numbers written with a decimal comma, in the same text form as the
  // dates.
  const auto fechar = [&](const std::string& inicio, const std::string& fim) {
    return rest().Chamar("TdmServerFuncionarios", "FecharPontoFuncionario",
                         {std::to_string(empresa_), std::to_string(ana_), inicio, fim, "0,5", "0,25"});
  };
  const Resposta r = fechar("01/01/2026", "31/01/2026");
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(json::parse(r.corpo), json::array({true}));
  const int fechamento = Ultima("TFECHAMENTO_PONTO");
  // The count is taken by the closing's key, so it proves that the 23:59:59 punch was tied to this
  // closing and that the midnight one was left open.
  EXPECT_EQ(
      Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE NCHFECHAMENTO_PONTO = " + std::to_string(fechamento)),
      1);
  // The closing carries the key of the user Tolvin, which the request doesn't send. The first
  // query needs no filter because one closing exists at this point.
  EXPECT_EQ(Inteiro("SELECT NCHUSUARIO FROM TFECHAMENTO_PONTO"), Inteiro("SELECT CHAVE FROM TUSUARIOS WHERE "
                                                                         "TDESCRICAO = 'Tolvin'"));

  // The periods share a single day, 31 January, and that is enough for a refusal. The message
  // names the period already closed, not the one asked for.
  EXPECT_EQ(fechar("31/01/2026", "05/02/2026").Erro(), "Já existe fechamento de ponto do funcionário " +
                                                           std::to_string(ana_) +
                                                           " no período de 01/01/2026 a 31/01/2026.");
  EXPECT_FALSE(fechar("10/02/2026", "09/02/2026").Erro().empty());
  // Neither the overlapping period nor the one that ends before it starts left a row behind.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TFECHAMENTO_PONTO"), 1);
  // Another period of the same employee is free.
  EXPECT_EQ(fechar("01/02/2026", "28/02/2026").status, 200);
  // The February closing picked up the punch of 1 February at 00:00:00, so a period's first
  // instant belongs to it and no punch stays open.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE NCHFECHAMENTO_PONTO IS NULL"), 0);
}

// Adds two kinds of roster entry to the time clock's data: one that takes a start and an end, and
// one that takes an amount of hours to compensate. The base SetUp has to run first, since it
// prepares the database and the employee these tests use.
class EscalaTest : public PontoTest {
 protected:
  void SetUp() override {
    PontoTest::SetUp();
    Executar(
        "INSERT INTO TTIPOS_REGISTROS_ESCALA_FUNC (TDESCRICAO, TSIGLA, TCOR, LINFORMAR_HORARIO) "
        "VALUES ('Trabalho', 'T', 'clVerde', 1)");
    trabalho_ = Ultima("TTIPOS_REGISTROS_ESCALA_FUNC");
    Executar(
        "INSERT INTO TTIPOS_REGISTROS_ESCALA_FUNC (TDESCRICAO, TSIGLA, LINFORMAR_HORARIO, LCOMPENSAR_HORAS) "
        "VALUES ('Compensação', 'C', 0, 1)");
    compensacao_ = Ultima("TTIPOS_REGISTROS_ESCALA_FUNC");
  }
  // The two times travel as date-times on 30/12/1899, day zero of the date-time numbers, so they
  // carry a time of day and no date. The days go in the request's body as a JSON array of such
  // numbers, for example [46027].
  Resposta Inserir(int funcionario, int tipo, const std::string& dias, const std::string& inicio,
                   const std::string& fim) {
    return rest().Chamar(
        "TdmServerFuncionarios", "UpdateInserirDiasEscala",
        {std::to_string(funcionario), std::to_string(tipo), "30/12/1899 " + inicio, "30/12/1899 " + fim}, dias);
  }
  // Start and end of the last roster row, as the database writes them.
  std::string Turno() {
    // Concatenating a null in SQL makes the whole text null, so a missing value is turned into '-'
    // first. The highest key picks the row written last, which means a test has to read it before
    // it inserts another.
    return Texto(
        "SELECT COALESCE(CAST(DDATA_HORA_INICIAL AS VARCHAR(24)), '-') || ' ' || "
        "COALESCE(CAST(DDATA_HORA_FINAL AS VARCHAR(24)), '-') || ' ' || "
        "COALESCE(CAST(CAST(NQTD_HORAS_COMPENSACAO AS TIME) AS VARCHAR(13)), '-') "
        "FROM TESCALAS_FUNCIONARIOS WHERE CHAVE = (SELECT MAX(CHAVE) FROM TESCALAS_FUNCIONARIOS)");
  }
  std::string Texto(const std::string& sql) { return ctx().Conexao().ScalarText(sql); }
  // 5 January 2026 as a date-time number.
  static constexpr int kDia = 46027;
  int trabalho_ = 0, compensacao_ = 0;
};

// The end is moved past midnight when it is earlier than the start, and the larger part decides
// the date. On the 6th, 20:00 to 02:00 has 4 hours before midnight and 2 after, so it starts on
// the 6th. On the 7th, 22:00 to 06:00 has 2 before and 6 after, so it starts on the evening of the
// 6th.
TEST_F(EscalaTest, AShiftBelongsToTheDayThatHoldsMostOfIt) {
  struct Caso {
    int dia;
    const char *inicio, *fim, *turno;
  } casos[] = {
      {kDia, "08:00:00", "17:00:00", "2026-01-05 08:00:00.0000 2026-01-05 17:00:00.0000 -"},
      {kDia + 1, "20:00:00", "02:00:00", "2026-01-06 20:00:00.0000 2026-01-07 02:00:00.0000 -"},
      {kDia + 2, "22:00:00", "06:00:00", "2026-01-06 22:00:00.0000 2026-01-07 06:00:00.0000 -"},
  };
  // The second and third shifts overlap between 22:00 and 02:00 and both are accepted, because
  // they are entered for different roster days.
  for (const Caso& c : casos) {
    const Resposta r = Inserir(ana_, trabalho_, "[" + std::to_string(c.dia) + "]", c.inicio, c.fim);
    ASSERT_EQ(r.status, 200) << r.corpo;
    EXPECT_EQ(json::parse(r.corpo), json::array({true}));
    EXPECT_EQ(Turno(), c.turno);
  }
  // For a kind that compensates hours, the start argument is the amount: 04:00 is stored as four
  // hours, and the row has neither start nor end.
  ASSERT_EQ(Inserir(ana_, compensacao_, "[" + std::to_string(kDia + 3) + "]", "04:00:00", "00:00:00").status, 200);
  EXPECT_EQ(Turno(), "- - 04:00:00.0000");
}

TEST_F(EscalaTest, ADayAlreadyOnTheRosterOrAnUnknownTypeWritesNothing) {
  ASSERT_EQ(Inserir(ana_, trabalho_, "[" + std::to_string(kDia) + "]", "08:00:00", "17:00:00").status, 200);
  // The free day comes before the taken one, so a server that wrote as it went would leave 6
  // January behind. The final count of 1 shows that it didn't.
  const std::string dias = "[" + std::to_string(kDia + 1) + ", " + std::to_string(kDia) + "]";
  EXPECT_EQ(Inserir(ana_, trabalho_, dias, "08:00:00", "17:00:00").Erro(),
            "O funcionário já está escalado no dia 05/01/2026.");
  // 7 January is still free, but it stands twice in the same list. The repeat is refused with the
  // same message as a day already stored.
  const std::string repetido = "[" + std::to_string(kDia + 2) + ", " + std::to_string(kDia + 2) + "]";
  EXPECT_EQ(Inserir(ana_, trabalho_, repetido, "08:00:00", "17:00:00").Erro(),
            "O funcionário já está escalado no dia 07/01/2026.");
  EXPECT_FALSE(Inserir(ana_, 99999, "[" + std::to_string(kDia + 3) + "]", "08:00:00", "17:00:00").Erro().empty());
  EXPECT_FALSE(Inserir(ana_, trabalho_, R"(["ontem"])", "08:00:00", "17:00:00").Erro().empty());
  // An empty list is not an error: the reply is false and nothing is written.
  EXPECT_EQ(json::parse(Inserir(ana_, trabalho_, "[]", "08:00:00", "17:00:00").corpo), json::array({false}));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TESCALAS_FUNCIONARIOS"), 1);
}

TEST_F(EscalaTest, RosterDaysAreListedForEveryEmployeeAndDeletedAllOrNone) {
  const int beto = Funcionario("Beto", horario_);
  ASSERT_EQ(Inserir(ana_, trabalho_, "[" + std::to_string(kDia) + "]", "08:00:00", "17:00:00").status, 200);
  ASSERT_EQ(Inserir(beto, compensacao_, "[" + std::to_string(kDia + 1) + "]", "04:00:00", "00:00:00").status, 200);
  const auto listar = [&](int funcionario, const std::string& dias) {
    return ordered_json::parse(
        rest()
            .Chamar("TdmServerFuncionarios", "UpdateDiasEscalaFuncionarios", {std::to_string(funcionario)}, dias)
            .CorpoOuErro());
  };
  // Employee 0 asks for everyone's rows on the given days. Both entries come back, one for Ana on
  // the 5th and one for Beto on the 6th.
  const ordered_json todos = listar(0, "[" + std::to_string(kDia) + ", " + std::to_string(kDia + 1) + "]");
  ASSERT_EQ(todos[1].size(), 2u);
  EXPECT_EQ(Campo(todos, 0, "FUNCIONARIO"), std::to_string(ana_) + " - Ana");
  EXPECT_EQ(Campo(todos, 0, "HORARIO"), "08:00-17:00");
  EXPECT_EQ(Campo(todos, 0, "COR"), "clVerde");
  EXPECT_EQ(Campo(todos, 1, "HORARIO"), "04:00 horas a compensar");
  EXPECT_EQ(Campo(todos, 1, "SELECIONADO"), 0);
  // Beto's only entry is on the 6th, so asking for the 5th under his key gives no rows; Ana's
  // entry on that day is filtered out.
  EXPECT_EQ(listar(beto, "[" + std::to_string(kDia) + "]")[1].size(), 0u);
  // Without days the table still describes its seven columns, so a client can build its grid from
  // an empty reply.
  const ordered_json vazio = listar(0, "[]");
  EXPECT_EQ(vazio[0].size(), 7u);
  EXPECT_EQ(vazio[1].size(), 0u);

  const auto excluir = [&](const std::string& chaves) {
    return rest().Chamar("TdmServerFuncionarios", "UpdateExcluirDiasEscala", {}, chaves);
  };
  const std::string ana = std::to_string(Campo(todos, 0, "CHAVE").get<int>());
  // One unknown key makes the whole deletion answer false and keeps Ana's row, although her own
  // key is valid. An empty list answers false too.
  EXPECT_EQ(json::parse(excluir("[" + ana + ", 99999]").corpo), json::array({false}));
  EXPECT_EQ(json::parse(excluir("[]").corpo), json::array({false}));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TESCALAS_FUNCIONARIOS"), 2);
  // A key given twice counts once. Comparing the rows deleted with the raw length of the list
  // would give 1 against 2 and refuse this call.
  EXPECT_EQ(json::parse(excluir("[" + ana + ", " + ana + "]").corpo), json::array({true}));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TESCALAS_FUNCIONARIOS"), 1);
}

// The first entry runs 9 hours with a 60-minute interval, which leaves a load of 8; the second
// runs 4. Together they make the 12 hours expected in the totals, whatever the employee's fixed
// schedule says.
TEST_F(EscalaTest, TheRosterSheetTakesEachDaysLoadFromItsEntry) {
  Executar(
      "INSERT INTO TTIPOS_REGISTROS_ESCALA_FUNC (TDESCRICAO, TSIGLA, LINFORMAR_HORARIO, LINTERVALO, "
      "NTEMPOINTERVALO) VALUES ('Com intervalo', 'I', 1, 1, 60)");
  const int comIntervalo = Ultima("TTIPOS_REGISTROS_ESCALA_FUNC");
  ASSERT_EQ(Inserir(ana_, comIntervalo, "[" + std::to_string(kDia) + "]", "08:00:00", "17:00:00").status, 200);
  ASSERT_EQ(Inserir(ana_, trabalho_, "[" + std::to_string(kDia + 1) + "]", "08:00:00", "12:00:00").status, 200);
  for (const char* m : {"06.01.2026 08:00", "06.01.2026 12:30"}) Marcar(ana_, m);
  const Resposta r = rest().Chamar("TdmServerFuncionarios", "GetRegistrosPontoEscala",
                                   {std::to_string(ana_), std::to_string(empresa_), "05/01/2026", "07/01/2026"});
  ASSERT_EQ(r.status, 200) << r.corpo;
  const ordered_json folha = Ordenado(r);
  const ordered_json& dias = folha[0];
  EXPECT_EQ(Campo(dias, 0, "TMARCACOES"), "--:--  --:--  --:--  --:--");
  // Punches from 08:00 to 12:30 make 4:30 against that day's load of 4 hours, so 00:30 is extra.
  EXPECT_EQ(Campo(dias, 1, "THORAS_EXTRAS"), "00:30");
  // A day off the roster has an empty text, while a rostered day without punches shows the dashes.
  // The difference tells a free day from a missing one.
  EXPECT_EQ(Campo(dias, 2, "TMARCACOES"), "");
  EXPECT_TRUE(dias[0].contains("THORAS_COMPENSACAO"));
  EXPECT_NEAR(Campo(folha[1], 0, "CARGAHORARIATOTAL").get<double>(), 12.0 / 24, 1e-9);
  EXPECT_NEAR(Campo(folha[1], 0, "QTDHORASCOMPENSACAO").get<double>(), 0, 1e-9);
}

TEST_F(PontoTest, TheReportListsEmployeesWithAScheduleNotDismissedBeforeThePeriod) {
  // A dismissal on 10 January falls after the period, so this employee stays in the report. The
  // next two drop out, one dismissed before the period and one without a schedule, which leaves
  // two rows with Ana's.
  const int durante = Funcionario("Durante", horario_, "10.01.2026");
  Funcionario("Antes", horario_, "31.12.2025");
  Funcionario("Sem horário", 0);
  Marcar(ana_, "05.01.2026 08:00");
  Marcar(ana_, "05.01.2026 12:00");
  const Resposta r = rest().Chamar("TdmServerFuncionarios", "RelatorioTotaisHorasTrabalhadas",
                                   {std::to_string(empresa_), "05/01/2026", "05/01/2026"});
  ASSERT_EQ(r.status, 200) << r.corpo;
  const ordered_json relatorio = Ordenado(r);
  ASSERT_EQ(relatorio[1].size(), 2u);
  EXPECT_EQ(Campo(relatorio, 0, "FUNCIONARIO"), "Ana");
  // Ana worked 4 of her 8 hours, so the other 4 are reported as missing.
  EXPECT_EQ(Campo(relatorio, 0, "TOTAL_HORAS"), "04:00");
  EXPECT_EQ(Campo(relatorio, 0, "HORAS_FALTANTES"), "04:00");
  EXPECT_EQ(Campo(relatorio, 0, "CARGA_HORARIA"), "08:00");
  EXPECT_EQ(Campo(relatorio, 1, "COD_FUNCIONARIO"), durante);
}

TEST_F(PontoTest, AJobRequiresExactlyTheListedDocumentTypes) {
  Executar("INSERT INTO TCARGOS_FUNCIONARIOS (TDESCRICAO) VALUES ('Motorista')");
  const std::string cargo = std::to_string(Ultima("TCARGOS_FUNCIONARIOS"));
  std::vector<std::string> tipos;
  for (const char* nome : {"CNH", "RG", "ASO"}) {
    Executar(std::string("INSERT INTO TTIPOS_DOC_PESSOA (TDESCRICAO) VALUES ('") + nome + "')");
    tipos.push_back(std::to_string(Ultima("TTIPOS_DOC_PESSOA")));
  }
  // The job starts with the first and third kinds. The list sent later holds the first and, twice,
  // the second, so one call has to keep a row, add one, remove one and ignore a repeat.
  for (const std::string& t : {tipos[0], tipos[2]}) {
    Executar("INSERT INTO TTIPOS_DOC_CARGO_OBRIGATORIOS (NCHTIPO_DOC_PESSOA, NCHCARGO_FUNCIONARIO) VALUES (" + t +
             ", " + cargo + ")");
  }
  const auto relacionar = [&](const std::string& lista) {
    return rest().Chamar("TdmServerFuncionarios", "UpdateRelacionarTiposDocFuncionarioCargoObrigatorio", {cargo},
                         lista);
  };
  // The inner query sorts the keys so that the joined text can be compared with a fixed order.
  const auto relacionados = [&] {
    return ctx().Conexao().ScalarText(
        "SELECT LIST(NCHTIPO_DOC_PESSOA, ',') FROM (SELECT NCHTIPO_DOC_PESSOA FROM "
        "TTIPOS_DOC_CARGO_OBRIGATORIOS ORDER BY NCHTIPO_DOC_PESSOA)");
  };
  ASSERT_EQ(relacionar("[" + tipos[0] + ", " + tipos[1] + ", " + tipos[1] + "]").status, 200);
  EXPECT_EQ(relacionados(), tipos[0] + "," + tipos[1]);
  EXPECT_FALSE(relacionar(R"([1, "x"])").Erro().empty());
  EXPECT_FALSE(relacionar("[99999]").Erro().empty());
  // A kind that names nothing is said so in words of ours, never the engine's.
  const kvt::teste::RespostaRest inexistente = relacionar("[-1]");
  EXPECT_NE(inexistente.Erro().find("não foi encontrado"), std::string::npos) << inexistente.corpo;
  kvt::teste::ExpectSemTextoDoMotor(inexistente);
  // The three refused lists changed nothing, so the old relations must not be lost when a new list
  // fails.
  EXPECT_EQ(relacionados(), tipos[0] + "," + tipos[1]);
  // An empty list is a valid request here and removes every requirement of the job.
  ASSERT_EQ(relacionar("[]").status, 200);
  EXPECT_EQ(relacionados(), "");
}

TEST_F(PontoTest, ScheduleTextsCountOverTheWeeksEndAndKeepOneCurrentCycle) {
  const int noturno = Horario("Noturno", 0);
  const int ciclo = Ciclo(noturno, 1);
  // Day 7 is Saturday and day 1 is Sunday, so the event runs from Saturday 22:00 to Sunday 06:00.
  // The e0 makes the SQL division floating point; 22/24 in integers would be 0.
  Evento(ciclo, 1, 7, "22e0/24", 1, "6e0/24");
  const json carga = Dados("TBD_HorariosTrabalho.SQLObterCargaHoraria", {{"HORARIO", {std::to_string(noturno), 0, 0}}});
  // The load comes back in hours, not as a fraction of a day: 2 hours before midnight and 6 after
  // make 8.
  EXPECT_NEAR(std::stod(Coluna(carga, 0).at(0)), 8.0, 1e-9);

  // A cycle of another schedule leaves this one's current cycle as it was.
  core::Parametros p;
  // The cycle belongs to the night schedule and the schedule parameter names the other one. An
  // update that trusted the pair would clear one schedule's current mark; the count of 2 shows
  // that both kept theirs.
  p.ParamByName("CICLO").SetInteger(ciclo);
  p.ParamByName("HORARIO").SetInteger(horario_);
  core::ExecutarClasseMetodo(ctx(), "TBD_CiclosHorarios.SQLUpdateCicloAtual", &p);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCICLOS_HORARIOS WHERE LATUAL = 1"), 2);

  // These rows were not inserted by this test, so they have to be in the database from its
  // preparation.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TARTIGOS_CLT WHERE TDESCRICAO = 'Art. 482'"), 1);
  EXPECT_EQ(Inteiro("SELECT NSUSPENDER_APOS_ADVERTENCIAS FROM TMOTIVOS_ADVERTENCIA WHERE TDESCRICAO = 'Desídia'"), 4);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS"), 0);
  // With no punches stored, the closed-period query still returns one row holding 0, not an empty
  // result.
  EXPECT_EQ(Dados("TBD_RegistroPonto.SQlPeriodoFechado")[1][0][0], 0);
}

// A client's generic writes meet the same checks as the server's own: an
// event that ends before it starts and a second roster row for one day are
// refused, on insert and on update.
TEST_F(EscalaTest, GenericWritesCannotEndAnEventBeforeItStartsNorRosterADayTwice) {
  const int ciclo = static_cast<int>(Inteiro("SELECT MIN(CHAVE) FROM TCICLOS_HORARIOS"));
  // Builds the body of a generic write: the first object names the server class that handles it,
  // and the second maps a field to its text value and two numbers. Times are fractions of a day
  // with a decimal comma.
  const auto evento = [&](int diaInicio, const char* inicio, int diaFim, const char* fim) {
    return ordered_json::array({{{"ClasseServidor", "TBD_EventosCiclosHorarios"}},
                                {{"NCHCICLOS_HORARIOS", {std::to_string(ciclo), 0, 0}},
                                 {"NSEQUENCIA", {"99", 0, 0}},
                                 {"NDIASEMANA_INICIO", {std::to_string(diaInicio), 0, 0}},
                                 {"NHORARIO_INICIO", {inicio, 2, 0}},
                                 {"NDIASEMANA_TERMINO", {std::to_string(diaFim), 0, 0}},
                                 {"NHORARIO_TERMINO", {fim, 2, 0}}}});
  };
  const auto inserir = [&](const ordered_json& delta) {
    return rest().Chamar("TServerMethods", "AcceptInserirDados", {}, delta.dump());
  };
  const std::string antes = "O término do evento deve ser posterior ao seu início.";
  struct Caso {
    int diaInicio;
    const char* inicio;
    int diaFim;
    const char* fim;
    bool aceito;
  } casos[] = {
      {2, "0,5", 2, "0,25", false},          // Monday 12:00 to Monday 06:00
      {2, "0,5", 2, "0,5", true},            // no length
      {7, "0,9166666667", 1, "0,25", true},  // Saturday 22:00 over the week's end to Sunday 06:00
      {3, "0,25", 2, "0,5", true},           // Tuesday to Monday: over the week's end too
  };
  for (const Caso& c : casos) {
    const Resposta r = inserir(evento(c.diaInicio, c.inicio, c.diaFim, c.fim));
    EXPECT_EQ(r.Erro(), c.aceito ? "" : antes) << c.inicio << " " << c.fim;
  }
  // The highest key is the event of the last case, Tuesday 06:00 to Monday 12:00, since that was
  // the last one accepted.
  const std::string chaveEvento = std::to_string(Inteiro("SELECT MAX(CHAVE) FROM TEVENTOS_CICLOS_HORARIOS"));
  // Just the end is sent: Tuesday at 0,1 of a day, which is 02:24. It is wrong only beside the
  // stored start, Tuesday 06:00, so the check has to complete the update with the row's own
  // values.
  const ordered_json mudarFim =
      ordered_json::array({{{"ClasseServidor", "TBD_EventosCiclosHorarios"}},
                           {{"NDIASEMANA_TERMINO", {"3", 0, 0}}, {"NHORARIO_TERMINO", {"0,1", 2, 0}}}});
  EXPECT_EQ(rest().Chamar("TServerMethods", "UpdateAtualizarDados", {chaveEvento}, mudarFim.dump()).Erro(), antes);

  const auto escala = [&](const std::string& dia) {
    return ordered_json::array({{{"ClasseServidor", "TBD_EscalasFuncionarios"}},
                                {{"NCHFUNCIONARIO", {std::to_string(ana_), 0, 0}},
                                 {"NCHTIPO_REGISTRO_ESCALA", {std::to_string(trabalho_), 0, 0}},
                                 {"DDATA_ESCALA", {dia, 4, 0}}}});
  };
  ASSERT_EQ(inserir(escala("05/01/2026")).status, 200);
  ASSERT_EQ(inserir(escala("06/01/2026")).status, 200);
  // A time of day doesn't make it another day: 10:00 on the 5th meets the entry already there.
  EXPECT_EQ(inserir(escala("05/01/2026 10:00:00")).Erro(), "O funcionário já está escalado no dia 05/01/2026.");
  const std::string segunda = std::to_string(Inteiro("SELECT MAX(CHAVE) FROM TESCALAS_FUNCIONARIOS"));
  // The update sends the new date alone, so the employee it is checked against has to come from
  // the stored row.
  const auto mudarDia = [&](const std::string& dia) {
    return rest().Chamar(
        "TServerMethods", "UpdateAtualizarDados", {segunda},
        ordered_json::array({{{"ClasseServidor", "TBD_EscalasFuncionarios"}}, {{"DDATA_ESCALA", {dia, 4, 0}}}}).dump());
  };
  EXPECT_EQ(mudarDia("05/01/2026").Erro(), "O funcionário já está escalado no dia 05/01/2026.");
  // The row may keep its own day.
  EXPECT_EQ(mudarDia("06/01/2026").status, 200);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TESCALAS_FUNCIONARIOS"), 2);
}

// Warnings count only after the latest suspension, and one without its
// infraction's time stands at the server's now: the business clock (here
// the dispatcher's), not the database's, which runs hours ahead on a
// machine in UTC.
TEST_F(PontoTest, AWarningWithoutItsTimeCountsAfterASuspensionByTheServersClock) {
  Executar("INSERT INTO TMOTIVOS_ADVERTENCIA (TDESCRICAO, NSUSPENDER_APOS_ADVERTENCIAS) VALUES ('Atraso', 3)");
  const int motivo = Ultima("TMOTIVOS_ADVERTENCIA");
  const std::string chaves = std::to_string(ana_) + ", " + std::to_string(motivo) + ", " + std::to_string(empresa_);
  // The suspension's infraction is at noon (0.5) on 1 January 2100. A clock other than the test's
  // would stand long before that date and leave the warning uncounted at both hours.
  Executar(
      "INSERT INTO TADVERTENCIAS_FUNC (NCHFUNCIONARIO, NCHMOTIVO_ADVERTENCIA, NCHEMPRESA, LGEROU_SUSPENSAO, "
      "DDATA_INICIO_INFRACAO, NHORA_INFRACAO) VALUES (" +
      chaves + ", 1, '01.01.2100', 0.5)");
  Executar(
      "INSERT INTO TADVERTENCIAS_FUNC (NCHFUNCIONARIO, NCHMOTIVO_ADVERTENCIA, NCHEMPRESA, LGEROU_SUSPENSAO) "
      "VALUES (" +
      chaves + ", 0)");
  // Sets the dispatcher's clock to the given hour, runs the query, and puts the default clock back
  // before returning. The text joins the warnings counted and the reason's limit, so "1/3" is one
  // warning of three.
  const auto contadas = [&](int hora) {
    despachante().DefinirRelogio([hora] { return core::DateTime::FromParts({2100, 1, 1}, {hora, 0}); });
    const auto inteiro = [](int v) { return json::array({std::to_string(v), 0, 0}); };
    const json linhas =
        Dados("TBD_AdvertenciasFuncionarios.SQLQtdAdvertencias", {{"ADVERTENCIA", inteiro(0)},
                                                                  {"MOTIVO_ADVERTENCIA", inteiro(motivo)},
                                                                  {"FUNCIONARIO", inteiro(ana_)},
                                                                  {"EMPRESA", inteiro(empresa_)}});
    despachante().DefinirRelogio({});
    return Coluna(linhas, 0).at(0) + "/" + Coluna(linhas, 1).at(0);
  };
  EXPECT_EQ(contadas(11), "0/3");  // before the suspension's infraction at noon
  // The same stored warning now counts, so its missing time is filled in when the query runs and
  // not when the row is written.
  EXPECT_EQ(contadas(13), "1/3");
}

TEST_F(PontoTest, AHolidayIsFoundByDayAndMonthAndAMovableOneOnlyInItsYear) {
  Executar("INSERT INTO TFERIADOS (TDESCRICAO, NDIAFERIADO, NMESFERIADO, LFIXO) VALUES ('Bissexto', 29, 2, 1)");
  Executar(
      "INSERT INTO TFERIADOS (TDESCRICAO, NDIAFERIADO, NMESFERIADO, NANOFERIADO, LFIXO) "
      "VALUES ('Carnaval', 9, 2, 2027, 0)");
  struct Caso {
    int ano, mes, dia;
    // The fixed holiday of 29 February is found in the leap year 2028 and doesn't slide to 1 March
    // in 2027. The movable one is found on 9 February 2027 but not on that day a year later.
    const char* descricao;
  } casos[] = {{2028, 2, 29, "Bissexto"}, {2027, 2, 9, "Carnaval"}, {2028, 2, 9, ""}, {2027, 3, 1, ""}};
  for (const Caso& c : casos) {
    // The starting text proves that a day without a holiday clears the description instead of
    // leaving the caller's old value. The half day added below puts the query at noon, so the time
    // of day must not matter.
    std::string descricao = "antes";
    const bool feriado =
        TBD_Feriados::DataEFeriado(ctx(), core::DateTime::FromDate(c.ano, c.mes, c.dia) + 0.5, descricao);
    EXPECT_EQ(feriado, *c.descricao != '\0') << c.ano << "-" << c.mes;
    EXPECT_EQ(descricao, c.descricao);
  }
}

TEST_F(PontoTest, PunchesEnteredByHandAreTheCallersAndSpareClosedPeriods) {
  // Puts the client's own key in the row's first position, to show what the server does with it.
  const auto linha = [&](const std::string& chave, const std::string& momento, const json& efetiva) {
    json l = LinhaPonto(ana_, momento, efetiva, empresa_);
    l[0] = chave;
    return l;
  };
  const auto inserir = [&](const json& linhas) { return InserirPontos(linhas); };
  // The punch at 23:30 has no effective date and takes its own day. The one at 01:00 on the 6th is
  // given the 5th and keeps it, as for a shift that crosses midnight.
  const Resposta r = inserir(
      json::array({linha("777", "05/01/2026 23:30:00", nullptr), linha("778", "06/01/2026 01:00:00", "05/01/2026")}));
  ASSERT_EQ(r.status, 200) << r.corpo;
  // The keys sent by the client are dropped and the server gives its own, so the rows are found by
  // effective date and user instead.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE CHAVE IN (777, 778)"), 0);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE DDATA_EFETIVA = '05.01.2026' AND NCHUSUARIO = "
                    "(SELECT CHAVE FROM TUSUARIOS WHERE TDESCRICAO = 'Tolvin')"),
            2);

  ASSERT_EQ(rest()
                .Chamar("TdmServerFuncionarios", "FecharPontoFuncionario",
                        {std::to_string(empresa_), std::to_string(ana_), "01/02/2026", "28/02/2026", "0", "0"})
                .status,
            200);
  // The first punch falls in an open period and the second in closed February. The whole request
  // is refused, and the count stays at the two rows written earlier.
  const Resposta fechado =
      inserir(json::array({linha("0", "07/01/2026 08:00:00", nullptr), linha("0", "10/02/2026 08:00:00", nullptr)}));
  EXPECT_EQ(fechado.Erro(),
            "O período do ponto de 10/02/2026 do funcionário " + std::to_string(ana_) + " está fechado.");
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS"), 2);
}

TEST_F(PontoTest, AbsencesAreWrittenOnePerDayAllOrNone) {
  Executar("INSERT INTO TMOTIVOS_FALTA (TDESCRICAO, NTIPOFALTA, TDESCRICAO_PONTO) VALUES ('Falta', 0, 'FNJ')");
  const std::string motivo = std::to_string(Ultima("TMOTIVOS_FALTA"));
  const auto lancar = [&](const std::string& motivoFalta, const std::string& datas) {
    return rest().Chamar("TdmServerFuncionarios", "UpdateLancarFaltaFuncionario",
                         {std::to_string(empresa_), std::to_string(ana_), motivoFalta}, datas);
  };
  // The days are date-time numbers: 46027.5 is noon on 5 January. Each number gives one row whose
  // first and last day are equal and which isn't limited to a range of hours.
  EXPECT_EQ(lancar(motivo, "[46027.5, 46028, 46029]").status, 200);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TFALTAS_FUNCIONARIOS WHERE DDATAFALTA_INICIAL = DDATAFALTA_FINAL "
                    "AND COALESCE(LPOR_PERIDO_HORAS, 0) = 0"),
            3);
  EXPECT_EQ(lancar("99999", "[46030, 46031]").Erro(), "Motivo de falta 99999 não encontrado.");
  // A valid day followed by an unreadable one writes neither, as the count of 3 below confirms.
  EXPECT_FALSE(lancar(motivo, R"([46030, "amanhã"])").Erro().empty());
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TFALTAS_FUNCIONARIOS"), 3);

  // The sheet shows the unjustified absence in place of the day's punches.
  const ordered_json folha = Ordenado(Folha(ana_, horario_, "05/01/2026", "05/01/2026"));
  EXPECT_EQ(Campo(folha[0], 0, "TMARCACOES"), "FNJ  FNJ  FNJ  FNJ");
  EXPECT_EQ(Campo(folha[0], 0, "TMOTIVO_FALTA"), "FNJ");
  // A recorded absence counts the day's full load as missing, while a day that merely lacks
  // punches has null here.
  EXPECT_EQ(Campo(folha[0], 0, "THORAS_FALTAS"), "08:00");
}

}  // namespace
}  // namespace kvt::people::testes
