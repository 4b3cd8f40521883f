// Composition of the access key from its parts and the numeric code drawn
// for a note without one. Expected keys were composed by hand and their
// check digits computed apart from this code.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "core/types/date_time.h"
#include "nfe/model/codes/chave_acesso.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/fiscal/montar_chave.h"

namespace kvt::nfe {
namespace {

using core::DateTime;

// A draw that must never be asked for.
std::uint32_t SemSorteio(std::uint32_t) {
  // Returns a value only because the signature needs one. ADD_FAILURE does not stop the test, so
  // the key comparison that follows still runs and shows what was composed.
  ADD_FAILURE() << "numeric code drawn without need";
  return 0;
}

// The first key splits as 35, 2012, 11222333000181, 55, 001, 000000123, 1, 12345678 and check
// digit 0. Weighting the 43 digits from the right by 2 to 9 sums to 441, remainder 1, which gives
// 0. The second sums to 297, remainder 0, which also gives 0. The fourth sums to 285, remainder
// 10, which gives 1. Adding 0.75 to 31 December must leave the month at 2012.
TEST(FiscalMontarChave, ComposesEveryPartInItsPlace) {
  struct Caso {
    const char* nome;
    int cUF;
    DateTime emissao;
    std::string documento;
    int serie, numero, tpEmis, codigo, modelo;
    std::string chave;
  };
  const Caso casos[] = {
      {"formatted CNPJ", 35, DateTime::FromDate(2020, 12, 5), "11.222.333/0001-81", 1, 123, 1, 12345678, 55,
       "35201211222333000181550010000001231123456780"},
      {"remainder 0 gives digit 0", 35, DateTime::FromDate(2020, 12, 31) + 0.75, "11222333000181", 1, 123, 1, 6, 55,
       "35201211222333000181550010000001231000000060"},
      {"CPF padded to 14, March 2024", 35, DateTime::FromDate(2024, 3, 1), "123.456.789-09", 2, 7, 9, 1, 65,
       "35240300012345678909650020000000079000000017"},
      {"numeric code -2 gives zeros", 35, DateTime::FromDate(2020, 12, 5), "11222333000181", 1, 123, 1, -2, 55,
       "35201211222333000181550010000001231000000001"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string chave =
        MontarChaveAcesso(c.cUF, c.emissao, c.documento, c.serie, c.numero, c.tpEmis, c.codigo, c.modelo, SemSorteio);
    EXPECT_EQ(chave, c.chave);
  }
}

// Series 1234 has three places, so 123 is kept and the key stays 44 long. The series starts at
// offset 22, after 2 + 4 + 14 + 2 digits.
TEST(FiscalMontarChave, NumbersWiderThanTheirPlaceKeepTheirLeadingDigits) {
  const std::string chave =
      MontarChaveAcesso(35, DateTime::FromDate(2020, 12, 5), "11222333000181", 1234, 123, 1, 12345678, 55, SemSorteio);
  EXPECT_EQ(chave.size(), 44u);
  EXPECT_EQ(chave.substr(22, 3), "123");
}

// Both 0 and -1 ask for a draw, while -2 in the table above asks for a key with zeros and no draw.
TEST(FiscalMontarChave, MissingCodeIsDrawnAndNeverZero) {
  for (int codigo : {0, -1}) {
    SCOPED_TRACE(codigo);
    // The draw covers 0 .. limit-1 and the code is draw + 1.
    std::uint32_t limite = 0;
    const auto sorteio = [&limite](std::uint32_t l) {
      limite = l;
      return std::uint32_t{0};
    };
    const std::string chave =
        MontarChaveAcesso(35, DateTime::FromDate(2020, 12, 5), "11222333000181", 1, 123, 1, codigo, 55, sorteio);
    EXPECT_EQ(limite, 99999998u);
    EXPECT_EQ(chave, "35201211222333000181550010000001231000000010");
    EXPECT_EQ(ExtrairCodigoNumericoChave(chave), 1);
  }
  // The highest draw is 99999997, so the highest code is 99999998.
  EXPECT_EQ(SortearCodigoNumerico([](std::uint32_t l) { return l - 1; }), 99999998);
}

// Up to nine repeats among the 50 draws are tolerated, so a chance collision does not fail the
// test.
TEST(FiscalMontarChave, RealDrawsStayInRangeAndVary) {
  std::set<int> vistos;
  for (int i = 0; i < 50; ++i) {
    const int codigo = SortearCodigoNumerico();
    EXPECT_GE(codigo, 1);
    EXPECT_LE(codigo, 99999998);
    vistos.insert(codigo);
  }
  EXPECT_GT(vistos.size(), 40u);
}

// -2 is the lowest code with a meaning; -3 must throw before any draw is asked for.
TEST(FiscalMontarChave, CodeBelowMinusTwoIsRefused) {
  try {
    MontarChaveAcesso(35, DateTime::FromDate(2020, 12, 5), "11222333000181", 1, 123, 1, -3, 55, SemSorteio);
    FAIL() << "no exception";
  } catch (const EKVTDFeException& e) {
    EXPECT_STREQ(e.what(), "Código Numérico inválido, Chave não Gerada");
  }
}

// The NFe prefix is dropped before grouping, and a short last group is neither padded nor followed
// by a blank.
TEST(FiscalMontarChave, DigitsGroupedByFour) {
  EXPECT_EQ(AgruparDigitosChave("NFe35201211222333000181550010000001231123456780"),
            "3520 1211 2223 3300 0181 5500 1000 0001 2311 2345 6780");
  EXPECT_EQ(AgruparDigitosChave("12345"), "1234 5");
  EXPECT_EQ(AgruparDigitosChave(""), "");
}

}  // namespace
}  // namespace kvt::nfe
