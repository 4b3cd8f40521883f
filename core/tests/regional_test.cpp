/*
 * Checks how numbers, dates and times are written and read under a regional format, whose defaults
 * are the decimal comma, the thousands point and day/month/year. The first tests use format
 * objects of their own, so nothing they set reaches other code. The last one works on the format
 * shared by the whole process, which a request pins for the life of a scope object, and it must
 * put the default back when it ends.
 */
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "core/text/format.h"
#include "core/types/regional.h"

namespace kvt::core {
namespace {

// At most 15 significant digits are written, so 123456789.123456789 keeps six decimals after its
// nine whole digits. The exponent form starts at 1E15 upwards and at 1E-6 downwards; 1e14 and
// 0.00001 are still written out.
TEST(RegionalTest, FloatsInGeneralFormat) {
  const RegionalFormat br;
  struct Case { double value; const char* text; };
  const Case cases[] = {
      {1234.5, "1234,5"}, {0.1, "0,1"}, {-2.0, "-2"}, {0.0, "0"}, {1e14, "100000000000000"}, {1e15, "1E15"},
      {1e16, "1E16"}, {0.00001, "0,00001"}, {0.000001, "1E-6"}, {1.5e20, "1,5E20"},
      {123456789.123456789, "123456789,123457"},
  };
  for (const Case& c : cases) EXPECT_EQ(br.FormatFloat(c.value), c.text) << c.value;
}

// Halves round away from zero, and by the decimal value as written: 1.005 gives 1,01 although its
// binary value lies just below the half. Rounding comes before the sign and the grouping, so
// -0.001 loses its minus and 999.996 becomes 1.000,00 with a separator.
TEST(RegionalTest, FixedWithThousands) {
  const RegionalFormat br;
  EXPECT_EQ(br.FormatFixed(1234567.891, 2, true), "1.234.567,89");
  EXPECT_EQ(br.FormatFixed(-0.001, 2), "0,00");
  EXPECT_EQ(br.FormatFixed(-12.5, 2), "-12,50");
  EXPECT_EQ(br.FormatFixed(999.0, 0, true), "999");
  EXPECT_EQ(br.FormatFixed(0.125, 2), "0,13");
  EXPECT_EQ(br.FormatFixed(1.005, 2), "1,01");
  EXPECT_EQ(br.FormatFixed(-2.5, 0), "-3");
  EXPECT_EQ(br.FormatFixed(999.996, 2, true), "1.000,00");
  EXPECT_EQ(br.FormatFixed(0.0004, 3), "0,000");
  EXPECT_EQ(br.FormatFixed(0.0, 2), "0,00");
}

TEST(RegionalTest, ParseFloatTakesOnlyTheConfiguredSeparator) {
  const RegionalFormat br;
  EXPECT_EQ(br.ParseFloat("1234,5"), 1234.5);
  EXPECT_EQ(br.ParseFloat(" -3 "), -3.0);
  // The point is the thousands separator here, yet it is refused and not skipped: skipping it
  // would read 1234.5 as 12345.
  EXPECT_FALSE(br.ParseFloat("1234.5"));
  EXPECT_FALSE(br.ParseFloat("abc"));
  EXPECT_FALSE(br.ParseFloat(""));
  RegionalFormat us;
  us.decimalSeparator = '.';
  us.thousandSeparator = ',';
  EXPECT_EQ(us.ParseFloat("1234.5"), 1234.5);
  EXPECT_EQ(us.FormatFloat(0.25), "0.25");
}

TEST(RegionalTest, DatesAndTimes) {
  const RegionalFormat br;
  const DateTime d = DateTime::FromParts({2024, 1, 31}, {8, 5, 9, 0});
  EXPECT_EQ(br.FormatDate(d), "31/01/2024");
  EXPECT_EQ(br.FormatTime(d), "08:05:09");
  EXPECT_EQ(br.FormatDateTime(d), "31/01/2024 08:05:09");
  EXPECT_EQ(br.FormatDateTime(d.DatePart()), "31/01/2024");  // midnight: date alone

  EXPECT_EQ(br.ParseDate("31/01/2024")->Serial(), d.DatePart().Serial());
  EXPECT_EQ(br.ParseDateTime("31/01/2024")->Serial(), d.DatePart().Serial());
  EXPECT_NEAR(br.ParseDateTime("31/01/2024 08:05:09")->Serial(), d.Serial(), 1e-9);
  EXPECT_NEAR(br.ParseTime("08:05")->Serial(), DateTime::FromTime(8, 5).Serial(), 1e-12);
  // A day the month does not have is refused, not carried over into March.
  EXPECT_FALSE(br.ParseDate("31/02/2024"));
  EXPECT_FALSE(br.ParseDate("2024-01-31x"));
  EXPECT_FALSE(br.ParseDate("31/01"));
  EXPECT_FALSE(br.ParseTime("25:00"));
  EXPECT_FALSE(br.ParseDateTime("31/01/2024 xx"));

  RegionalFormat iso;
  iso.dateFormat = "yyyy-mm-dd";
  EXPECT_EQ(iso.FormatDate(d), "2024-01-31");
  EXPECT_EQ(iso.ParseDate("2024-01-31")->Serial(), d.DatePart().Serial());
}

// Only a year of one or two digits is put in today's century; ISO text is
// year first whatever the regional order; a year the business cannot mean
// is no date at all.
TEST(RegionalTest, DateTextIsReadAsWritten) {
  const RegionalFormat br;
  struct Caso {
    const char* texto;
    std::optional<DateParts> data;
  };
  // 24 is read as 2024 and 99 as 1999, but 0099 has four digits, so it stands for the year 99 and
  // is refused. Three digits, as in 012, are refused too. The last year taken is 2199.
  const Caso casos[] = {
      {"01/01/24", DateParts{2024, 1, 1}},
      {"01/01/99", DateParts{1999, 1, 1}},
      {"1/2/5", DateParts{2005, 2, 1}},
      {"2024-01-15", DateParts{2024, 1, 15}},
      {"2199-12-31", DateParts{2199, 12, 31}},
      {"1899-12-30", DateParts{1899, 12, 30}},  // the zero date, "no date"
      {"01/01/0001", std::nullopt},
      {"01/01/0099", std::nullopt},
      {"10/11/012", std::nullopt},
      {"0012-11-10", std::nullopt},
      {"0001-01-01", std::nullopt},
      {"2200-01-01", std::nullopt},
      {"2024-13-01", std::nullopt},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    const auto lida = br.ParseDate(c.texto);
    // This must be an ASSERT: the lines below read the value, which is there only when both sides
    // have one.
    ASSERT_EQ(lida.has_value(), c.data.has_value());
    if (c.data) {
      EXPECT_EQ(lida->Serial(), DateTime::FromDate(c.data->year, c.data->month, c.data->day).Serial());
    }
  }
  EXPECT_NEAR(br.ParseDateTime("2024-01-15 08:05:09")->Serial(),
              DateTime::FromParts({2024, 1, 15}, {8, 5, 9, 0}).Serial(), 1e-9);
  EXPECT_NEAR(br.ParseDateTime("2024-01-15T08:05:09")->Serial(),
              DateTime::FromParts({2024, 1, 15}, {8, 5, 9, 0}).Serial(), 1e-9);
  EXPECT_FALSE(br.ParseDateTime("0012-11-10 08:00:00"));
  // The T between date and time is taken after a year-first date only; a regional date needs a
  // blank there.
  EXPECT_FALSE(br.ParseDateTime("15/01/2024T08:05:09"));
}

// The operator may restart the service with another format while requests
// run: each request keeps the one it began with, the next takes the new one,
// and a reference handed out before the change stays whole.
TEST(RegionalTest, ARequestKeepsTheFormatItBeganWithWhileTheServiceChangesIt) {
  // Taken before any change, this reference must still read the old format after SetRegional has
  // published another.
  const RegionalFormat& antes = Regional();
  RegionalFormat ponto;
  ponto.decimalSeparator = '.';
  ponto.thousandSeparator = ',';
  {
    const RegionalDaRequisicao requisicao;
    // The change is made on another thread, as the service would do it, and joined first, so the
    // checks below surely run after it.
    std::thread([&] { SetRegional(ponto); }).join();
    EXPECT_EQ(Format("%f", 1.5), "1,50");
    {
      // A nested scope keeps the format of the outer one instead of picking up the new one, and
      // its end must not release the outer scope's hold.
      const RegionalDaRequisicao chamadaInterna;
      EXPECT_EQ(Regional().FormatFloat(1.5), "1,5");
    }
    EXPECT_EQ(Regional().FormatFloat(1.5), "1,5");
    EXPECT_EQ(antes.FormatFloat(1.5), "1,5");
  }
  EXPECT_EQ(Format("%f", 1.5), "1.50");
  {
    const RegionalDaRequisicao seguinte;
    EXPECT_FALSE(Regional().ParseFloat("1234,5"));
    EXPECT_EQ(Regional().ParseFloat("1234.5"), 1234.5);
  }
  // The format outlives the test, so without this line later tests in the same process would write
  // the decimal point.
  SetRegional(RegionalFormat{});
  EXPECT_EQ(Format("%f", 1.5), "1,50");
}

}  // namespace
}  // namespace kvt::core
