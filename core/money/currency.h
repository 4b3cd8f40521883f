#pragma once
// Fixed-point money: a whole number of ten-thousandths in 64 bits, so that
// sums of amounts are exact and the fiscal rules can say precisely where
// and how a value is rounded. Every operation that would leave the range
// throws instead of wrapping around.

#include <compare>
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/types/regional.h"

namespace kvt::core {

// An amount that does not fit in a Currency.
class CurrencyOverflow : public std::overflow_error {
 public:
  using std::overflow_error::overflow_error;
};

class Currency {
 public:
  static constexpr std::int64_t kScale = 10000;  // units per 1.0
  static constexpr int kDecimals = 4;

  constexpr Currency() = default;
  // Rounds half away from zero at the fourth decimal, reading the double as
  // the shortest decimal that gives it back (1.00005 -> 1.0001), so that a
  // value typed as a decimal is rounded the way people read it.
  explicit Currency(double value);

  static constexpr Currency FromUnits(std::int64_t units) { return Currency(units, RawTag{}); }
  static Currency FromInteger(std::int64_t whole);
  static Currency FromDouble(double value) { return Currency(value); }
  // The value times 10000 in double precision, rounded to the nearest unit
  // with halves to even: the conversion the fiscal document model applies
  // to the floating-point columns it reads.
  static Currency FromDoubleHalfEven(double value);
  // A decimal text in the regional format ("1.234,5678", "-0,5"); more than
  // four decimals are rounded half away from zero. Throws ConversionError.
  static Currency Parse(std::string_view text, const RegionalFormat& regional = Regional());

  constexpr std::int64_t Units() const { return units_; }
  double ToDouble() const { return static_cast<double>(units_) / kScale; }
  // Fixed text with the given decimals (rounded half away from zero), the
  // regional separators and optionally thousands: 1234.5 -> "1.234,50".
  std::string ToText(int decimals = 2, bool thousands = false,
                     const RegionalFormat& regional = Regional()) const;

  // Rounded to 0-4 decimals, halves away from zero (2.345 -> 2.35, -2.345 -> -2.35).
  Currency Round(int decimals) const;
  // Rounded to 0-4 decimals, halves to the even neighbour (2.345 -> 2.34, 2.355 -> 2.36).
  Currency RoundHalfEven(int decimals) const;

  // valor × fator / divisor computed exactly and rounded once, halves away
  // from zero, to 0-4 decimals: a share of a total by weights, without the
  // double rounding of a product and a quotient taken apart. A zero divisor
  // throws std::domain_error.
  static Currency Proporcao(Currency valor, Currency fator, Currency divisor, int decimals);

  Currency operator-() const;
  Currency Abs() const { return units_ < 0 ? -*this : *this; }

  Currency operator+(Currency other) const;
  Currency operator-(Currency other) const;
  Currency operator*(std::int64_t factor) const;
  // Exact product rounded half away from zero to four decimals.
  Currency operator*(Currency other) const;
  // Quotients rounded half away from zero to four decimals; a zero divisor
  // throws std::domain_error.
  Currency operator/(Currency divisor) const;
  Currency operator/(std::int64_t divisor) const;
  // A double factor would be cut to a whole number without a word: convert
  // it to a Currency first, choosing its rounding.
  template <std::floating_point F>
  Currency operator*(F) const = delete;
  template <std::floating_point F>
  Currency operator/(F) const = delete;

  Currency& operator+=(Currency other) { return *this = *this + other; }
  Currency& operator-=(Currency other) { return *this = *this - other; }
  Currency& operator*=(std::int64_t factor) { return *this = *this * factor; }
  Currency& operator*=(Currency other) { return *this = *this * other; }
  Currency& operator/=(Currency divisor) { return *this = *this / divisor; }
  Currency& operator/=(std::int64_t divisor) { return *this = *this / divisor; }

  constexpr auto operator<=>(const Currency&) const = default;

 private:
  struct RawTag {};
  constexpr Currency(std::int64_t units, RawTag) : units_(units) {}

  std::int64_t units_ = 0;
};

inline Currency operator*(std::int64_t factor, Currency value) { return value * factor; }
template <std::floating_point F>
Currency operator*(F, Currency) = delete;

// The value times 10^decimais (0-10) in double precision, rounded to the
// nearest whole number with halves to even, and brought back to that many
// decimals: how the fiscal documents round the DOUBLE PRECISION columns
// they read before converting them (FromDoubleHalfEven). The product is
// taken as the double it is: 0.125 gives 0.12 and 0.375 gives 0.38 at two
// decimals (exact halves), but 1.005 gives 1.0 (its product is just below
// the half). A value that is not finite throws CurrencyOverflow.
double ArredondarMeioPar(double valor, int decimais);

}  // namespace kvt::core
