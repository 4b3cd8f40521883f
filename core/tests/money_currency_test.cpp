/*
 * Pins down the arithmetic of a fixed-point amount held as a signed 64-bit count of
 * ten-thousandths, so 1.5 is 15000 units. Most tests walk a table of cases, and many compare the
 * raw units so that an error of one unit shows. Two ways in from a double are kept apart: the
 * constructor rounds the decimal as it reads, half away from zero, while the half-even functions
 * round the scaled binary product. Later tests cover the limits of the range, operators, rounding
 * to fewer decimals and regional text. The tests share no mutable state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "core/money/currency.h"
#include "core/types/value.h"

namespace kvt::core {
namespace {

// As an amount this is 922.337.203.685.477,5807, the largest that can be held.
constexpr std::int64_t kMaxUnits = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinUnits = std::numeric_limits<std::int64_t>::min();

// The constructor must not simply multiply by 10000 and round. The double nearest 1.00005 lies a
// hair under the half, yet 10000.5 units must become 10001, as the written digits say. Conversely,
// the tail of 0.1 + 0.2 must not disturb the 3000.
TEST(CurrencyTest, FromDoubleRoundsHalfAwayFromZeroAsTheDecimalReads) {
  struct Case {
    double value;
    std::int64_t units;
  };
  const Case cases[] = {
      {0.0, 0},
      {1.5, 15000},
      {0.00005, 1},            // exactly half a unit
      {-0.00005, -1},
      {0.000049, 0},
      {1.00005, 10001},        // below the half in binary, a half as written
      {-1.00005, -10001},
      {2.34565, 23457},
      {1234.56785, 12345679},
      {0.1 + 0.2, 3000},       // 0.30000000000000004
      {0.00001, 0},
      {0.99995, 10000},
      {123456789.12345, 1234567891235},
      {922337203685477.0, 9223372036854770000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Currency(c.value).Units(), c.units) << c.value;
  }
}

// Here the double is multiplied by 10000 and whatever that binary product is gets rounded, ties to
// even. The two conversions therefore disagree on the same input: 0.00005 gives 0 units here and 1
// through the constructor.
TEST(CurrencyTest, FromDoubleHalfEvenIsTheBinaryProductRoundedToEven) {
  struct Case {
    double value;
    std::int64_t units;
  };
  const Case cases[] = {
      {0.00005, 0},      // the product is 0.5 exactly: to the even neighbour 0
      {0.00025, 2},      // 2.5: to 2
      {0.00035, 4},      // 3.5: to 4
      {-0.00025, -2},
      {0.00015, 1},      // the product is 1.4999999999999998, below the half
      {1.00005, 10001},  // the product is 10000.500000000002, above the half
      {10.12346, 101235},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Currency::FromDoubleHalfEven(c.value).Units(), c.units) << c.value;
  }
}

// Scales by a power of ten, rounds half to even and scales back, with a double as the result. For
// 0.375 at two decimals: 37.5, then 38, then 0.38.
TEST(CurrencyTest, ArredondarMeioParRoundsTheScaledDoubleToEven) {
  struct Case {
    double value;
    int decimals;
    double expected;
  };
  // clang-format off
  const Case cases[] = {
      {0.125, 2, 0.12},      // 12.5 exactly: to the even 12
      {0.375, 2, 0.38},      // 37.5: to 38
      {-0.125, 2, -0.12},
      {2.5, 0, 2.0},
      {3.5, 0, 4.0},
      {1.005, 2, 1.0},       // the product is 100.49999999999999, below the half
      {1.015, 2, 1.01},      // 101.49999999999999
      {1.2345, 4, 1.2345},   // nothing to round at four decimals
      {1.2345, 2, 1.23},
      {0.00005, 4, 0.0},     // 0.5 exactly: to 0
      {0.00015, 4, 0.0001},  // 1.4999999999999998
      {7.0, 2, 7.0},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The comparison is exact, so the result must be the very double nearest the expected decimal,
    // not just one close to it.
    EXPECT_EQ(ArredondarMeioPar(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
  }
  // Rounded, then converted the model's way.
  EXPECT_EQ(Currency::FromDoubleHalfEven(ArredondarMeioPar(0.125, 2)), Currency(0.12));
  // A bad count of decimals is an invalid argument, while a NaN value is reported as
  // CurrencyOverflow, the same type the constructor throws for it.
  EXPECT_THROW(ArredondarMeioPar(1.0, -1), std::invalid_argument);
  EXPECT_THROW(ArredondarMeioPar(1.0, 11), std::invalid_argument);
  EXPECT_THROW(ArredondarMeioPar(std::numeric_limits<double>::quiet_NaN(), 2), CurrencyOverflow);
}

TEST(CurrencyTest, OutOfRangeValuesThrow) {
  // 1e15 would need 1e19 units, and the 64-bit count ends near 9.22e18.
  EXPECT_THROW(Currency(1e15), CurrencyOverflow);
  EXPECT_THROW(Currency(-1e300), CurrencyOverflow);
  EXPECT_THROW(Currency{std::numeric_limits<double>::quiet_NaN()}, CurrencyOverflow);
  EXPECT_THROW(Currency{std::numeric_limits<double>::infinity()}, CurrencyOverflow);
  EXPECT_THROW(Currency::FromDoubleHalfEven(1e15), CurrencyOverflow);
  // One more than the largest whole amount: 922337203685478 x 10000 already exceeds kMaxUnits.
  EXPECT_THROW(Currency::FromInteger(922337203685478), CurrencyOverflow);

  const Currency max = Currency::FromUnits(kMaxUnits);
  const Currency min = Currency::FromUnits(kMinUnits);
  const Currency unit = Currency::FromUnits(1);
  EXPECT_THROW(max + unit, CurrencyOverflow);
  EXPECT_THROW(min - unit, CurrencyOverflow);
  // The negative side reaches one unit further than the positive one, so the smallest amount has
  // no opposite.
  EXPECT_THROW(-min, CurrencyOverflow);
  EXPECT_THROW(max * std::int64_t{2}, CurrencyOverflow);
  EXPECT_THROW(max * Currency::FromInteger(2), CurrencyOverflow);
  // Division can overflow too: dividing by one half doubles the amount.
  EXPECT_THROW(max / Currency(0.5), CurrencyOverflow);
  EXPECT_THROW(max.Round(0), CurrencyOverflow);  // rounds up past the largest value
  // The limit itself is a valid result. The order matters, since adding the unit first would
  // throw.
  EXPECT_EQ((max - unit + unit).Units(), kMaxUnits);
}

// A double factor must not be silently cut to a whole number.
template <typename A, typename B>
concept Multipliable = requires(A a, B b) { a * b; };
// A concept only asks whether the expression compiles, so a missing operator yields false instead
// of breaking the build.
template <typename A, typename B>
concept Divisible = requires(A a, B b) { a / b; };
// If Currency converted implicitly from double, a double operand would slip in through the
// Currency by Currency operators and these assertions would stop the build.
static_assert(!Multipliable<Currency, double> && !Multipliable<double, Currency> && !Divisible<Currency, double>);
static_assert(Multipliable<Currency, int> && Multipliable<int, Currency> && Multipliable<Currency, Currency>);
static_assert(Divisible<Currency, int> && Divisible<Currency, Currency>);

TEST(CurrencyTest, ArithmeticRoundsProductsAndQuotientsToFourDecimals) {
  const Currency a(10.0);
  // 100000 units / 3 is 33333.33, cut to 33333; with 2.0 it is 6666.67, which goes up to 6667.
  const Currency third = a / Currency::FromInteger(3);
  EXPECT_EQ(third.Units(), 33333);
  EXPECT_EQ((Currency(2.0) / Currency::FromInteger(3)).Units(), 6667);
  EXPECT_EQ((Currency(-2.0) / Currency::FromInteger(3)).Units(), -6667);
  EXPECT_EQ((Currency(1.0) / std::int64_t{8}).Units(), 1250);
  // 5 units / 2 is 2.5, a tie, so it goes to 3, and the negative case mirrors it to -3.
  EXPECT_EQ((Currency::FromUnits(5) / std::int64_t{2}).Units(), 3);
  EXPECT_EQ((Currency::FromUnits(-5) / std::int64_t{2}).Units(), -3);

  // 1.2345 x 1.0005 = 1.23511725 -> 1.2351; a half of a unit goes away from zero.
  EXPECT_EQ((Currency(1.2345) * Currency(1.0005)).Units(), 12351);
  // 1 unit x 5000 units / 10000 is 0.5 of a unit, the smallest tie a product can meet.
  EXPECT_EQ((Currency(0.0001) * Currency(0.5)).Units(), 1);
  EXPECT_EQ((Currency(-0.0001) * Currency(0.5)).Units(), -1);
  EXPECT_EQ((Currency(19.99) * std::int64_t{3}).Units(), 599700);
  EXPECT_EQ((std::int64_t{3} * Currency(19.99)), Currency(59.97));

  // A default-constructed Currency is zero, which makes it a valid start for a sum and, below, a
  // zero divisor.
  Currency total;
  for (int i = 0; i < 10; ++i) total += Currency(0.1);
  EXPECT_EQ(total, Currency::FromInteger(1));  // exact, unlike ten doubles
  EXPECT_EQ((Currency(5.0) - Currency(7.25)).Units(), -22500);
  EXPECT_EQ(Currency(-3.5).Abs(), Currency(3.5));

  // Division by zero is a domain_error, distinct from the overflow error, for both kinds of
  // divisor.
  EXPECT_THROW(a / Currency(), std::domain_error);
  EXPECT_THROW(a / std::int64_t{0}, std::domain_error);
}

// Both roundings start from the stored units, not from the original double. 2.345 is 23450 units,
// or 234.5 cents: 235 away from zero, 234 to even. 9.99995 already became 10.0000 on construction,
// so rounding to three decimals changes nothing.
TEST(CurrencyTest, RoundingToFewerDecimals) {
  struct Case {
    double value;
    int decimals;
    double awayFromZero;
    double halfEven;
  };
  const Case cases[] = {
      {2.345, 2, 2.35, 2.34},
      {2.355, 2, 2.36, 2.36},
      {-2.345, 2, -2.35, -2.34},
      {2.3449, 2, 2.34, 2.34},
      {0.5, 0, 1.0, 0.0},
      {1.5, 0, 2.0, 2.0},
      {-0.5, 0, -1.0, -0.0},
      {1.23456, 4, 1.2346, 1.2346},
      {9.99995, 3, 10.0, 10.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Currency(c.value).Round(c.decimals), Currency(c.awayFromZero)) << c.value << " " << c.decimals;
    EXPECT_EQ(Currency(c.value).RoundHalfEven(c.decimals), Currency(c.halfEven)) << c.value << " " << c.decimals;
  }
  // A Currency holds four decimals, so asking to round to five is an error, unlike asking for text
  // with six, which is padded with zeros.
  EXPECT_THROW(Currency(1.0).Round(5), std::invalid_argument);
  EXPECT_THROW(Currency(1.0).Round(-1), std::invalid_argument);
}

// The default format uses a comma for decimals and a point for thousands. Rounding comes before
// sign and grouping: -0.004 shows as 0,00 with no minus, and 999.5 becomes 1,000 with its
// separator.
TEST(CurrencyTest, TextUsesTheRegionalFormat) {
  const RegionalFormat brazil;
  RegionalFormat points;
  points.decimalSeparator = '.';
  points.thousandSeparator = ',';

  EXPECT_EQ(Currency(1234567.891).ToText(2, true, brazil), "1.234.567,89");
  EXPECT_EQ(Currency(1234567.891).ToText(2, false, brazil), "1234567,89");
  EXPECT_EQ(Currency(-0.005).ToText(2, false, brazil), "-0,01");
  EXPECT_EQ(Currency(-0.004).ToText(2, false, brazil), "0,00");
  EXPECT_EQ(Currency(0.125).ToText(0, false, brazil), "0");
  EXPECT_EQ(Currency(2.5).ToText(0, false, brazil), "3");
  EXPECT_EQ(Currency(1.5).ToText(6, false, brazil), "1,500000");
  EXPECT_EQ(Currency(999.5).ToText(0, true, points), "1,000");
  // The magnitude of this amount does not fit in a signed 64-bit integer, so formatting cannot
  // rely on plainly negating the units.
  EXPECT_EQ(Currency::FromUnits(kMinUnits).ToText(4, true, brazil), "-922.337.203.685.477,5808");
  EXPECT_DOUBLE_EQ(Currency(1234.5678).ToDouble(), 1234.5678);
}

TEST(CurrencyTest, ParseReadsRegionalDecimalText) {
  const RegionalFormat brazil;
  struct Case {
    const char* text;
    std::int64_t units;
  };
  // Outer spaces, a sign and a missing whole part are accepted, and digits past the fourth decimal
  // round half away from zero. The last case cannot go through a double, whose neighbours at that
  // size are 0.125 apart.
  const Case good[] = {
      {"0", 0},
      {"1,5", 15000},
      {" -12,34 ", -123400},
      {"+7", 70000},
      {",5", 5000},
      {"1.234.567,8912", 12345678912},
      {"1234567,8912", 12345678912},
      {"0,00005", 1},
      {"-0,00005", -1},
      {"0,000049", 0},
      {"922337203685477,5807", kMaxUnits},
  };
  for (const auto& c : good) {
    EXPECT_EQ(Currency::Parse(c.text, brazil).Units(), c.units) << c.text;
  }
  // Thousand separators are optional, but once used each group after the first must have three
  // digits, and none may follow the decimal comma.
  const char* bad[] = {"", " ", "-", ",", "1,2,3", "1.23,4", "12.3456,7", "1..234", ".123", "1.234.", "abc", "1e3", "1,5x", "R$ 1,00"};
  for (const char* text : bad) {
    EXPECT_THROW(Currency::Parse(text, brazil), ConversionError) << text;
  }
  // Well-formed text that is too large raises the overflow error, not the conversion error.
  EXPECT_THROW(Currency::Parse("922337203685478", brazil), CurrencyOverflow);

  // Four decimals show every unit, so text and parsing give back the same amount.
  const Currency value(-98765.4321);
  EXPECT_EQ(Currency::Parse(value.ToText(4, true, brazil), brazil), value);
}

}  // namespace
}  // namespace kvt::core
