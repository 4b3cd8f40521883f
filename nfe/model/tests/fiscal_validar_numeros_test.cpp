// The checks of import, export, drawback, RECOPI and NVE numbers. Check
// digits were computed apart from this code; the reference day is fixed in
// 2026, so "near" years are 25 to 27 (24 to 28 for drawback acts).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/types/date_time.h"
#include "nfe/model/fiscal/validar_numeros.h"

namespace kvt::nfe {
namespace {

// A fixed day keeps the year cases below from expiring as the real calendar moves on.
const core::DateTime kHoje = core::DateTime::FromDate(2026, 12, 14);

struct CasoNumero {
  const char* numero;
  bool valido;
};

// EXPECT lets the remaining cases run after a mismatch, and the quotes make the empty number
// visible in the failure text.
void Conferir(const std::function<bool(std::string_view)>& validar, std::initializer_list<CasoNumero> casos) {
  for (const CasoNumero& c : casos) EXPECT_EQ(validar(c.numero), c.valido) << '"' << c.numero << '"';
}

// Weights run from 2 to 9 from the right and then start again at 2. 2261234567 sums to 176,
// remainder 0, digit 0; 22612345678 sums to 182, remainder 6, digit 11 - 6 = 5. A character that
// is not a digit weighs as 0, so 1x equals 10.
TEST(FiscalValidarNumeros, WeightedModulus11) {
  EXPECT_EQ(DigitoModulo11Pesos("2261234567", 2, 9), 0);
  EXPECT_EQ(DigitoModulo11Pesos("22612345678", 2, 9), 5);
  EXPECT_EQ(DigitoModulo11Pesos("", 2, 9), 0);
  EXPECT_EQ(DigitoModulo11Pesos("1x", 2, 9), DigitoModulo11Pesos("10", 2, 9));
}

// The plain form reads the year from the first two digits and strips nothing: 26.123456789 has
// twelve characters and still fails for its point. The form with a check digit drops punctuation,
// takes 11 or 12 digits and finds the year after the leading 2 or 4. In 32612345678 the check
// digit 8 is right, so the leading 3 alone refuses it.
TEST(FiscalValidarNumeros, ImportDocument) {
  const auto di = [](std::string_view n) { return ValidarNumeroDI(n, kHoje); };
  Conferir(di, {{"251234567890", true},
                {"271234567890", true},
                {"241234567890", false},
                {"281234567890", false},
                {"26123456789", false},
                {"26.123456789", false},
                {"", false}});
  const auto comDigito = [](std::string_view n) { return ValidarNumeroDIComDigito(n, kHoje); };
  Conferir(comDigito, {{"22612345670", true},
                       {"226123456785", true},
                       {"42512345673", true},
                       {"22/6123456-785", true},
                       {"22612345671", false},    // wrong check digit
                       {"32612345678", false},    // must start with 2 or 4
                       {"22312345678", false},    // year too far
                       {"2261234567", false},     // 10 digits
                       {"", false}});
}

// The last three digits are a sequence that starts at 001, so 000 is refused while 999 passes.
TEST(FiscalValidarNumeros, ExportRegistry) {
  const auto re = [](std::string_view n) { return ValidarNumeroRegistroExportacao(n, kHoje); };
  Conferir(re, {{"261234567001", true},
                {"251234567999", true},
                {"261234567000", false},
                {"291234567001", false},
                {"26123456700", false},
                {"2612345670a1", false},
                {"", false}});
}

// For 261234560 the first eight digits weigh 143, remainder 0, digit 0; for 241234565 they weigh
// 127, remainder 6, digit 5. Lengths 9 and 11 are taken, but not 10.
TEST(FiscalValidarNumeros, DrawbackAct) {
  const auto draw = [](std::string_view n) { return ValidarNumeroDrawback(n, kHoje); };
  Conferir(draw, {{"261234560", true},
                  {"241234565", true},
                  {"99261234560", true},       // 11 digits: the last nine count
                  {"26.123.456-0", true},
                  {"261234561", false},
                  {"231234560", false},
                  {"2612345600", false},
                  {"", false}});
}

// Both closing digits are checked: 38 spoils only the last one of 37, and 47 only the one before
// it. The leading digits need not form a date, as the first case shows.
TEST(FiscalValidarNumeros, Recopi) {
  Conferir(ValidarNumeroRECOPI, {{"12345678901234567837", true},
                                 {"20251231000001234501", true},
                                 {"2025.1231.0000.0123.4501", true},
                                 {"12345678901234567838", false},
                                 {"12345678901234567847", false},
                                 {"1234567890123456783", false},
                                 {"", false}});
}

// Two capital letters and four digits, with no change of case beforehand.
TEST(FiscalValidarNumeros, NveFollowsTheSchemaForm) {
  Conferir(ValidarNVE, {{"AA0001", true}, {"ZZ9999", true}, {"aa0001", false}, {"A10001", false},
                        {"AA001", false}, {"AA00010", false}, {"", false}});
}

}  // namespace
}  // namespace kvt::nfe
