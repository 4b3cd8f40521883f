// State registrations of every state. The valid numbers are the examples the
// states publish with their rules or were worked out by hand as noted; the
// invalid ones change one thing each (a check digit, a fixed digit, the
// range that picks the rule).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nfe/model/validators/validators.h"

namespace kvt::nfe {
namespace {

struct CasoIE {
  const char* uf;
  const char* ie;
};

// Published examples unless a sum is shown.
const std::vector<CasoIE> kValidas = {
    {"AC", "01.004.823/001-12"},
    {"AL", "24000004-8"},
    {"AP", "03.012.345-9"},  // first range: +5
    {"AP", "030180009"},     // second range: 70 + 9 = 79, rest 2 -> 9
    {"AP", "030170101"},     // second range: 68 + 9 = 77, rest 0 -> 11 -> 1
    {"AP", "030000020"},     // first range: 28 + 5 = 33, rest 0 -> 11 -> 0
    {"AP", "030190231"},     // third range: 87, rest 10 -> 1
    {"AM", "99.999.999-0"},
    {"AM", "043414842"},      // 130, rest 9 -> 2
    {"BA", "123456-63"},      // modulus 10 (first digit 1)
    {"BA", "612345-57"},      // modulus 11 (first digit 6)
    {"BA", "1000003-06"},     // 9 digits, modulus 10 (second digit 0)
    {"BA", "061234557"},      // 9 digits, modulus 11 (second digit 6): 92 -> 7, 127 -> 5
    {"CE", "06000001-5"},
    {"DF", "07.300001.001-09"},
    {"ES", "99999999-0"},
    {"GO", "10.987.654-7"},
    {"GO", "101100401"},      // 34, rest 1 inside 10103105..10119997 -> 1
    {"GO", "102000000"},      // 23, rest 1 outside that range -> 0
    {"GO", "110944020"},      // the one number that may end in 0 or 1
    {"GO", "110944021"},
    {"GO", "200000004"},      // 20 series: 18, rest 7 -> 4
    {"MA", "12000038-5"},
    {"MT", "0013000001-9"},
    {"MT", "130000019"},      // read as 00130000019
    {"MS", "280000006"},      // 82, rest 5 -> 6
    {"MS", "501234560"},      // 122, rest 1 -> 0
    {"MG", "062.307.904/0081"},
    {"PA", "15-999999-5"},
    {"PB", "06000001-5"},
    {"PR", "123.45678-50"},
    {"PE", "0321418-40"},             // eFisco
    {"PE", "18.1.001.0000004-9"},     // older form
    {"PE", "18100100000031"},         // older form: 55, rest 0 -> 11 -> 1
    {"PI", "012345679"},
    {"RJ", "99.999.99-3"},
    {"RN", "20.040.040-1"},
    {"RN", "20.0.040.040-0"},
    {"RS", "224/3658792"},
    {"RO", "0000000062521-3"},
    {"RO", "101.62521-3"},            // older form
    {"RO", "101110001"},              // older form: 11, rest 0 -> 11 -> 1
    {"RR", "24006628-1"},
    {"SC", "251.040.852"},
    {"SP", "110.042.490.114"},
    {"SP", "P-01100424.3/002"},
    {"SP", "p011004243002"},
    {"SE", "27123456-3"},
    {"TO", "29.01.022783-6"},
    {"TO", "29990227836"},
    {"TO", "290123453"},              // 9 digits: 140, rest 8 -> 3
};

const std::vector<CasoIE> kInvalidas = {
    {"AC", "0100482300113"},    // second check digit
    {"AC", "0100482300102"},    // first check digit
    {"AC", "0200482300194"},    // right check digits, prefix not 01
    {"AL", "240000049"},
    {"AL", "250000040"},        // right check digit, prefix not 24
    {"AL", "240066281"},        // valid in RR only
    {"AP", "030123458"},
    {"AP", "030190237"},        // digit of the first range's constant in the third range
    {"AP", "130123459"},
    {"AM", "043414843"},
    {"BA", "12345664"},
    {"BA", "61234518"},         // modulus-10 digits where modulus 11 applies
    {"BA", "100000307"},
    {"CE", "060000016"},
    {"DF", "0730000100108"},
    {"ES", "999999991"},
    {"ES", "000000000"},        // zeros pass the arithmetic but are no registration
    {"GO", "101100400"},
    {"GO", "102000001"},
    {"GO", "120000008"},        // MA prefix with its right digit
    {"MA", "120000386"},
    {"MA", "130000388"},
    {"MT", "00130000018"},
    {"MS", "280000007"},
    {"MS", "290000009"},
    {"MG", "0623079040082"},
    {"MG", "0623079040091"},
    {"PA", "159999996"},
    {"PA", "169999998"},
    {"PB", "060000014"},
    {"PR", "1234567851"},
    {"PR", "1234567840"},
    {"PE", "032141841"},
    {"PE", "18100100000048"},
    {"PE", "18100100000030"},   // what plain modulus 11 would give
    {"PI", "012345670"},
    {"RJ", "99999994"},
    {"RJ", "999999993"},        // length
    {"RN", "200400402"},
    {"RN", "2000400401"},
    {"RN", "210040041"},        // right check digit, prefix not 20
    {"RS", "2243658793"},
    {"RO", "00000000625214"},
    {"RO", "101625214"},
    {"RO", "101110000"},
    {"RR", "240066282"},
    {"RR", "240000048"},        // valid in AL only
    {"RR", "250066283"},
    {"SC", "251040853"},
    {"SP", "110042490115"},
    {"SP", "110042491114"},
    {"SP", "P011004244002"},
    {"SP", "P01100424300"},     // rural form one digit short
    {"SE", "271234564"},
    {"TO", "29050227836"},      // type digits 05 are not issued
    {"TO", "29010227837"},
    {"TO", "290123454"},
};

std::string Descrever(const CasoIE& caso) { return std::string(caso.uf) + " " + caso.ie; }

TEST(ValidarIE, AcceptsThePublishedAndWorkedNumbersOfEveryState) {
  for (const auto& caso : kValidas) EXPECT_TRUE(ValidarIE(caso.ie, caso.uf)) << Descrever(caso);
}

TEST(ValidarIE, RejectsAWrongCheckDigitFixedDigitOrRange) {
  for (const auto& caso : kInvalidas) EXPECT_FALSE(ValidarIE(caso.ie, caso.uf)) << Descrever(caso);
}

// Damage to a valid registration that no state accepts: a letter among the
// digits, too few digits, more digits than any registration has.
TEST(ValidarIE, RejectsForeignCharactersAndImpossibleLengths) {
  for (const auto& caso : kValidas) {
    std::string digitos;
    for (const char* c = caso.ie; *c; ++c) {
      if (*c >= '0' && *c <= '9') digitos += *c;
    }
    std::string com_letra = digitos;
    com_letra[3] = 'A';
    EXPECT_FALSE(ValidarIE(com_letra, caso.uf)) << Descrever(caso);
    EXPECT_FALSE(ValidarIE(digitos.substr(0, 7), caso.uf)) << Descrever(caso);
    EXPECT_FALSE(ValidarIE(digitos + std::string(15 - digitos.size(), '0'), caso.uf)) << Descrever(caso);
    EXPECT_FALSE(ValidarIE(digitos + "*", caso.uf)) << Descrever(caso);
  }
  EXPECT_FALSE(ValidarIE("", "SP"));
  EXPECT_FALSE(ValidarIE("  ", "SP"));
  EXPECT_FALSE(ValidarIE("P", "SP"));
  EXPECT_FALSE(ValidarIE("P011004243002", "MG"));  // the P form belongs to SP
}

TEST(ValidarIE, ExemptIsAcceptedForAnyStateButNotAbroad) {
  for (const auto& caso : kValidas) {
    EXPECT_TRUE(ValidarIE("ISENTO", caso.uf)) << caso.uf;
    EXPECT_TRUE(ValidarIE(" isento ", caso.uf)) << caso.uf;
  }
  EXPECT_FALSE(ValidarIE("ISENTA", "SP"));
  EXPECT_FALSE(ValidarIE("ISENTO", "EX"));
  EXPECT_FALSE(ValidarIE("ISENTO", ""));
}

TEST(ValidarIE, ReadsTheStateAbbreviationLeniently) {
  EXPECT_TRUE(ValidarIE("110042490114", "sp"));
  EXPECT_TRUE(ValidarIE("110042490114", " SP "));
  for (const char* uf : {"", "S", "SPX", "XX", "EX", "1P", "S\xC3"}) {
    EXPECT_FALSE(ValidarIE("110042490114", uf)) << uf;
  }
}

}  // namespace
}  // namespace kvt::nfe
