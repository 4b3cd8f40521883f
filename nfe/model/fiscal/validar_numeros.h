#pragma once
// Checks of the identifier numbers an NF-e item may carry: import document
// (nDI), export registry (nRE), drawback act (nDraw), RECOPI and NVE. The
// numbers whose first digits are a year are judged against the year of
// `hoje`, which the caller takes from its own clock. None raises.

#include <string_view>

#include "core/types/date_time.h"

namespace kvt::nfe {

// The modulus-11 digit of a run of digits, weights from `pesoInicial` to
// `pesoFinal` applied from the rightmost digit and starting again after
// the last; a character that is no digit counts 0. Remainders 0 and 1 give 0.
int DigitoModulo11Pesos(std::string_view digitos, int pesoInicial, int pesoFinal);

// Exactly 12 digits, the first two within a year of today's two-digit year.
bool ValidarNumeroDI(std::string_view numero, core::DateTime hoje);

// The form with a check digit: 11 or 12 digits (other characters ignored),
// the first "2" or "4", the second and third within a year of today's
// two-digit year, the last the modulus-11 digit (weights 2 to 9) of the
// others.
bool ValidarNumeroDIComDigito(std::string_view numero, core::DateTime hoje);

// Exactly 12 digits, the first two within a year of today's two-digit
// year, the last three from 001 to 999.
bool ValidarNumeroRegistroExportacao(std::string_view numero, core::DateTime hoje);

// 9 digits, or 11 of which the last 9 count (other characters ignored):
// the first two within two years of today's two-digit year, the ninth the
// modulus-11 digit (weights 2 to 9) of the first eight.
bool ValidarNumeroDrawback(std::string_view numero, core::DateTime hoje);

// 20 digits (other characters ignored): the 19th is the modulus-11 digit of
// the first 18 with weights 1 to 18, the 20th that of the first 19 with
// weights 1 to 19.
bool ValidarNumeroRECOPI(std::string_view numero);

// Two capital letters and four digits, the only form the layout's schema
// accepts for an NVE code.
bool ValidarNVE(std::string_view codigo);

}  // namespace kvt::nfe
