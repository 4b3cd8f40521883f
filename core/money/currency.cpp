/*
 * Amounts enter as doubles, whole numbers or regional text, become a count of ten-thousandths in
 * 64 bits, and leave as rounded amounts or text. Arithmetic is carried out in 128-bit Wide; where
 * a quotient is needed, one of the two Divide helpers rounds it once, and Narrow then brings the
 * result back to 64 bits or throws. The Divide helpers do not test for a zero divisor, so the
 * operations that take one from the caller check it first. Likewise the rounding methods call
 * CheckDecimals before they index the table of powers.
 */
#include "core/money/currency.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <system_error>

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/types/value.h"

namespace kvt::core {
namespace {

// Products of two amounts need twice the bits of an amount.
__extension__ typedef __int128 Wide;

// Indexed by kDecimals - decimals, giving the units in one step of the wanted precision: two
// decimals give 100, four give 1.
constexpr std::int64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000};

// The limits widen to Wide for the comparison, so nothing is lost before the cast. The lowest
// 64-bit value passes, but its negation does not.
std::int64_t Narrow(Wide value) {
  if (value > std::numeric_limits<std::int64_t>::max() || value < std::numeric_limits<std::int64_t>::min()) {
    throw CurrencyOverflow("Valor monetário fora do intervalo permitido.");
  }
  return static_cast<std::int64_t>(value);
}

// Quotient rounded to the nearest whole number, halves away from zero.
Wide DivideHalfAwayFromZero(Wide numerator, Wide divisor) {
  // Division truncates toward zero and the remainder takes the numerator's sign. Doubling the
  // remainder, rather than halving the divisor, keeps odd divisors exact: -23450 / 100 gives -234
  // with remainder -50, and 100 >= 100 moves it to -235. The direction comes from the operands
  // because a quotient of 0 has no sign: -1 / 2 must give -1.
  Wide quotient = numerator / divisor;
  const Wide remainder = numerator % divisor;
  const Wide twiceRemainder = (remainder < 0 ? -remainder : remainder) * 2;
  const Wide absDivisor = divisor < 0 ? -divisor : divisor;
  if (twiceRemainder >= absDivisor) quotient += ((numerator < 0) != (divisor < 0)) ? -1 : 1;
  return quotient;
}

// Quotient rounded to the nearest whole number, halves to the even one.
Wide DivideHalfToEven(Wide numerator, Wide divisor) {
  Wide quotient = numerator / divisor;
  const Wide remainder = numerator % divisor;
  const Wide twiceRemainder = (remainder < 0 ? -remainder : remainder) * 2;
  const Wide absDivisor = divisor < 0 ? -divisor : divisor;
  // Only an exact tie looks at parity: 23450 / 100 stays at 234, while 23550 / 100 goes from 235
  // to 236.
  if (twiceRemainder > absDivisor || (twiceRemainder == absDivisor && quotient % 2 != 0)) {
    quotient += ((numerator < 0) != (divisor < 0)) ? -1 : 1;
  }
  return quotient;
}

void CheckDecimals(int decimals) {
  if (decimals < 0 || decimals > Currency::kDecimals) {
    throw std::invalid_argument("Número de casas decimais inválido para valor monetário.");
  }
}

void CheckFinite(double value) {
  if (!std::isfinite(value)) throw CurrencyOverflow("Valor monetário fora do intervalo permitido.");
}

// The whole number nearest to a double, halves to the even one, taken from
// the double as it is: 12.5 gives 12, 100.49999999999999 (1.005 × 100)
// gives 100.
double WholeHalfToEven(double value) {
  // Taking the floor keeps the rest between 0 and 1 for negative values too: -2.5 gives -3 and
  // 0.5, and the odd -3 moves up to -2.
  double whole = std::floor(value);
  const double rest = value - whole;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return whole;
}

// Units of the shortest decimal text that reads back as `value`, rounded
// half away from zero at the fourth decimal.
std::int64_t UnitsFromShortestDecimal(double value) {
  char buf[64];
  // Without a precision to_chars writes the shortest text that reads back, and the scientific form
  // puts one digit before the point, so the first digit weighs 10^exponent.
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view text(buf, static_cast<std::size_t>(result.ptr - buf));
  const std::size_t e = text.find('e');
  const bool negative = text.front() == '-';
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  int exponent = 0;
  const std::string_view expText = text.substr(e + 1);
  // from_chars accepts no leading plus, which to_chars does write in the exponent.
  std::from_chars(expText.data() + (expText.front() == '+' ? 1 : 0), expText.data() + expText.size(), exponent);

  // Digit i weighs 10^(exponent - i); in units 10^(exponent + 4 - i). The
  // digits down to the fourth decimal are kept, the next one rounds.
  const int n = static_cast<int>(digits.size());
  // For 1.00005 the digits are 100005 and the exponent 0, so five digits are kept as 10000 and the
  // sixth, a 5, rounds them to 10001.
  const int keep = exponent + Currency::kDecimals + 1;
  Wide units = 0;
  for (int i = 0; i < keep; ++i) {
    units = units * 10 + (i < n ? digits[static_cast<std::size_t>(i)] - '0' : 0);
    // Checked at each digit, so a large exponent throws long before Wide itself could overflow.
    // Positions past the last digit count as zeros.
    if (units > std::numeric_limits<std::int64_t>::max()) throw CurrencyOverflow("Valor monetário fora do intervalo permitido.");
  }
  // With keep at 0 the first digit alone decides: 0.00005 becomes one unit. A negative keep means
  // the value lies too far below half a unit, and it stays 0.
  if (keep >= 0 && keep < n && digits[static_cast<std::size_t>(keep)] >= '5') ++units;
  return Narrow(negative ? -units : units);
}

}  // namespace

