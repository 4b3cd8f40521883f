/*
 * Checks the formatting of time spans and money and the calendar helpers. Spans and dates share
 * one unit, the day: a double or a DateTime serial whose fraction is the time. Most cases
 * therefore sit where a binary fraction, a rounding step or the end of a month could tip the
 * result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/types/value.h"
#include "core/dates/datas_horas.h"
#include "core/money/moeda.h"

namespace kvt::core {
namespace {

constexpr double kHour = DateTime::kHour;
constexpr double kMinute = DateTime::kMinute;
constexpr double kSecond = DateTime::kSecond;

TEST(FormatarHorasTest, Spans) {
  struct Case {
    double days;
    bool seconds;
    const char* expected;
  };
  // The span is first rounded to whole seconds, then split. So 07:59:59.6 carries up to 08:00:00,
  // and 59 min 59.6 s becomes 01:00 even without seconds shown, while 59.4 s rounds to 59 s and
  // shows 00:00. Hours do not wrap at 24: 1.5 days give 36:00.
  const Case cases[] = {
      {1.5, false, "36:00"},
      {0.25 * kHour, false, "00:15"},
      {-0.5 * kHour, false, "-00:30"},
      {100 * kHour, false, "100:00"},
      {0.0, true, "00:00:00"},
      {1.0 / 24.0, true, "01:00:00"},                       // not 00:59:59
      {8 * kHour + 20 * kMinute, true, "08:20:00"},
      {(10.0 / 60.0) / 24.0, false, "00:10"},               // a float tenth of an hour
      {7 * kHour + 59 * kMinute + 59.6 * kSecond, true, "08:00:00"},
      {59.4 * kSecond, false, "00:00"},                     // minutes are cut
      {59 * kMinute + 59.6 * kSecond, false, "01:00"},
      {-(1 * kHour + 2 * kMinute + 3 * kSecond), true, "-01:02:03"},
      {-0.2 * kSecond, true, "00:00:00"},                   // no sign on a zero span
      {1000 * kHour + 5 * kSecond, true, "1000:00:05"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatarHoras(c.days, c.seconds), c.expected) << c.days * 24 << " h";
  }
  EXPECT_THROW(FormatarHoras(std::numeric_limits<double>::quiet_NaN(), false), std::invalid_argument);
  EXPECT_THROW(FormatarHoras(1e300, false), std::invalid_argument);
}

TEST(DatasTest, NomeDiaSemana) {
  const DateTime sunday = DateTime::FromDate(2024, 3, 10);
  const char* full[] = {"Domingo", "Segunda-feira", "Terça-feira", "Quarta-feira", "Quinta-feira", "Sexta-feira", "Sábado"};
  const char* shortNames[] = {"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sáb"};
  for (int i = 0; i < 7; ++i) {
    // The 0.99 puts the moment late in the day; the name must still be that day's and not the next
    // one's.
    EXPECT_EQ(NomeDiaSemana(sunday + i + 0.99, false), full[i]);
    EXPECT_EQ(NomeDiaSemana(sunday + i, true), shortNames[i]);
  }
}

TEST(DatasTest, DiasNoMes) {
  EXPECT_EQ(DiasNoMes("2", "2024"), 29);
  EXPECT_EQ(DiasNoMes("02", "2023"), 28);
  // Century years are leap only when divisible by 400, so 1900 has 28 days in February and 2000
  // has 29.
  EXPECT_EQ(DiasNoMes("2", "1900"), 28);
  EXPECT_EQ(DiasNoMes("2", "2000"), 29);
  EXPECT_EQ(DiasNoMes("12", "2024"), 31);
  EXPECT_EQ(DiasNoMes(" 4 ", "2024"), 30);
  const char* badMonths[] = {"", "x", "0", "13", "1,5"};
  for (const char* month : badMonths) EXPECT_THROW(DiasNoMes(month, "2024"), ConversionError) << month;
  EXPECT_THROW(DiasNoMes("1", "dois mil"), ConversionError);
  EXPECT_THROW(DiasNoMes("1", "0"), ConversionError);
}

// A day the previous month lacks falls back to that month's last day: 31 March 2024 gives 29
// February. January steps back into December of the year before.
TEST(DatasTest, MesmoDiaMesAnterior) {
  struct Case {
    DateTime date;
    DateTime expected;
  };
  const Case cases[] = {
      {DateTime::FromDate(2024, 3, 31), DateTime::FromDate(2024, 2, 29)},
      {DateTime::FromDate(2023, 3, 31), DateTime::FromDate(2023, 2, 28)},
      {DateTime::FromDate(2024, 1, 15) + 0.5, DateTime::FromDate(2023, 12, 15)},  // time dropped
      {DateTime::FromDate(2024, 5, 31), DateTime::FromDate(2024, 4, 30)},
      {DateTime::FromDate(2024, 7, 31), DateTime::FromDate(2024, 6, 30)},
      {DateTime::FromDate(2024, 8, 31), DateTime::FromDate(2024, 7, 31)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MesmoDiaMesAnterior(c.date), c.expected) << c.date.Serial();
  }
}

TEST(DatasTest, HoraSemSegundos) {
  // Seconds are cut and not rounded, so 13:45:59.999 stays 13:45. The date part is dropped too.
  const DateTime moment = DateTime::FromDate(2024, 1, 1) + DateTime::FromTime(13, 45, 59, 999).Serial();
  EXPECT_EQ(HoraSemSegundos(moment), DateTime::FromTime(13, 45));
  EXPECT_EQ(HoraSemSegundos(DateTime::FromTime(0, 0, 30)), DateTime());
}

TEST(MoedaTest, FormatarMoeda) {
  EXPECT_EQ(SimboloMoeda(), "R$");
  EXPECT_EQ(FormatarMoeda(1234567.891, true), "R$ 1.234.567,89");
  EXPECT_EQ(FormatarMoeda(0, false), "0,00");
  // Half a cent rounds up to 0,01. Rounding comes before grouping, so 999.999 gains a thousands
  // point as 1.000,00.
  EXPECT_EQ(FormatarMoeda(0.005, false), "0,01");
  EXPECT_EQ(FormatarMoeda(-1500.5, true), "R$ -1.500,50");
  EXPECT_EQ(FormatarMoeda(999.999, false), "1.000,00");
}

}  // namespace
}  // namespace kvt::core
