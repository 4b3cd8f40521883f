// The ICMS group: for each CST and CSOSN and each layout version, the
// inner group written and its fields in order. Every 4.00 case is either
// accepted by the schema or alerted.

#include <gtest/gtest.h>

#include <sstream>

#include "testing/nfe/escrita_nfe.h"

namespace kvt::nfe {
namespace {

using namespace teste;
using core::Currency;

// Every amount of the group set, so each block shows where it may appear.
TICMS ICMSCompleto() {
  TICMS i;
  Currency v(1);
  // The amounts are listed by hand. One added to TICMS but not here would stay zero, and a writer
  // that put it in the wrong group could go unnoticed.
  for (Currency* c : {&i.pRedBC,  &i.vBC,       &i.pICMS,      &i.vICMS,       &i.pMVAST,      &i.pRedBCST,
                      &i.vBCST,   &i.pICMSST,   &i.vICMSST,    &i.pBCOp,       &i.vBCSTRet,    &i.vICMSSTRet,
                      &i.pCredSN, &i.vCredICMSSN, &i.vBCSTDest, &i.vICMSSTDest, &i.vICMSDeson,  &i.vICMSOp,
                      &i.pDif,    &i.vICMSDif,  &i.vBCFCP,     &i.pFCP,        &i.vFCP,        &i.vBCFCPST,
                      &i.pFCPST,  &i.vFCPST,    &i.vBCFCPSTRet, &i.pFCPSTRet,  &i.vFCPSTRet,   &i.pST,
                      &i.pRedBCEfet, &i.vBCEfet, &i.pICMSEfet, &i.vICMSEfet}) {
    *c = v;
  }
  for (Currency* c : {&i.qBCMono, &i.adRemICMS, &i.vICMSMono, &i.qBCMonoReten, &i.adRemICMSReten,
                      &i.vICMSMonoReten, &i.pRedAdRem, &i.vICMSMonoOp, &i.vICMSMonoDif, &i.qBCMonoDif,
                      &i.adRemICMSDif, &i.qBCMonoRet, &i.adRemICMSRet, &i.vICMSMonoRet}) {
    *c = v;
  }
  // These are not amounts, so the loops cannot set them. Left at their defaults, they could not
  // show where they are written.
  i.motRedAdRem = "1";
  i.UFST = "SP";
  i.motDesICMS = mdiOutros;
  return i;
}

// Splits on any run of blanks, so the trailing blank left by J makes no empty name. An empty text
// gives an empty list, which is how a group with only orig and its code is described.
std::vector<std::string> Lista(std::string_view texto) {
  std::vector<std::string> nomes;
  std::istringstream in{std::string(texto)};
  for (std::string nome; in >> nome;) nomes.push_back(nome);
  return nomes;
}

// The expected result in one layout: the name of the inner element and its children, separated by
// blanks. They are compared as a complete list in order, so an extra, missing or moved field
// fails.
struct CasoIcms {
  double versao;
  std::string grupo;
  std::string campos;  // after orig and CST (or CSOSN)
};

// The situation is a plain int so that both tables can share this type; Conferir casts it back to
// the enum that its simples flag calls for.
struct Linha {
  int situacao;  // TnfeCSTIcms or TnfeCSOSNIcms
  std::vector<CasoIcms> casos;
};

// Field names in the order of the layout. Changing kST changes the expectation of each group built
// from it, in both the CST and the CSOSN tables.
constexpr const char* kProprio = "modBC vBC pICMS vICMS";
constexpr const char* kST = "modBCST pMVAST pRedBCST vBCST pICMSST vICMSST";

// Puts a blank after each part, the last one included, so results can be joined with +. J({"a",
// "b"}) gives "a b ", and adding "c" gives "a b c" rather than "a bc".
std::string J(std::initializer_list<std::string_view> partes) {
  std::string s;
  for (std::string_view p : partes) s.append(p).append(" ");
  return s;
}

// Writes the item with `icms` and checks the inner group.
void Conferir(bool simples, int situacao, const CasoIcms& c, const TICMS& base) {
  TNFe nfe = NotaValida(c.versao);
  if (simples) {
    // The issuer's regime decides which code is written: with Simples Nacional the item goes by
    // its CSOSN, otherwise by its CST. The base is copied first and the situation set on the copy,
    // so one base serves all cases.
    nfe.Emit.CRT = crtSimplesNacional;
    nfe.Det[0].Imposto.ICMS = base;
    nfe.Det[0].Imposto.ICMS.CSOSN = static_cast<TnfeCSOSNIcms>(situacao);
  } else {
    nfe.Det[0].Imposto.ICMS = base;
    nfe.Det[0].Imposto.ICMS.CST = static_cast<TnfeCSTIcms>(situacao);
  }
  TNFeW w = Escritor(nfe);
  const bool semAlertas = Gerar(w);
  const std::string& xml = w.Gerador.ArquivoFormatoXML;
  std::vector<std::string> esperado = Lista(c.campos);
  esperado.insert(esperado.begin(), {"orig", simples ? "CSOSN" : "CST"});
  // The ICMS element must have exactly one child, so a second group written by mistake fails here
  // even if its fields look right.
  EXPECT_EQ(Filhos(xml, "//n:imposto/n:ICMS"), std::vector<std::string>{c.grupo});
  EXPECT_EQ(Filhos(xml, "//n:imposto/n:ICMS/*"), esperado);
  if (c.versao < 4.0) return;
  // Alerts and schema have to agree both ways. A document without alerts must be valid, and one
  // with alerts must still be refused; an alert on a document the schema accepts counts as a
  // failure.
  if (semAlertas) {
    EXPECT_EQ(ErrosEsquema(xml), "") << xml;
  } else {
    EXPECT_NE(ErrosEsquema(xml), "") << Alertas(w);
  }
}

TEST(NFeWICMS, GroupsByCstAndVersion) {
  // These pieces end in a blank because they are joined with + below.
  const std::string fcp = "vBCFCP pFCP vFCP ", fcpst = "vBCFCPST pFCPST vFCPST ", deson = "vICMSDeson motDesICMS ";
  const std::string st = J({kST});
  // In this group pRedBC comes after vBC, as it does for 90, while for 20, 51 and 70 it comes
  // before. The lists are not interchangeable even where they hold the same names.
  const std::string g10_3 = J({"modBC vBC pRedBC pICMS vICMS", kST, "pBCOp UFST"});
  const std::string g10_4 = J({"modBC vBC pRedBC pICMS vICMS", fcp, kST, fcpst, "pBCOp UFST"});
  const std::string g90_3 = J({"modBC vBC pRedBC pICMS vICMS", kST});
  const std::string g90_4 = J({"modBC vBC pRedBC pICMS vICMS", fcp, kST, fcpst});
  const std::string ret4 = "vBCSTRet pST vICMSSTRet vBCFCPSTRet pFCPSTRet vFCPSTRet pRedBCEfet vBCEfet pICMSEfet vICMSEfet";
  const std::string rep = "vBCSTRet vICMSSTRet vBCSTDest vICMSSTDest";
  const std::string g70 = J({"modBC pRedBC vBC pICMS vICMS"});
  // A situation is listed with the layouts to be checked for it. CST 20 has no relief fields in
  // 3.00, gains vICMSDeson and motDesICMS in 3.10, and the three FCP fields in 4.00. CST 40 writes
  // its relief as vICMS in 3.00 and as vICMSDeson from 3.10.
  const std::vector<Linha> linhas = {
      {cst00, {{2.0, "ICMS00", kProprio}, {4.0, "ICMS00", "modBC vBC pICMS vICMS pFCP vFCP"}}},
      {cst10, {{3.1, "ICMS10", g10_3}, {4.0, "ICMS10", g10_4}}},
      {cstPart10, {{3.1, "ICMSPart", g10_3}, {4.0, "ICMSPart", g10_4}}},
      {cst20, {{3.0, "ICMS20", "modBC pRedBC vBC pICMS vICMS"},
               {3.1, "ICMS20", "modBC pRedBC vBC pICMS vICMS vICMSDeson motDesICMS"},
               {4.0, "ICMS20", J({"modBC pRedBC vBC pICMS vICMS", fcp, deson})}}},
      {cst30, {{3.0, "ICMS30", st}, {4.0, "ICMS30", st + fcpst + deson}}},
      {cst40, {{3.0, "ICMS40", "vICMS motDesICMS"}, {3.1, "ICMS40", "vICMSDeson motDesICMS"}}},
      {cst41, {{4.0, "ICMS40", "vICMSDeson motDesICMS"}}},
      {cst50, {{2.0, "ICMS40", "vICMS motDesICMS"}, {4.0, "ICMS40", "vICMSDeson motDesICMS"}}},
      {cst51, {{3.1, "ICMS51", "modBC pRedBC vBC pICMS vICMSOp pDif vICMSDif vICMS"},
               {4.0, "ICMS51", "modBC pRedBC vBC pICMS vICMSOp pDif vICMSDif vICMS " + fcp}}},
      {cst60, {{1.1, "ICMS60", "vBCST vICMSST"}, {3.1, "ICMS60", "vBCSTRet vICMSSTRet"}, {4.0, "ICMS60", ret4}}},
      {cst70, {{2.0, "ICMS70", g70 + st}, {3.0, "ICMS70", g70 + st + deson},
               {4.0, "ICMS70", g70 + fcp + st + fcpst + deson}}},
      {cst80, {{4.0, "ICMS80", ""}}},
      {cst81, {{4.0, "ICMS81", ""}}},
      {cst90, {{3.0, "ICMS90", g90_3 + "pBCOp UFST"}, {3.1, "ICMS90", g90_3 + deson + "pBCOp UFST"},
               {4.0, "ICMS90", g90_4 + deson + "pBCOp UFST"}}},
      {cstPart90, {{3.1, "ICMSPart", g90_3 + "pBCOp UFST"}, {4.0, "ICMSPart", g90_4 + "pBCOp UFST"}}},
      {cstRep41, {{3.1, "ICMSST", rep}, {4.0, "ICMSST", rep}}},
      // 3.10's ICMS60 has no place for the destination's values.
      {cstRep60, {{3.1, "ICMS60", "vBCSTRet vICMSSTRet"}, {4.0, "ICMSST", rep}}},
      {cst45, {{4.0, "ICMS", ""}}},
      {cstVazio, {{4.0, "ICMS", ""}}},
      {cstICMSOutraUF, {{4.0, "ICMS", ""}}},
      {cstICMSSN, {{4.0, "ICMS", ""}}},
      {cst02, {{4.0, "ICMS02", "qBCMono adRemICMS vICMSMono"}}},
      {cst15, {{4.0, "ICMS15",
                "qBCMono adRemICMS vICMSMono qBCMonoReten adRemICMSReten vICMSMonoReten pRedAdRem motRedAdRem"}}},
      {cst53, {{4.0, "ICMS53", "qBCMono adRemICMS vICMSMonoOp pDif vICMSMonoDif vICMSMono qBCMonoDif adRemICMSDif"}}},
      {cst61, {{4.0, "ICMS61", "qBCMonoRet adRemICMSRet vICMSMonoRet"}}},
  };
  // All rows share the filled group. A field missing from the output is therefore left out by the
  // layout or the situation, not because it was empty.
  const TICMS completo = ICMSCompleto();
  for (const Linha& l : linhas) {
    for (const CasoIcms& c : l.casos) {
      // The enum number is printed beside the text because the written code alone may not identify
      // the row: cstICMSOutraUF, for one, is written as 90.
      SCOPED_TRACE(testing::Message() << CSTIcmsToStr(static_cast<TnfeCSTIcms>(l.situacao)) << " #" << l.situacao
                                      << " layout " << c.versao);
      Conferir(false, l.situacao, c, completo);
    }
  }
}

TEST(NFeWICMS, GroupsByCsosnAndVersion) {
  const std::string st = J({kST});
  // Several codes share a group: 103, 300 and 400 are written in ICMSSN102, and 203 in ICMSSN202.
  // For 900 in layout 4.00 the FCP fields of the ST part appear, but not vBCFCP, pFCP or vFCP,
  // although the base sets them.
  const std::vector<Linha> linhas = {
      {csosn101, {{4.0, "ICMSSN101", "pCredSN vCredICMSSN"}}},
      {csosn102, {{4.0, "ICMSSN102", ""}}},
      {csosn103, {{3.1, "ICMSSN102", ""}}},
      {csosn300, {{4.0, "ICMSSN102", ""}}},
      {csosn400, {{4.0, "ICMSSN102", ""}}},
      {csosn201, {{3.1, "ICMSSN201", st + "pCredSN vCredICMSSN"},
                  {4.0, "ICMSSN201", st + "vBCFCPST pFCPST vFCPST pCredSN vCredICMSSN"}}},
      {csosn202, {{3.1, "ICMSSN202", st}, {4.0, "ICMSSN202", st + "vBCFCPST pFCPST vFCPST"}}},
      {csosn203, {{4.0, "ICMSSN202", st + "vBCFCPST pFCPST vFCPST"}}},
      {csosn500, {{3.1, "ICMSSN500", "vBCSTRet vICMSSTRet"},
                  {4.0, "ICMSSN500",
                   "vBCSTRet pST vICMSSTRet vBCFCPSTRet pFCPSTRet vFCPSTRet pRedBCEfet vBCEfet pICMSEfet vICMSEfet"}}},
      {csosn900, {{3.1, "ICMSSN900", J({"modBC vBC pRedBC pICMS vICMS", kST, "pCredSN vCredICMSSN"})},
                  {4.0, "ICMSSN900",
                   J({"modBC vBC pRedBC pICMS vICMS", kST, "vBCFCPST pFCPST vFCPST pCredSN vCredICMSSN"})}}},
      {csosnVazio, {{4.0, "ICMSSN", ""}}},
  };
  TICMS completo = ICMSCompleto();
  // Both fields are emptied for this table, so their absence from the list of 900 says nothing
  // about what the writer does when they are set.
  completo.UFST.clear();
  completo.pBCOp = Currency();
  for (const Linha& l : linhas) {
    for (const CasoIcms& c : l.casos) {
      SCOPED_TRACE(testing::Message() << "CSOSN #" << l.situacao << " layout " << c.versao);
      Conferir(true, l.situacao, c, completo);
    }
  }
}

TEST(NFeWICMS, EmptyGroupsWriteOnlyWhatIsSet) {
  struct Vazio {
    TnfeCSTIcms cst;
    double versao;
    const char* grupo;
    const char* campos;
  };
  // With nothing filled, CST 10 still writes its required fields and drops only the optional ones,
  // such as pRedBC, pMVAST and the FCP fields. In CST 90 and 51 the whole content is optional, so
  // only orig and CST remain.
  const Vazio casos[] = {
      {cst10, 4.0, "ICMS10", "modBC vBC pICMS vICMS modBCST vBCST pICMSST vICMSST"},
      // An empty UFST is refused by the schema: alerted and left out.
      {cstPart10, 4.0, "ICMSPart", "modBC vBC pICMS vICMS modBCST vBCST pICMSST vICMSST pBCOp"},
      {cst90, 4.0, "ICMS90", ""},
      {cst51, 4.0, "ICMS51", ""},
      {cst40, 3.1, "ICMS40", ""},
      {cst40, 3.0, "ICMS40", ""},
      {cst60, 4.0, "ICMS60", ""},
      {cst20, 4.0, "ICMS20", "modBC pRedBC vBC pICMS vICMS"},
  };
  for (const Vazio& c : casos) {
    SCOPED_TRACE(testing::Message() << CSTIcmsToStr(c.cst) << " layout " << c.versao);
    // A default TICMS takes the place of the filled one. The braces build the expected case in the
    // order version, group, fields.
    Conferir(false, c.cst, {c.versao, c.grupo, c.campos}, TICMS{});
  }
}

TEST(NFeWICMS, RatesKeepTheirPrecisionAndSituationsWithoutGroupAreAlerted) {
  TNFe nfe = NotaValida(4.0);
  TICMS& icms = nfe.Det[0].Imposto.ICMS;
  icms.CST = cstPart10;
  // Four decimals are given to tell the layouts apart: 4.00 writes 12.3456 as it is, while 3.00
  // rounds it to 12.35. Cutting it to two decimals would give 12.34.
  icms.pRedBC = Currency(12.3456);
  icms.pMVAST = Currency(40.1234);
  icms.UFST = "RJ";
  TNFeW w = Escritor(nfe);
  Gerar(w);
  EXPECT_EQ(Texto(w.Gerador.ArquivoFormatoXML, "//n:ICMSPart/n:pRedBC"), "12.3456");
  EXPECT_EQ(Texto(w.Gerador.ArquivoFormatoXML, "//n:ICMSPart/n:pMVAST"), "40.1234");
  nfe.infNFe.SetVersao(3.0);
  Gerar(w);
  EXPECT_EQ(Texto(w.Gerador.ArquivoFormatoXML, "//n:ICMSPart/n:pRedBC"), "12.35");

  nfe.infNFe.SetVersao(4.0);
  // This situation has no inner group of its own. The writer still puts out an element, named ICMS
  // like its parent and holding CST 90, and the N12 alert reports it, so Gerar must return false.
  icms.CST = cstICMSOutraUF;
  EXPECT_FALSE(Gerar(w));
  EXPECT_EQ(Texto(w.Gerador.ArquivoFormatoXML, "//n:ICMS/n:ICMS/n:CST"), "90");
  EXPECT_NE(Alertas(w).find("ID:N12/CST(Código da situação tributária) - Conteúdo inválido [ICMS]"), std::string::npos)
      << Alertas(w);
}

}  // namespace
}  // namespace kvt::nfe
