// State abbreviations and IBGE state codes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "nfe/model/codes/estados.h"

namespace kvt::nfe {
namespace {

// Checks the lookups between state abbreviations and numeric codes against one table of the 27
// federative units. Two pairs of routines are run side by side: they agree on every listed state
// and differ in how they report failure and in whether they accept the national codes 90 and 91.
struct Estado {
  std::string_view sigla;
  int codigo;
};
constexpr Estado kEstados[] = {
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
    {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
    {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
    {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
};

TEST(CodigosEstados, EveryStateMapsBothWays) {
  for (const Estado& e : kEstados) {
    SCOPED_TRACE(std::string(e.sigla));
    EXPECT_EQ(UFToCodigoUF(e.sigla), e.codigo);
    EXPECT_EQ(SiglaUFParaCodigo(e.sigla), e.codigo);
    EXPECT_EQ(CodigoUFToUF(e.codigo), e.sigla);
    EXPECT_EQ(CodigoUFParaSigla(e.codigo), e.sigla);
    EXPECT_TRUE(ValidarUF(e.sigla));
    EXPECT_TRUE(ValidarCodigoUF(e.codigo));
  }
}

TEST(CodigosEstados, TextsThatAreNoStateAreRefused) {
  // Case is exact, nothing is trimmed, and a text holding two states or a
  // separator is no state.
  for (std::string_view texto : {"sp", "Sp", " SP", "SP ", "", "S", "SPX", "EX", "AC.AL", ".SP", "SP.", "."}) {
    SCOPED_TRACE(std::string(texto));
    // The two lookups signal failure differently, -1 here and 0 in the next line, so callers
    // cannot swap one for the other unchanged. "EX" passes validation even though neither lookup
    // has a code for it.
    EXPECT_EQ(UFToCodigoUF(texto), -1);
    EXPECT_EQ(SiglaUFParaCodigo(texto), 0);
    EXPECT_EQ(ValidarUF(texto), texto == "EX");
  }
}

TEST(CodigosEstados, NationalCodesStandForTheFederalDistrict) {
  EXPECT_EQ(CodigoUFParaSigla(90), "DF");
  EXPECT_EQ(CodigoUFParaSigla(91), "DF");
  EXPECT_EQ(CodigoUFToUF(90), "");
  EXPECT_TRUE(ValidarCodigoUF(90));
  EXPECT_TRUE(ValidarCodigoUF(91));
  // 353 and -12 show that a code is not cut to two digits or stripped of its sign.
  for (int codigo : {0, 1, 10, 92, 99, 100, -12, 353}) {
    SCOPED_TRACE(codigo);
    EXPECT_FALSE(ValidarCodigoUF(codigo));
    EXPECT_EQ(CodigoUFParaSigla(codigo), "");
    EXPECT_EQ(CodigoUFToUF(codigo), "");
  }
}

}  // namespace
}  // namespace kvt::nfe