Currency::Currency(double value) {
  CheckFinite(value);
  const double scaled = value * kScale;
  const double magnitude = std::fabs(scaled);
  if (magnitude < 9007199254740992.0) {  // 2^53: the scaled value still has fraction bits
    // Away from a half the double and its shortest decimal round alike; the
    // window is far wider than the error of either.
    const double fraction = magnitude - std::floor(magnitude);
    // The window grows with the magnitude. Past about 5e11 units (50 million) it covers the whole
    // fraction, so from there on the decimal text decides.
    const double window = 1e-12 * std::max(1.0, magnitude);
    if (std::fabs(fraction - 0.5) > window) {
      units_ = static_cast<std::int64_t>(std::round(scaled));
      return;
    }
  }
  units_ = UnitsFromShortestDecimal(value);
}

Currency Currency::FromInteger(std::int64_t whole) {
  // Scaling in Wide lets Narrow see the true product and throw, where a 64-bit product would
  // overflow.
  return FromUnits(Narrow(static_cast<Wide>(whole) * kScale));
}

Currency Currency::FromDoubleHalfEven(double value) {
  CheckFinite(value);
  const double scaled = value * kScale;
  // The bound is 2^63. It also stops a finite value whose scaling became infinite, which could not
  // be converted to Wide.
  if (!(std::fabs(scaled) < 9223372036854775808.0)) throw CurrencyOverflow("Valor monetário fora do intervalo permitido.");
  return FromUnits(Narrow(static_cast<Wide>(WholeHalfToEven(scaled))));
}

double ArredondarMeioPar(double valor, int decimais) {
  static constexpr double kEscalas[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
  // The limit follows the table's length, and the check must precede the lookup.
  if (decimais < 0 || decimais >= static_cast<int>(std::size(kEscalas))) {
    throw std::invalid_argument("Número de casas decimais inválido para arredondamento.");
  }
  CheckFinite(valor);
  const double escala = kEscalas[decimais];
  // Dividing (not multiplying by 10^-N, which has no exact double) gives
  // the double nearest to the rounded decimal itself.
  return WholeHalfToEven(valor * escala) / escala;
}

Currency Currency::Parse(std::string_view original, const RegionalFormat& regional) {
  // Errors quote the text as it came, before trimming and before the sign is removed.
  const auto fail = [&]() { return ConversionError(Format("'%s' não é um valor monetário válido", original)); };
  std::string_view text = TrimView(original);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t point = text.find(regional.decimalSeparator);
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // One side of the separator may be missing, so ",5" and "5," are read, but a lone sign or
  // separator is refused.
  if (whole.empty() && fraction.empty()) throw fail();

  // Thousands separators are accepted only where they group three digits.
  Wide units = 0;
  int groupDigits = 0;
  bool grouped = false;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const char c = whole[i];
    // The first group holds one to three digits and each later one exactly three: "1.234.567"
    // passes, "1234.567" fails on the next line, and "12.34" fails after the loop. A separator in
    // any other place falls through to the digit test and is refused there.
    if (c == regional.thousandSeparator && i > 0 && (!grouped || groupDigits == 3)) {
      if (!grouped && groupDigits > 3) throw fail();
      grouped = true;
      groupDigits = 0;
      continue;
    }
    if (c < '0' || c > '9') throw fail();
    units = units * 10 + (c - '0');
    ++groupDigits;
    // Bounding the value at each digit keeps Wide from overflowing however long the text is, and
    // leaves room for the four decimals still to come.
    if (units > std::numeric_limits<std::int64_t>::max()) throw CurrencyOverflow("Valor monetário fora do intervalo permitido.");
  }
  if (grouped && groupDigits != 3) throw fail();

  for (std::size_t i = 0; i < fraction.size(); ++i) {
    const char c = fraction[i];
    if (c < '0' || c > '9') throw fail();
    // Later decimals must still be digits, though only the fifth has any effect: "1,23456" gives
    // 12345, then 12346.
    if (i < static_cast<std::size_t>(kDecimals)) units = units * 10 + (c - '0');
  }
  // Missing decimals are filled with zeros: "1,5" goes from 15 to 15000 units.
  for (std::size_t i = fraction.size(); i < static_cast<std::size_t>(kDecimals); ++i) units *= 10;
  if (fraction.size() > static_cast<std::size_t>(kDecimals) && fraction[kDecimals] >= '5') ++units;
  return FromUnits(Narrow(negative ? -units : units));
}

