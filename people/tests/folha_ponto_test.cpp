// The time-sheet engine on days built by hand: night hours, tolerance
// against the 59-second margin, breaks, breast-feeding, odd and surplus
// punches, days without punches and the roster's rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/types/date_time.h"
#include "people/timeclock/folha_ponto.h"

namespace kvt::people::ponto {
namespace {

// Feeds the time-sheet calculation with punches and plans made in memory, so no database is
// involved. A scenario gives every day the same plan, collects punches and passes its input to the
// calculation; the tests then read the days and totals that come back. Times are milliseconds
// counted from midnight of the working day and may pass 24 hours, so H(26) is 02:00 of the next
// morning. Settings, absences and punches have to be in place before Calcular is called, since it
// works on the input as it stands.
constexpr Ms H(int horas, int minutos = 0, int segundos = 0) {
  return horas * kMsPorHora + minutos * kMsPorMinuto + segundos * 1000;
}

// Monday 5 January 2026.
const std::int64_t kPrimeiraSegunda = static_cast<std::int64_t>(core::DateTime::FromDate(2026, 1, 5).Serial());

PlanoDia Plano(Ms carga, int pares, std::vector<Ms> intervalos = {}) {
  PlanoDia p;
  p.carga = carga;
  p.pares = pares;
  p.intervalos = std::move(intervalos);
  return p;
}

// One day (or a few) with the same plan every day.
struct Cenario {
  // Open to the tests, which change settings or replace the callbacks after construction.
  EntradaFolha e;

