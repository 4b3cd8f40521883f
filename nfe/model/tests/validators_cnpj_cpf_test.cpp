// Company and person taxpayer numbers. Check digits worked by hand:
// 11.222.333/0001-81: 102 rest 3 -> 8; 120 rest 10 -> 1.
// 00.000.000/0001-91: 2 rest 2 -> 9; 21 rest 10 -> 1.
// 529.982.247-25: 295 rest 9 -> 2; 347 rest 6 -> 5.
// 111.444.777-35: 162 rest 8 -> 3; 204 rest 6 -> 5.
// 000.000.040-06: 12 rest 1 -> 0 (a rest below 2 gives 0); 16 rest 5 -> 6.

#include <gtest/gtest.h>

#include <string>

#include "nfe/model/validators/validators.h"

namespace kvt::nfe {
namespace {

struct CasoCnpjCpf {
  const char* documento;
  bool valido;
};

TEST(ValidarCNPJ, JudgesCheckDigitsLengthAndCharacters) {
  const CasoCnpjCpf casos[] = {
      {"11222333000181", true},
      {"11.222.333/0001-81", true},
      {" 11 222 333 0001 81 ", true},
      {"00000000000191", true},
      {"11222333000182", false},   // second check digit
      {"11222333000171", false},   // first check digit
      {"1122233300018", false},    // 13 digits
      {"112223330001810", false},  // 15 digits
      {"011222333000181", false},  // a zero in front is still a 15th digit
      {"11.222.333/0001-8A", false},
      {"11222333000181x", false},
      {"", false},
      {"./-", false},
  };
  for (const auto& c : casos) EXPECT_EQ(ValidarCNPJ(c.documento), c.valido) << c.documento;
}

TEST(ValidarCPF, JudgesCheckDigitsLengthAndCharacters) {
  const CasoCnpjCpf casos[] = {
      {"52998224725", true},
      {"529.982.247-25", true},
      {"111.444.777-35", true},
      {"00000004006", true},
      {"00000004016", false},  // a rest of 1 must give 0, not 10 or 1
      {"52998224735", false},
      {"52998224726", false},
      {"5299822472", false},  // 10 digits, not padded
      {"529982247250", false},
      {"529.982.247-2O", false},  // letter O
      {"", false},
  };
  for (const auto& c : casos) EXPECT_EQ(ValidarCPF(c.documento), c.valido) << c.documento;
}

// Every CPF of one repeated digit and the zero CNPJ add up; none is a number.
TEST(ValidarCNPJCPF, RefusesRepeatedDigitRuns) {
  for (char d = '0'; d <= '9'; ++d) {
    EXPECT_FALSE(ValidarCPF(std::string(11, d))) << d;
    EXPECT_FALSE(ValidarCNPJ(std::string(14, d))) << d;
    EXPECT_FALSE(ValidarCNPJCPF(std::string(11, d))) << d;
  }
}

TEST(ValidarCNPJCPF, ChoosesTheRuleByTheNumberOfDigits) {
  const CasoCnpjCpf casos[] = {
      {"11.222.333/0001-81", true}, {"529.982.247-25", true}, {"11222333000182", false},  {"52998224726", false},
      {"529982247", false},         {"112223330001", false},  {"11222333000181A", false},
  };
  for (const auto& c : casos) EXPECT_EQ(ValidarCNPJCPF(c.documento), c.valido) << c.documento;
}

}  // namespace
}  // namespace kvt::nfe
