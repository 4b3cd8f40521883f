// The generic code lookups and the member order of the enumerations whose
// ordinals the database stores.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "nfe/model/codes/documento.h"
#include "nfe/model/codes/enumerado.h"
#include "nfe/model/codes/eventos.h"
#include "nfe/model/codes/impostos.h"

namespace kvt::nfe {
namespace {

// A table with every awkward shape at once: an empty code, a member listed
// twice, a code listed twice.
constexpr CodeEntry kTabela[] = {
    {"A", 7},  // first row: what an unknown text reads as
    {"", 3},
    {"b", 4},
    {"B", 5},   // same code as the row above, later: wins when reading "b"
    {"c", 7},   // member 7 again, later: wins when writing 7
};

TEST(CodigosGenericos, ReadingTakesTheLastMatchIgnoringAsciiCase) {
  struct Caso {
    std::string_view texto;
    int membro;
    bool ok;
  };
  const Caso casos[] = {
      {"a", 7, true},  {"A", 7, true},   {"b", 5, true},   {"B", 5, true},  {"", 3, true},
      {"C", 7, true},  {" a", 7, false}, {"a ", 7, false}, {"z", 7, false}, {"\xC3\x81", 7, false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.texto));
    bool ok = !caso.ok;
    EXPECT_EQ(StrToEnumerado(ok, caso.texto, kTabela), caso.membro);
    EXPECT_EQ(ok, caso.ok);
  }
}

TEST(CodigosGenericos, WritingTakesTheLastMatchAndGivesEmptyForAnAbsentMember) {
  EXPECT_EQ(EnumeradoToStr(7, kTabela), "c");
  EXPECT_EQ(EnumeradoToStr(4, kTabela), "b");
  EXPECT_EQ(EnumeradoToStr(3, kTabela), "");
  EXPECT_EQ(EnumeradoToStr(6, kTabela), "");
  EXPECT_EQ(EnumeradoToStr(-1, kTabela), "");
}

TEST(CodigosGenericos, IndexLookupTakesTheFirstMatchAndNeverLeavesTheList) {
  constexpr std::string_view codigos[] = {"x", "Y", "y"};
  bool ok = false;
  EXPECT_EQ(StrToIndiceEnumerado(ok, "y", codigos), 1);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToIndiceEnumerado(ok, "w", codigos), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(IndiceEnumeradoToStr(2, codigos), "y");
  EXPECT_EQ(IndiceEnumeradoToStr(3, codigos), "");
  EXPECT_EQ(IndiceEnumeradoToStr(-1, codigos), "");
}

TEST(CodigosGenericos, IdentifiersFollowTheDeclaration) {
  EXPECT_EQ(EnumTypeName<TnfeTipoAmbiente>(), "TnfeTipoAmbiente");
  EXPECT_EQ(EnumCount<TnfeTipoAmbiente>(), 2);
  EXPECT_EQ(EnumIdentifier(taHomologacao), "taHomologacao");
  EXPECT_EQ(EnumIdentifier(static_cast<TnfeTipoAmbiente>(2)), "");
  EXPECT_EQ(EnumIdentifier(static_cast<TnfeTipoAmbiente>(-1)), "");
}

// The fixed tables and the invoice columns store these ordinals: the member
// order is a stored format and must never change.
template <typename E>
void ExpectStoredOrder(const std::vector<std::string_view>& expected) {
  SCOPED_TRACE(std::string(EnumTypeName<E>()));
  const auto identifiers = EnumIdentifiers<E>();
  EXPECT_EQ(std::vector<std::string_view>(identifiers.begin(), identifiers.end()), expected);
}

TEST(CodigosGenericos, StoredEnumerationsKeepTheirMemberOrder) {
  ExpectStoredOrder<TnfeOrigemMercadoria>(
      {"oeNacional", "oeEstrangeiraImportacaoDireta", "oeEstrangeiraAdquiridaBrasil",
       "oeNacionalConteudoImportacaoSuperior40", "oeNacionalProcessosBasicos",
       "oeNacionalConteudoImportacaoInferiorIgual40", "oeEstrangeiraImportacaoDiretaSemSimilar",
       "oeEstrangeiraAdquiridaBrasilSemSimilar", "oeNacionalConteudoImportacaoSuperior70"});
  ExpectStoredOrder<TnfeCSTIcms>({"cst00", "cst10", "cst20", "cst30", "cst40", "cst41", "cst45",
                                  "cst50", "cst51", "cst60", "cst70", "cst80", "cst81", "cst90",
                                  "cstPart10", "cstPart90", "cstRep41", "cstVazio", "cstICMSOutraUF",
                                  "cstICMSSN", "cstRep60", "cst02", "cst15", "cst53", "cst61"});
  ExpectStoredOrder<TnfeCSOSNIcms>({"csosnVazio", "csosn101", "csosn102", "csosn103", "csosn201",
                                    "csosn202", "csosn203", "csosn300", "csosn400", "csosn500",
                                    "csosn900"});
  ExpectStoredOrder<TnfeDeterminacaoBaseIcms>(
      {"dbiMargemValorAgregado", "dbiPauta", "dbiPrecoTabelado", "dbiValorOperacao"});
  ExpectStoredOrder<TnfeDeterminacaoBaseIcmsST>({"dbisPrecoTabelado", "dbisListaNegativa",
                                                 "dbisListaPositiva", "dbisListaNeutra",
                                                 "dbisMargemValorAgregado", "dbisPauta"});
  ExpectStoredOrder<TnfeTipoNFe>({"tnEntrada", "tnSaida"});
  ExpectStoredOrder<TnfeTipoEmissao>({"teNormal", "teContingencia", "teSCAN", "teDPEC", "teFSDA",
                                      "teSVCAN", "teSVCRS", "teSVCSP", "teOffLine"});
  ExpectStoredOrder<TnfeFinalidadeNFe>({"fnNormal", "fnComplementar", "fnAjuste", "fnDevolucao"});
  ExpectStoredOrder<TnfeCRT>({"crtSimplesNacional", "crtSimplesExcessoReceita", "crtRegimeNormal"});
  // The issuing module sets events by ordinal.
  EXPECT_EQ(static_cast<int>(teCCe), 1);
  EXPECT_EQ(static_cast<int>(teCancelamento), 2);
  EXPECT_EQ(EnumCount<TnfeTpEvento>(), 53);
}

}  // namespace
}  // namespace kvt::nfe