  explicit Cenario(PlanoDia plano, int dias = 1) {
    e.configuracao.primeiroDia = kPrimeiraSegunda;
    // The last day is included, so one day gives the same first and last day.
    e.configuracao.ultimoDia = kPrimeiraSegunda + dias - 1;
    e.configuracao.qtdMaximaCiclos = plano.pares;
    // The plan is captured by value because the callback is called after the constructor's
    // parameter is gone.
    e.plano = [plano](std::int64_t) { return plano; };
    e.ausencia = [](std::int64_t) { return AusenciaDia{}; };
    e.horasAusentesJustificadas = [](std::int64_t) { return Ms{0}; };
  }
  // Punches at these times of the day (beyond 24 hours: the next morning).
  Cenario& Marcar(std::vector<Ms> horas, std::int64_t dia = kPrimeiraSegunda) {
    for (const Ms h : horas) {
      // The working day is stored apart from the moment: a punch at H(26) falls on the next date
      // but keeps dia. Keys go on from the current size, so a second Marcar call does not repeat
      // them.
      e.marcacoes.push_back({static_cast<int>(e.marcacoes.size() + 1), dia * kMsPorDia + h, dia, "O"});
    }
    return *this;
  }
  FolhaPonto Calcular() const { return CalcularFolha(e); }
};

TEST(HorasNoturnasPar, CountsTheNightWindowAndWorkThatStartsInIt) {
  // The window runs from 22:00 to 05:00, so 20:00-02:00 gives 4 hours. Work entered at 23:00 or
  // 01:00 stays night work after 05:00, giving 9 and 5 hours, but 03:00-06:00 gives only the 2
  // hours before 05:00.
  struct Caso {
    Ms entrada, saida, noturnas;
  } casos[] = {
      {H(22), H(29), H(7)}, {H(23), H(32), H(9)},       {H(20), H(26), H(4)},
      {H(3), H(6), H(2)},   {H(3), H(4, 30), H(1, 30)}, {H(1), H(6), H(5)},
  };
  for (const Caso& c : casos) {
    // Starts false for each case, so no pair is treated as following the previous case's night
    // work.
    bool continuacao = false;
    const Ms base = kPrimeiraSegunda * kMsPorDia;
    EXPECT_EQ(HorasNoturnasPar(base + c.entrada, base + c.saida, continuacao), c.noturnas) << c.entrada / kMsPorHora;
  }
}

TEST(FolhaPonto, AfterAPairThatStartsInTheNightTheDaysNextPairIsAllNight) {
  const FolhaPonto f = Cenario(Plano(H(8), 2)).Marcar({H(22), H(26), H(27), H(31)}).Calcular();
  // The first pair gives 4 hours. The second, 03:00-07:00, would have only 2 inside the window,
  // but counts all 4 because it follows night work.
  EXPECT_EQ(f.dias[0].noturnas, H(8));
}

TEST(FolhaPonto, NightHoursEquivalenceGivesAdditionalNightHours) {
  Cenario c(Plano(H(7), 1));
  // Seven clock hours are 420 minutes, and 420 / 52.5 = 8 night hours: one more than the clock
  // shows, which is the additional hour. The plain night total stays at 7.
  c.e.configuracao.horaNoturnaEquivalente = 52.5;
  const FolhaPonto f = c.Marcar({H(22), H(29)}).Calcular();
  EXPECT_EQ(f.totais.noturnas, H(7));
  EXPECT_EQ(f.totais.noturnasAdicionais, H(1));
}

TEST(FolhaPonto, ToleranceAndTheMarginDecideWhatADeviationShows) {
  // Once a deviation passes the tolerance it shows in full: 6 minutes short against 5 gives 6, not
  // 1. Without tolerance, 59 seconds still show nothing and a whole minute does.
  struct Caso {
    const char* nome;
    Ms tolerancia, saida, faltas, extras;
  } casos[] = {
      {"1 min short, 5 min tolerance", H(0, 5), H(16, 59), 0, 0},
      {"6 min short, 5 min tolerance", H(0, 5), H(16, 54), H(0, 6), 0},
      {"59 s short, no tolerance", 0, H(16, 59, 1), 0, 0},
      {"30 s over, no tolerance", 0, H(17, 0, 30), 0, 0},
      {"1 min over, no tolerance", 0, H(17, 1), 0, H(0, 1)},
  };
  for (const Caso& caso : casos) {
    PlanoDia plano = Plano(H(8), 1);
    plano.tolerancia = caso.tolerancia;
    Cenario c(plano);
    const DiaFolha d = c.Marcar({H(9), caso.saida}).Calcular().dias[0];
    EXPECT_EQ(d.faltas, caso.faltas) << caso.nome;
    EXPECT_EQ(d.extras, caso.extras) << caso.nome;
  }
}

TEST(FolhaPonto, AnOddPunchLeavesItsEntryOpenAndOnlyCompletePairsCount) {
  const FolhaPonto f = Cenario(Plano(H(8), 2)).Marcar({H(8), H(12), H(13)}).Calcular();
  const DiaFolha& d = f.dias[0];
  EXPECT_EQ(d.total, H(4));
  EXPECT_EQ(d.faltas, H(4));
  ASSERT_EQ(d.pares.size(), 2u);
  // The open pair stays in the list with a null exit, so code that walks the pairs must check
  // saida before using it.
  EXPECT_EQ(d.pares[1].saida, nullptr);
  EXPECT_EQ(d.marcacoes, "(O)08:00  (O)12:00  (O)13:00");
}

// A punch less than 5 minutes after the one before it repeats it: it shows
// among the day's punches but pairs with nothing; one 5 minutes after is a
// punch of its own.
TEST(FolhaPonto, ADoubleTapShowsButCountsOnce) {
  // The first tap is the one kept, for entries and exits alike. In at 21:59 and out at 06:00 gives
  // 8:01, and the exit at 12:00 stands although 12:04:59 follows it.
  struct Caso {
    const char* nome;
    std::vector<Ms> horas;
    Ms total;
    std::size_t pares;
  } casos[] = {
      {"in-punch tapped twice, night to 06:00", {H(21, 59), H(22), H(30)}, H(8, 1), 1},
      {"out-punch tapped twice", {H(8), H(12), H(12, 4, 59), H(13), H(17)}, H(8), 2},
      {"a tap repeated within the minute", {H(8), H(8, 0, 30), H(17)}, H(9), 1},
      {"a break of 5 minutes is two punches", {H(8), H(12), H(12, 5), H(16, 5)}, H(8), 2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const FolhaPonto f = Cenario(Plano(H(8), 2)).Marcar(c.horas).Calcular();
    const DiaFolha& d = f.dias[0];
    EXPECT_EQ(d.total, c.total);
    ASSERT_EQ(d.pares.size(), c.pares);
    // The first three cases have an odd number of punches, so counting the repeated tap would
    // leave the last entry open.
    EXPECT_NE(d.pares.back().saida, nullptr);
    // Each punch shown carries one mark in parentheses, so counting "(" counts the punches,
    // ignored taps included.
    EXPECT_EQ(std::count(d.marcacoes.begin(), d.marcacoes.end(), '('), static_cast<long>(c.horas.size()));
  }
}

TEST(FolhaPonto, SurplusPunchesStayOnTheirDayAndWidenThePairs) {
  // The sheet has a second, empty day, so punches beyond the two planned pairs would have
  // somewhere to go if they were moved.
  const FolhaPonto f =
      Cenario(Plano(H(8), 2), 2).Marcar({H(7), H(9), H(10), H(12), H(13), H(15), H(16), H(18)}).Calcular();
  ASSERT_EQ(f.dias.size(), 2u);
  EXPECT_EQ(f.dias[0].pares.size(), 4u);
  // Raised from the planned 2 to the 4 pairs found on the first day.
  EXPECT_EQ(f.totais.qtdMaximaCiclos, 4);
  // Each day's load counts once.
  EXPECT_EQ(f.totais.cargaHorariaTotal, H(16));
  EXPECT_EQ(f.dias[0].total, H(8));
}

TEST(FolhaPonto, AWeekdayWithoutEventsTakesEveryWorkedMinuteAsExtra) {
  const DiaFolha d = Cenario(Plano(0, 0)).Marcar({H(8), H(10), H(11), H(12)}).Calcular().dias[0];
  EXPECT_EQ(d.extras, H(3));
  EXPECT_EQ(d.normais, 0);
}

TEST(FolhaPonto, AShortBreakShowsAsIntervalExtraWhenTheCompanyControlsIt) {
  for (const bool controlar : {false, true}) {
    Cenario c(Plano(H(8), 2, {H(1)}));
    c.e.configuracao.controlarHoraExtraIntervalo = controlar;
    const DiaFolha d = c.Marcar({H(8), H(12), H(12, 30), H(16, 30)}).Calcular().dias[0];
    // The planned hour was cut to 30 minutes, and the missing half is reported apart: 8 hours were
    // worked, so ordinary extras and the total are the same with the setting on or off.
    EXPECT_EQ(d.extrasIntervalo, controlar ? H(0, 30) : 0);
    EXPECT_EQ(d.extras, 0);
    EXPECT_EQ(d.total, H(8));
  }
}

TEST(FolhaPonto, ABreastFeedingEmployeeHalfAnHourShortMissesNothing) {
  Cenario c(Plano(H(8), 1));
  c.e.configuracao.amamentando = true;
  // Only 7:30 of the 8 hours are worked, and the test sets no tolerance, so the flag has to cover
  // the half hour.
  const DiaFolha d = c.Marcar({H(9), H(16, 30)}).Calcular().dias[0];
  EXPECT_EQ(d.faltas, 0);
}

TEST(FolhaPonto, ADayWithoutPunchesShowsPlaceholdersOrItsUnjustifiedAbsence) {
  Cenario livre(Plano(H(8), 2));
  const FolhaPonto semAusencia = livre.Calcular();
  EXPECT_EQ(semAusencia.dias[0].marcacoes, "--:--  --:--  --:--  --:--");
  EXPECT_FALSE(semAusencia.dias[0].faltas);
  EXPECT_EQ(semAusencia.totais.faltantes, 0);
  // The load is counted even though the day has neither punches nor missing hours.
  EXPECT_EQ(semAusencia.totais.cargaHorariaTotal, H(8));

  Cenario falta(Plano(H(8), 1));
  falta.e.ausencia = [](std::int64_t) { return AusenciaDia{"FNJ", false, false}; };
  const FolhaPonto f = falta.Calcular();
  // The absence code takes the place of each expected punch, two for one pair.
  EXPECT_EQ(f.dias[0].marcacoes, "FNJ  FNJ");
  EXPECT_EQ(f.dias[0].motivoFalta, "FNJ");
  EXPECT_EQ(f.dias[0].faltas, H(8));
  EXPECT_EQ(f.totais.faltantes, H(8));
  EXPECT_EQ(f.totais.banco, -H(8));
}

TEST(FolhaPonto, ARosterBreakGrowsOrShrinksWithTheHoursWorked) {
  PlanoDia plano = Plano(H(3), 2, {H(1)});
  plano.intervaloBase = H(1);
  // The switch goes by hours worked, not by the planned load of 3, and exactly 4 hours is enough.
  // If the full hour were still due, the second case would show 45 minutes.
  plano.intervaloApos = H(0, 15);
  plano.horasParaIntervaloApos = H(4);
  struct Caso {
    std::vector<Ms> marcacoes;
    Ms extrasIntervalo;
  } casos[] = {
      // 3 hours worked: the 60-minute break is due, 30 minutes were taken.
      {{H(8), H(10), H(10, 30), H(11, 30)}, H(0, 30)},
      // 4 hours: the 15-minute break is due and was taken.
      {{H(8), H(10), H(10, 15), H(12, 15)}, 0},
  };
  for (const Caso& caso : casos) {
    Cenario c(plano);
    c.e.configuracao.controlarHoraExtraIntervalo = true;
    EXPECT_EQ(c.Marcar(caso.marcacoes).Calcular().dias[0].extrasIntervalo, caso.extrasIntervalo);
  }
}

TEST(FolhaPonto, AnHourlyEmployeesDayOffMovesTheCompensatedHoursToNormal) {
  PlanoDia plano = Plano(H(8), 1);
  plano.compensacao = H(8);
  Cenario c(plano);
  c.e.configuracao.horista = true;
  c.e.ausencia = [](std::int64_t) { return AusenciaDia{"FOL", false, true}; };
  const FolhaPonto f = c.Calcular();
  EXPECT_EQ(f.dias[0].compensacao, H(8));
  EXPECT_FALSE(f.dias[0].faltas);
  // The day itself shows no missing hours, but the total does.
  EXPECT_EQ(f.totais.faltantes, H(8));
  EXPECT_EQ(f.totais.compensacao, H(8));
  EXPECT_EQ(f.totais.normais, H(8));
  // Nothing was worked, so moving 8 hours to normal takes extras below zero; readers of this total
  // must accept a negative value.
  EXPECT_EQ(f.totais.extras, -H(8));
  EXPECT_EQ(f.totais.banco, -H(8));
}

TEST(FolhaPonto, ARosterDayWithoutItsEntryShowsNothingWithoutPunches) {
  PlanoDia plano;
  plano.escalado = false;
  // One pair would normally print two placeholders, so the empty text comes from escalado being
  // false and not from a plan without pairs.
  plano.pares = 1;
  const FolhaPonto f = Cenario(plano).Calcular();
  EXPECT_EQ(f.dias[0].marcacoes, "");
  EXPECT_EQ(f.totais.cargaHorariaTotal, 0);
}

}  // namespace
}  // namespace kvt::people::ponto
