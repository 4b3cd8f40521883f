/*
 * Checks the splitting of an amount into whole cents by weights, the comparison of amounts with a
 * tolerance of one cent, and the scaling of an amount by a ratio. Amounts are written as regional
 * text and parsed, so the cases start from exact decimals. The main rule for a split is that its
 * parts add up to the total again, whatever the rounding did.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/money/divisao.h"

namespace kvt::core {
namespace {

Currency R(const char* texto) { return Currency::Parse(texto); }

std::string Textos(const std::vector<Currency>& valores) {
  std::string texto;
  for (Currency v : valores) texto += (texto.empty() ? "" : " ") + v.ToText(2);
  return texto;
}

// For 100 in three equal weights, two parts are 33,33 and the last is 100 - 66,66 = 33,34. Weights
// that are all zero count as equal instead of causing a division by zero.
TEST(DivisaoTest, SharesAreRoundedToTheCentAndTheLastTakesTheRemainder) {
  struct Caso {
    const char* total;
    std::vector<const char*> pesos;
    const char* partes;
  } casos[] = {
      {"100", {"1", "1", "1"}, "33,33 33,33 33,34"},
      {"100", {"3", "3", "3"}, "33,33 33,33 33,34"},
      {"600", {"100", "200"}, "200,00 400,00"},
      {"10", {"1", "2"}, "3,33 6,67"},
      {"0,05", {"1", "1"}, "0,03 0,02"},  // 0,025 rounds away from zero
      {"-0,05", {"1", "1"}, "-0,03 -0,02"},
      {"100", {"0", "0", "0", "0"}, "25,00 25,00 25,00 25,00"},
      {"100", {"0", "0", "0"}, "33,33 33,33 33,34"},
      {"99,99", {"50"}, "99,99"},
      {"1.000,00", {"0,3333", "0,3333", "0,3334"}, "333,30 333,30 333,40"},
  };
  for (const Caso& c : casos) {
    std::vector<Currency> pesos;
    for (const char* p : c.pesos) pesos.push_back(R(p));
    const std::vector<Currency> partes = DividirPorPesos(R(c.total), pesos);
    EXPECT_EQ(Textos(partes), c.partes) << c.total;
    Currency soma;
    for (Currency p : partes) soma += p;
    EXPECT_EQ(soma, R(c.total)) << c.total;
  }
  // With no weights there is no part to carry the total, so the result is empty.
  EXPECT_TRUE(DividirPorPesos(R("10"), {}).empty());
}

TEST(DivisaoTest, OneCentApartIsStillEqualTwoCentsIsNot) {
  EXPECT_TRUE(IguaisAteUmCentavo(R("100,00"), R("100,01")));
  EXPECT_TRUE(IguaisAteUmCentavo(R("100,01"), R("100,00")));
  EXPECT_FALSE(IguaisAteUmCentavo(R("100,00"), R("100,02")));
  // The gap is 1,01 cents: the difference is not rounded to cents before it is compared.
  EXPECT_FALSE(IguaisAteUmCentavo(R("100,00"), R("100,0101")));
  // The doubles closest to these decimals differ by a hair more or less than
  // a cent; read as the decimals they were written as, the edge holds.
  EXPECT_TRUE(IguaisAteUmCentavo(100.00, 100.01));
  EXPECT_TRUE(IguaisAteUmCentavo(0.1 + 0.2, 0.31));
  EXPECT_FALSE(IguaisAteUmCentavo(100.00, 100.02));
}

TEST(DivisaoTest, ProportionIsRoundedOnce) {
  // 0,005 exactly: one rounding gives 0,01; 1/3 of 0,015 is 0,005.
  EXPECT_EQ(Currency::Proporcao(R("0,015"), R("1"), R("3"), 2), R("0,01"));
  // Rounding 1/3 to 0,3333 before multiplying would give 33,3300 here.
  EXPECT_EQ(Currency::Proporcao(R("100"), R("1"), R("3"), 4), R("33,3333"));
  EXPECT_THROW(Currency::Proporcao(R("1"), R("1"), Currency(), 2), std::domain_error);
}

}  // namespace
}  // namespace kvt::core
