// The access key: check digit, validation and extraction of its parts.
// The keys below were composed by hand from their parts and their check
// digits computed apart from this code.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "nfe/model/codes/chave_acesso.h"

namespace kvt::nfe {
namespace {

// 35 SP | 2012 | CNPJ 11222333000181 | model | series 001 | number 123 |
// emission type | cNF | check digit.
constexpr std::string_view kChave55 = "35201211222333000181550010000001231123456780";
// Emission type 9, cNF 87654321. With weights 2 to 9 repeating from the right, the sum is 541, the
// remainder by 11 is 2 and the check digit 11 - 2 = 9.
constexpr std::string_view kChave55Tipo9 = "35201211222333000181550010000001239876543219";
constexpr std::string_view kChave65 = "35201211222333000181650010000001231000001230";
// The eight digits before the check digit are 12345678, but the expected code for model 59 is
// their last six, 345678.
constexpr std::string_view kChave59 = "35201211222333000181590010000001231123456784";
// Has a 9 where a model 55 key holds the emission type, yet 0 is expected: the model decides
// whether that position counts.
constexpr std::string_view kChave57 = "35201211222333000181570010000001239123456782";
constexpr std::string_view kChaveUF91 = "91201211222333000181550010000001231123456789";
// An issuer with a CPF (111.444.777-35): "000" and the CPF where the CNPJ stands.
constexpr std::string_view kChaveCPF = "35201200011144477735550010000001231123456785";

// Remainders 0 and 1 both give digit 0, since 11 minus them has no single digit. For kChave55 the
// sum is 441 and the remainder 1. A body of the wrong length returns false but may still yield a
// digit.
TEST(CodigosChaveAcesso, CheckDigitIsModulus11WithZeroForSmallRemainders) {
  struct Caso {
    std::string_view corpo;
    int digito;
    bool ok;
  };
  const Caso casos[] = {
      {kChave55.substr(0, 43), 0, true},
      {kChave55Tipo9.substr(0, 43), 9, true},
      {kChave59.substr(0, 43), 4, true},
      {"3520121122233300018155001000000123100000006", 0, true},  // remainder 0
      {"3520121122233300018155001000000123100000001", 0, true},  // remainder 1
      {"35-2012-11.222.333/0001-81-55-001-000000123-1-12345678", 0, true},
      {kChave55, 0, false},  // 44 digits: the first 43 count
      {kChave55Tipo9, 9, false},
      {kChave55.substr(0, 42), 0, false},  // too short: no digit
      {"", 0, false},
      {"abc", 0, false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.corpo));
    // Starting from -1 shows that the function writes its output even on failure, where the short
    // bodies expect 0.
    int digito = -1;
    EXPECT_EQ(CalcularDigitoChave(digito, caso.corpo), caso.ok);
    EXPECT_EQ(digito, caso.digito);
  }
}

// Besides models 55, 57, 59 and 65, the list covers state code 91, an issuer with a CPF, and keys
// with spaces, punctuation or the NFe prefix.
TEST(CodigosChaveAcesso, ValidKeysMayCarrySeparators) {
  for (std::string_view chave : {kChave55, kChave55Tipo9, kChave65, kChave59, kChave57, kChaveUF91, kChaveCPF,
                                 std::string_view("3520 1211 2223 3300 0181 5500 1000 0001 2311 2345 6780"),
                                 std::string_view("NFe35201211222333000181550010000001231123456780"),
                                 std::string_view("35.2012.11.222.333/0001-81.55.001.000.000.123.1.1234.5678-0")}) {
    EXPECT_TRUE(ValidarChaveAcesso(chave)) << chave;
  }
}

// The month, state, CNPJ and CPF cases carry the check digit that fits their altered body, so they
// fail on the named part and not on modulus 11. For month 13 the sum is 448, the remainder 8 and
// the digit 3, as written in the key. Keep this when adding a case.
TEST(CodigosChaveAcesso, InvalidKeysAreRefused) {
  struct Caso {
    const char* porque;
    std::string_view chave;
  };
  const Caso casos[] = {
      {"wrong check digit", "35201211222333000181550010000001231123456781"},
      {"month 13", "35201311222333000181550010000001231123456783"},
      {"state 99", "99201211222333000181550010000001231123456787"},
      {"CNPJ check digits", "35201211222333000182550010000001231123456781"},
      {"CPF check digits after 000", "35201200011144477736550010000001231123456787"},
      {"43 digits", kChave55.substr(0, 43)},
      {"45 digits", "352012112223330001815500100000012311234567800"},
      {"empty", ""},
      {"no digits", "chave de acesso"},
      {"all zeros", "00000000000000000000000000000000000000000000"},
  };
  for (const Caso& caso : casos) EXPECT_FALSE(ValidarChaveAcesso(caso.chave)) << caso.porque;
}

// Extraction goes by position and mostly works on keys that do not validate: the month 13 key
// still yields state 35 and its code, but an empty model and emission type 0. Missing parts give
// 0, and the digit is the last one present, or -1 when there is none.
TEST(CodigosChaveAcesso, PartsComeFromTheirPositions) {
  struct Caso {
    std::string_view chave;
    std::string_view modelo;
    int uf;
    int codigo_numerico;
    int tipo_emissao;
    int digito;
  };
  const Caso casos[] = {
      {kChave55, "55", 35, 12345678, 1, 0},
      {kChave55Tipo9, "55", 35, 87654321, 9, 9},
      {kChave65, "65", 35, 123, 1, 0},                                           // leading zeros dropped
      {kChave59, "59", 35, 345678, 0, 4},                                        // six-digit code, no emission type
      {kChave57, "57", 35, 12345678, 0, 2},                                      // other models: no emission type
      {"35201311222333000181550010000001231123456783", "", 35, 12345678, 0, 3},  // invalid key
      {"35", "", 35, 0, 0, 5},
      {"3", "", 0, 0, 0, 3},
      {"", "", 0, 0, 0, -1},
      {"sem digitos", "", 0, 0, 0, -1},
  };
  for (const Caso& caso : casos) {
    // Five checks share one loop, so the trace names the key that a failure belongs to.
    SCOPED_TRACE(std::string(caso.chave));
    EXPECT_EQ(ExtrairModeloChave(caso.chave), caso.modelo);
    EXPECT_EQ(ExtrairUFChave(caso.chave), caso.uf);
    EXPECT_EQ(ExtrairCodigoNumericoChave(caso.chave), caso.codigo_numerico);
    EXPECT_EQ(ExtrairTipoEmissaoChave(caso.chave), caso.tipo_emissao);
    EXPECT_EQ(ExtrairDigitoChave(caso.chave), caso.digito);
  }
}

}  // namespace
}  // namespace kvt::nfe
