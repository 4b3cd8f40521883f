// Year-month, country, municipality, service-list, SUFRAMA and referenced
// paper-note checks. Check digits of the valid vectors were computed apart
// from this code.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "nfe/model/codes/validacoes.h"

namespace kvt::nfe {
namespace {

TEST(CodigosValidacoes, YearMonthIsFourDigitsWithAMonth) {
  for (std::string_view texto : {"2012", "0001", "9912", "1906"}) EXPECT_TRUE(ValidarAnoMes(texto)) << texto;
  for (std::string_view texto : {"2013", "2000", "201", "20121", "", "20 1", "2a12", "-112", "2O12"}) {
    EXPECT_FALSE(ValidarAnoMes(texto)) << texto;
  }
}

TEST(CodigosValidacoes, CountryCodesCarryACheckDigitUnlessListed) {
  struct Caso {
    int codigo;
    int resultado;
  };
  const Caso casos[] = {
      {1058, 1},   // Brazil, listed
      {132, 1},    // listed, written without its leading zero
      {8907, 1},   // last listed
      {11058, 1},  // judged on its last four digits
      {19, 0},     // 0,0,1 -> remainder 2 -> digit 9
      {27, 0},     // remainder 4 -> digit 7
      {2100, 0},   // remainder 0 -> digit 0
      {3000, 0},   // remainder 1 -> digit 0
      {2101, -1},
      {3001, -1},
      {18, -1},
      {0, 0},
      {-1058, -1},  // negative codes are simply wrong
  };
  for (const Caso& caso : casos) EXPECT_EQ(ValidarCodigoPais(caso.codigo), caso.resultado) << caso.codigo;
}

TEST(CodigosValidacoes, ServiceListHoldsItsItemsOnly) {
  for (int codigo : {101, 108, 201, 302, 423, 716, 1708, 1724, 2504, 4001}) {
    EXPECT_TRUE(CodigoListaServicoValido(codigo)) << codigo;
  }
  for (int codigo : {0, 100, 109, 202, 301, 714, 715, 1707, 4002, 10101, -101}) {
    EXPECT_FALSE(CodigoListaServicoValido(codigo)) << codigo;
  }
}

TEST(CodigosValidacoes, MunicipalityCodes) {
  struct Caso {
    int codigo;
    bool valido;
  };
  const Caso casos[] = {
      {3550308, true},   // São Paulo
      {3304557, true},   // Rio de Janeiro
      {5300108, true},   // Brasília
      {1302603, true},   // Manaus
      {9999999, true},   // abroad
      {2201919, true},   // listed exception, check digit does not add up
      {5203962, true},
      {2201910, false},  // shares the six digits of an exception: never computed
      {3550309, false},  // wrong check digit
      {9950308, false},  // 99 is no state
      {3500006, false},  // digits 3-6 all zero
      {355030, false},   // six digits
      {35503080, false}, // eight digits
      {0, false},
      {-3550308, false},
  };
  for (const Caso& caso : casos) EXPECT_EQ(ValidarCodigoMunicipio(caso.codigo), caso.valido) << caso.codigo;
}

TEST(CodigosValidacoes, SuframaRegistrationChecksItsLastDigit) {
  struct Caso {
    std::string_view isuf;
    bool valido;
  };
  const Caso casos[] = {
      // Weights 9 to 2 over the first eight digits, 11 minus the remainder.
      {"100001408", true},   // 9+4+12 = 25, remainder 3, digit 8
      {"200005901", true},   // 18+20+27 = 65, remainder 10, digit 1
      {"123456789", true},   // 156, remainder 2, digit 9
      {"000000000", true},   // remainder 0: 11 becomes 0
      {"10.0001.40-8", true},
      {"100001407", false},
      {"12345678", false},    // eight digits
      {"1000014080", false},  // ten digits
      {"", false},
      {"ISENTO", false},
  };
  for (const Caso& caso : casos) EXPECT_EQ(ValidarISUF(caso.isuf), caso.valido) << caso.isuf;
}

TEST(CodigosValidacoes, ReferencedPaperNoteModel) {
  EXPECT_TRUE(ValidarModeloNFReferenciada(1, 3.10));
  EXPECT_FALSE(ValidarModeloNFReferenciada(2, 3.10));
  EXPECT_TRUE(ValidarModeloNFReferenciada(1, 4.0));
  EXPECT_TRUE(ValidarModeloNFReferenciada(2, 4.0));
  EXPECT_FALSE(ValidarModeloNFReferenciada(3, 4.0));
  EXPECT_FALSE(ValidarModeloNFReferenciada(0, 2.0));
}

}  // namespace
}  // namespace kvt::nfe
