#pragma once
// An exact decimal number for the writer's fixed-point fields. A double is
// taken as the shortest decimal text that reads back as the same double
// (0.1 is 0.1, 1.005 is 1.005), so rounding to 2, 3, 4, 6 or 10 places
// happens once, on the decimal digits a person typed, halves away from
// zero. Money values arrive exactly as their ten-thousandths.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/money/currency.h"

namespace kvt::nfe {

class NumeroDecimal {
 public:
  NumeroDecimal() = default;

  static NumeroDecimal DeInteiro(std::int64_t valor);
  static NumeroDecimal DeCurrency(core::Currency valor);
  // Nothing for infinities and NaN.
  static std::optional<NumeroDecimal> DeDouble(double valor);
  // An optional sign, digits, and optionally "." or "," and more digits;
  // blanks around are ignored. Nothing for any other text.
  static std::optional<NumeroDecimal> DeTexto(std::string_view texto);

  bool EhZero() const;
  bool EhInteiro() const;

  // Rounded to `casas` places (halves away from zero) and written with
  // exactly that many, `separador` between the whole and the fraction; no
  // thousands separator; a value that rounds to zero has no minus sign.
  std::string Formatar(int casas, char separador) const;

  // The shortest text of the value, "." as the separator ("1234.5").
  std::string TextoSimples() const;

 private:
  bool negativo_ = false;
  std::string digitos_ = "0";  // without leading zeros, "0" for zero
  int casas_ = 0;              // how many of the digits are decimals
};

}  // namespace kvt::nfe
