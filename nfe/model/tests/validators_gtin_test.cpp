// Product barcodes. Check digits worked by hand (weights 3 and 1 from the
// rightmost digit before the check digit):
// 789100031550-7: 73 -> 7.   9638507-4: 86 -> 4.   03600029145-2: 58 -> 2.
// 1789100031550-4: 76 -> 4.  978030640615-7: 93 -> 7 (a book's ISBN).
// 150000000000-4: 16 -> 4.   1500000-2: 8 -> 2.    000123456789-5: 95 -> 5.
// 381000000000-2: 28 -> 2.   380000000000-3: 27 -> 3.

#include <gtest/gtest.h>

#include <string>

#include "nfe/model/validators/validators.h"

namespace kvt::nfe {
namespace {

constexpr const char* kSoNumeros = "Código GTIN inválido, o código GTIN deve conter somente números.";
constexpr const char* kTamanho = "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";
constexpr const char* kDigito = "Código GTIN inválido.";

struct CasoMensagem {
  const char* gtin;
  const char* mensagem;  // empty for a valid code
};

TEST(ValidarGTIN, GivesTheMessageOfTheFirstFailedRule) {
  const CasoMensagem casos[] = {
      {"96385074", ""},
      {"036000291452", ""},
      {"7891000315507", ""},
      {"17891000315504", ""},
      {"789.1000.31550-7", ""},      // dots, slashes and dashes are dropped
      {" 7891000315507 ", ""},
      {"7891000315508", kDigito},
      {"96385075", kDigito},
      {"17891000315505", kDigito},
      {"789100031550", kDigito},     // a right length, wrong as a UPC-A (83 -> 7)
      {"7891000315", kTamanho},
      {"789100031550701", kTamanho},
      {"", kTamanho},
      {"789100031550A", kSoNumeros},
      {"7891 000315507", kSoNumeros},
      {"SEM GTIN", kSoNumeros},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(MensagemValidacaoGTIN(c.gtin), c.mensagem) << c.gtin;
    EXPECT_EQ(ValidarGTIN(c.gtin), std::string(c.mensagem).empty()) << c.gtin;
  }
}

struct CasoPrefixo {
  const char* gtin;
  bool valido;
};

TEST(ValidarPrefixoGTIN, AcceptsOnlyAllocatedNonZeroPrefixes) {
  const CasoPrefixo casos[] = {
      {"7891000315507", true},       // 789, Brazil
      {"17891000315504", true},      // indicator digit, then 789
      {"036000291452", true},        // UPC-A reads as 003
      {"96385074", true},            // GTIN-8 reads its own first three: 963
      {"00000096385074", true},      // the same GTIN-8 written in 14 digits
      {"9780306406157", true},       // 978, books
      {"3800000000003", true},       // 380 is allocated, 381 is not
      {"3810000000002", false},
      {"1500000000004", false},      // 150: between the US range and 200
      {"15000002", false},
      {"0001234567895", false},      // prefix 0
      {"00000000", false},
      {"7891000315508", false},      // a wrong check digit fails first
  };
  for (const auto& c : casos) EXPECT_EQ(ValidarPrefixoGTIN(c.gtin), c.valido) << c.gtin;
}

}  // namespace
}  // namespace kvt::nfe