std::string Currency::ToText(int decimals, bool thousands, const RegionalFormat& regional) const {
  if (decimals < 0) decimals = 0;
  // More than four decimals are allowed here, unlike in Round; the extra places are filled with
  // zeros below.
  const Currency rounded = Round(decimals < kDecimals ? decimals : kDecimals);
  const Wide units = rounded.units_;
  const Wide magnitude = units < 0 ? -units : units;
  const std::string whole = std::to_string(static_cast<unsigned long long>(magnitude / kScale));
  std::string fraction = std::to_string(static_cast<unsigned long long>(magnitude % kScale));
  // The number lost its leading zeros as text, so 5 units must become "0005" before the cut. The
  // cut drops only zeros, since the amount is already rounded: 1.2345 at two decimals is 12300
  // units, and "2300" becomes "23".
  fraction.insert(0, static_cast<std::size_t>(kDecimals) - fraction.size(), '0');
  fraction.resize(static_cast<std::size_t>(decimals), '0');

  std::string out;
  // The sign is that of the rounded amount, so -0.001 at two decimals is written without a minus.
  if (units < 0) out.push_back('-');
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (thousands && i > 0 && (whole.size() - i) % 3 == 0) out.push_back(regional.thousandSeparator);
    out.push_back(whole[i]);
  }
  if (decimals > 0) {
    out.push_back(regional.decimalSeparator);
    out += fraction;
  }
  return out;
}

Currency Currency::Round(int decimals) const {
  CheckDecimals(decimals);
  const std::int64_t step = kPowersOfTen[kDecimals - decimals];
  // Rounding up near the limit can leave the 64-bit range, so the multiplication back stays in
  // Wide until Narrow.
  return FromUnits(Narrow(DivideHalfAwayFromZero(units_, step) * step));
}

Currency Currency::RoundHalfEven(int decimals) const {
  CheckDecimals(decimals);
  const std::int64_t step = kPowersOfTen[kDecimals - decimals];
  return FromUnits(Narrow(DivideHalfToEven(units_, step) * step));
}

Currency Currency::Proporcao(Currency valor, Currency fator, Currency divisor, int decimals) {
  CheckDecimals(decimals);
  if (divisor.units_ == 0) throw std::domain_error("Divisão de valor monetário por zero.");
  const std::int64_t step = kPowersOfTen[kDecimals - decimals];
  // The scales of fator and divisor cancel, and including the step in the divisor makes one
  // division yield whole steps. For 100 × 1 / 3 at two decimals, 10^10 / 3,000,000 rounds to 3333
  // steps, or 33.33.
  const Wide passos =
      DivideHalfAwayFromZero(static_cast<Wide>(valor.units_) * fator.units_, static_cast<Wide>(divisor.units_) * step);
  return FromUnits(Narrow(passos * step));
}

// Widened first, because the lowest 64-bit value has no positive counterpart; Narrow throws for
// it, and so does Abs.
Currency Currency::operator-() const { return FromUnits(Narrow(-static_cast<Wide>(units_))); }

Currency Currency::operator+(Currency other) const {
  return FromUnits(Narrow(static_cast<Wide>(units_) + other.units_));
}

Currency Currency::operator-(Currency other) const {
  return FromUnits(Narrow(static_cast<Wide>(units_) - other.units_));
}

Currency Currency::operator*(std::int64_t factor) const {
  return FromUnits(Narrow(static_cast<Wide>(units_) * factor));
}

Currency Currency::operator*(Currency other) const {
  // The product carries the scale twice, so one is divided out: 1.5 × 2.25 is 15000 × 22500 /
  // 10000 = 33750 units, or 3.375.
  return FromUnits(Narrow(DivideHalfAwayFromZero(static_cast<Wide>(units_) * other.units_, kScale)));
}

Currency Currency::operator/(Currency divisor) const {
  if (divisor.units_ == 0) throw std::domain_error("Divisão de valor monetário por zero.");
  // The scale would cancel out, so the dividend is scaled first: 1 / 3 is 10^8 / 30000, rounded to
  // 3333 units.
  return FromUnits(Narrow(DivideHalfAwayFromZero(static_cast<Wide>(units_) * kScale, divisor.units_)));
}

Currency Currency::operator/(std::int64_t divisor) const {
  if (divisor == 0) throw std::domain_error("Divisão de valor monetário por zero.");
  return FromUnits(Narrow(DivideHalfAwayFromZero(units_, divisor)));
}

}  // namespace kvt::core
