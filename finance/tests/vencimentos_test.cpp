// Next due dates: intervals, day counts and the due-date types of a
// condition's instalments, on dates where months and years differ in length.

#include <gtest/gtest.h>

#include "core/enums/tipos_financeiro.h"
#include "core/types/date_time.h"
#include "finance/conditions/vencimentos.h"

namespace kvt::finance {
namespace {

using core::DateTime;

DateTime Dia(int ano, int mes, int dia) { return DateTime::FromDate(ano, mes, dia); }
// Adding serials works because a date counts in days and a time is the fraction of one.
DateTime Momento(int ano, int mes, int dia, int hora, int minuto) {
  return Dia(ano, mes, dia) + DateTime::FromTime(hora, minuto).Serial();
}
// Last millisecond of a day, as a day fraction to add to a date; the second-fortnight case expects
// its due date to carry this time.
const double kFimDoDia = DateTime::FromTime(23, 59, 59, 999).Serial();

struct Caso {
  const char* nome;
  DateTime resultado;
  DateTime esperado;
};

// A failed expectation does not stop the test, so the remaining cases still run and the name tells
// which ones broke.
void Conferir(const Caso& c) {
  // Compared to the millisecond: a serial that drifts would show here.
  EXPECT_NEAR(c.resultado.Serial(), c.esperado.Serial(), DateTime::kSecond / 1000) << c.nome;
}

TEST(Vencimentos, EachIntervalStepsFromTheDateKeepingItsTimeExceptMonthly) {
  // The last day of a 31-day month shows the clamping into February, and the 9:30 separates
  // intervals that keep the time from the monthly one, which lands on midnight.
  const DateTime manha = Momento(2026, 1, 31, 9, 30);
  // Zero as the day means one day for daily and the source date's own day for monthly. Weekly is
  // given 3 and must still step seven days, from 31 January to 7 February. The yearly pairs span
  // 365 and 366 days, so adding a fixed count would fail one of them. An unknown interval returns
  // the date unchanged.
  const Caso casos[] = {
      {"daily, no day given", ProximoVencimentoIntervalo(manha, core::TDiario, 0), Momento(2026, 2, 1, 9, 30)},
      {"daily, 10 days", ProximoVencimentoIntervalo(manha, core::TDiario, 10), Momento(2026, 2, 10, 9, 30)},
      {"weekly", ProximoVencimentoIntervalo(manha, core::TSemanal, 3), Momento(2026, 2, 7, 9, 30)},
      {"fortnightly", ProximoVencimentoIntervalo(manha, core::TQuinzenal, 0), Momento(2026, 2, 15, 9, 30)},
      {"monthly from 31 Jan: last of Feb", ProximoVencimentoIntervalo(manha, core::TMensal, 0), Dia(2026, 2, 28)},
      {"monthly, leap February", ProximoVencimentoIntervalo(Dia(2024, 1, 31), core::TMensal, 0), Dia(2024, 2, 29)},
      {"monthly, December to January", ProximoVencimentoIntervalo(Dia(2026, 12, 15), core::TMensal, 10),
       Dia(2027, 1, 10)},
      {"monthly, day 31 in April", ProximoVencimentoIntervalo(Dia(2026, 3, 5), core::TMensal, 31), Dia(2026, 4, 30)},
      {"yearly, same day", ProximoVencimentoIntervalo(Momento(2024, 3, 1, 8, 0), core::TAnual, 0),
       Momento(2025, 3, 1, 8, 0)},
      {"yearly before a leap day", ProximoVencimentoIntervalo(Dia(2023, 3, 1), core::TAnual, 0), Dia(2024, 3, 1)},
      {"yearly from 29 Feb", ProximoVencimentoIntervalo(Dia(2024, 2, 29), core::TAnual, 0), Dia(2025, 2, 28)},
      {"unknown interval", ProximoVencimentoIntervalo(manha, 9, 5), manha},
  };
  for (const Caso& c : casos) Conferir(c);
}

TEST(Vencimentos, DayCountsAndDueDateTypes) {
  const DateTime d = Momento(2026, 3, 20, 14, 0);
  // Counts of 30 or 31 and of 365 or 366 mean a calendar month or year, while 45 is added as plain
  // days: 20 March plus 45 is 4 May. For the fortnight type, 20 March first moves to the end of 31
  // March, and 7 days more give 7 April; 15 March stays as the base and gives 22 March.
  const Caso casos[] = {
      {"0 days means 1", ProximoVencimento(d, 0), Momento(2026, 3, 21, 14, 0)},
      {"45 days", ProximoVencimento(d, 45), Momento(2026, 5, 4, 14, 0)},
      {"7 days", ProximoVencimento(d, 7), Momento(2026, 3, 27, 14, 0)},
      {"15 days", ProximoVencimento(d, 15), Momento(2026, 4, 4, 14, 0)},
      {"30 days: same day next month", ProximoVencimento(d, 30), Dia(2026, 4, 20)},
      {"31 days: same day next month", ProximoVencimento(Dia(2026, 1, 31), 31), Dia(2026, 2, 28)},
      {"365 days: next year", ProximoVencimento(Dia(2024, 2, 29), 365), Dia(2025, 2, 28)},
      {"366 days: next year", ProximoVencimento(Dia(2026, 6, 1), 366), Dia(2027, 6, 1)},
      {"given day of next month", ProximoVencimentoTipo(d, core::tvDiaDetermido, 5), Dia(2026, 4, 5)},
      {"number of days", ProximoVencimentoTipo(d, core::tvQuantidadeDias, 10), Momento(2026, 3, 30, 14, 0)},
      {"second fortnight plus 7", ProximoVencimentoTipo(d, core::tvQuinzenaMais, 7), Dia(2026, 4, 7) + kFimDoDia},
      {"first fortnight plus 7", ProximoVencimentoTipo(Dia(2026, 3, 15), core::tvQuinzenaMais, 7), Dia(2026, 3, 22)},
      {"fortnight plus a month", ProximoVencimentoTipo(Dia(2026, 1, 20), core::tvQuinzenaMais, 30), Dia(2026, 2, 28)},
      {"unknown type: next month", ProximoVencimentoTipo(Dia(2026, 3, 31), 7, 3), Dia(2026, 4, 30)},
  };
  for (const Caso& c : casos) Conferir(c);
}

}  // namespace
}  // namespace kvt::finance
