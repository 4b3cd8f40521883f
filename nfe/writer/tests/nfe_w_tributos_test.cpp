// The taxes of an item besides ICMS: IPI, II, PIS, COFINS and their
// substitution groups, ISSQN, ICMSUFDest and impostoDevol.

#include <gtest/gtest.h>

#include "testing/nfe/escrita_nfe.h"

namespace kvt::nfe {
namespace {

using namespace teste;
using core::Currency;
using V = std::vector<std::string>;

// Runs the writer over a note whose first item has its taxes changed step by step, and checks
// which groups come out, with which fields and alerts. The fixture owns the note and a writer
// bound to it, so a test changes the model through a reference, asks for the XML again and sees
// the effect. Each request for the XML is a full run, and the alerts and text kept in the writer
// belong to the latest one. Tests must therefore read the alerts after the run they mean and
// before the next.
struct EscritaTributos {
  TNFe nfe;
  TNFeW w;
  // The writer is built from the member, not from the parameter, which has been moved from and
  // ends with the constructor. Members are initialised in the order they are declared, so nfe has
  // to stay declared before w.
  explicit EscritaTributos(TNFe n) : nfe(std::move(n)), w(Escritor(nfe)) {}
  TImposto& imposto() { return nfe.Det[0].Imposto; }
  // Returns a reference into the writer, so the text changes with the next run. Tests that go on
  // using it after another call take a copy into a local string.
  const std::string& xml() {
    Gerar(w);
    return w.Gerador.ArquivoFormatoXML;
  }
};

TEST(NFeWTributos, IpiGroupAndTheDefaultEnquadramento) {
  EscritaTributos e(NotaValida(4.0));
  // The reference stays on the model for the whole test: it shows the cEnq the writer fills in,
  // and the later reset through it changes the note itself.
  TIPI& ipi = e.imposto().IPI;
  EXPECT_EQ(Contar(e.xml(), "//n:IPI"), 0u);  // untouched
  EXPECT_EQ(ipi.cEnq, "");

  // The values agree: 10% of 10 is 1, and the same 1 goes to the note's total. The clEnq set with
  // them is left out in 4.00 and appears before cEnq once the version is 3.10.
  ipi.vIPI = Currency(1);
  ipi.vBC = Currency(10);
  ipi.pIPI = Currency(10);
  ipi.clEnq = "ABC";
  e.nfe.Total.ICMSTot.vIPI = Currency(1);
  const std::string xml = e.xml();
  EXPECT_EQ(Filhos(xml, "//n:IPI"), (V{"cEnq", "IPITrib"}));
  EXPECT_EQ(Texto(xml, "//n:IPI/n:cEnq"), "999");
  EXPECT_EQ(Filhos(xml, "//n:IPITrib"), (V{"CST", "vBC", "pIPI", "vIPI"}));
  EXPECT_EQ(ipi.cEnq, "999");  // the documented change to the model
  EXPECT_EQ(ErrosEsquema(xml), "") << Alertas(e.w);

  e.nfe.infNFe.SetVersao(3.1);
  EXPECT_EQ(Filhos(e.xml(), "//n:IPI"), (V{"clEnq", "cEnq", "IPITrib"}));

  // Both forms: alerted, written in the unit form.
  ipi.qUnid = Currency(2);
  ipi.vUnid = Currency(0.5);
  EXPECT_EQ(Filhos(e.xml(), "//n:IPITrib"), (V{"CST", "qUnid", "vUnid", "vIPI"}));
  EXPECT_NE(Alertas(e.w).find("ID:O07/IPITrib(IPI Tributável) - As TAG <vBC> e <pIPI> não podem ser informadas em "
                              "conjunto com as TAG <qUnid> e <vUnid>."),
            std::string::npos);

  // The reset drops the amounts, so the CST alone selects the IPINT form. With model 65 the same
  // data then gives no IPI group at all.
  ipi = TIPI{};
  ipi.CST = ipi53;
  EXPECT_EQ(Filhos(e.xml(), "//n:IPI/n:IPINT"), V{"CST"});
  e.nfe.Ide.modelo = 65;
  EXPECT_EQ(Contar(e.xml(), "//n:IPI"), 0u);
}

TEST(NFeWTributos, ImportTax) {
  EscritaTributos e(NotaValida());
  EXPECT_EQ(Contar(e.xml(), "//n:II"), 0u);
  // A single amount opens the group, and its four fields are then all written.
  e.imposto().II.vII = Currency(3);
  EXPECT_EQ(Filhos(e.xml(), "//n:II"), (V{"vBC", "vDespAdu", "vII", "vIOF"}));
}

TEST(NFeWTributos, PisAndCofinsByCst) {
  struct Caso {
    TnfeCstPis cst;
    int modelo;
    bool valores;
    const char* grupo;  // empty: no group
    const char* campos;
  };
  const Caso casos[] = {
      {pis01, 55, true, "PISAliq", "CST vBC pPIS vPIS"},
      {pis03, 55, true, "PISQtde", "CST qBCProd vAliqProd vPIS"},
      {pis07, 55, false, "PISNT", "CST"},
      {pis99, 55, false, "PISOutr", "CST vBC pPIS vPIS"},
      {pis01, 65, false, "", ""},
      {pis07, 65, false, "PISNT", "CST"},
      {pis49, 65, false, "PISOutr", "CST vBC pPIS vPIS"},
      {pis50, 65, false, "", ""},
  };
  // The same table serves PIS and COFINS. Its model 65 rows have no amounts: pis01 and pis50 then
  // lose their groups, while pis07 and pis49 keep theirs.
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << CstPisToStr(c.cst) << " model " << c.modelo);
    TNFe nfe = NotaValida(4.0, c.modelo);
    TImposto& imp = nfe.Det[0].Imposto;
    imp.PIS = TPIS{};
    imp.PIS.CST = c.cst;
    imp.COFINS = TCOFINS{};
    // The cast relies on both enumerations listing their codes in the same order; inserting a
    // value in just one of them would make this test compare different codes.
    imp.COFINS.CST = static_cast<TnfeCstCofins>(c.cst);
    if (c.valores) {
      // Both the percentage and the quantity fields get 1, so it is the CST that decides which are
      // written: pis01 takes vBC and pPIS, pis03 takes qBCProd and vAliqProd.
      imp.PIS.vBC = imp.PIS.pPIS = imp.PIS.vPIS = imp.PIS.qBCProd = imp.PIS.vAliqProd = Currency(1);
      imp.COFINS.vBC = imp.COFINS.pCOFINS = imp.COFINS.vCOFINS = imp.COFINS.qBCProd = imp.COFINS.vAliqProd =
          Currency(1);
    }
    EscritaTributos e(nfe);
    const std::string xml = e.xml();
    if (*c.grupo == 0) {
      EXPECT_EQ(Contar(xml, "//n:PIS | //n:COFINS"), 0u);
      continue;
    }
    EXPECT_EQ(Filhos(xml, "//n:PIS"), V{c.grupo});
    std::string cofins = c.grupo;
    // Swapping the first three letters gives the COFINS name of the group, for example PISAliq
    // becomes COFINSAliq.
    cofins.replace(0, 3, "COFINS");
    EXPECT_EQ(Filhos(xml, "//n:COFINS"), V{cofins});
    EXPECT_EQ(Filhos(xml, "//n:PIS/*"), Palavras(c.campos));
  }
}

TEST(NFeWTributos, OtherOperationsWithBothForms) {
  EscritaTributos e(NotaValida());
  TPIS& pis = e.imposto().PIS;
  pis = TPIS{};
  pis.CST = pis99;
  // The quantity form alone, 2 units at 0.1 giving 0.2, is accepted without alerts.
  pis.qBCProd = Currency(2);
  pis.vAliqProd = Currency(0.1);
  pis.vPIS = Currency(0.2);
  EXPECT_EQ(Filhos(e.xml(), "//n:PISOutr"), (V{"CST", "qBCProd", "vAliqProd", "vPIS"}));
  EXPECT_EQ(Alertas(e.w), "");
  EXPECT_EQ(ErrosEsquema(e.w.Gerador.ArquivoFormatoXML), "");

  // A base without its rate already counts as mixing the two forms. The quantity form is still the
  // one written, now with an alert.
  pis.vBC = Currency(10);
  EXPECT_EQ(Filhos(e.xml(), "//n:PISOutr"), (V{"CST", "qBCProd", "vAliqProd", "vPIS"}));
  EXPECT_EQ(Alertas(e.w), "TAG:<det nItem=\"1\"><imposto><PIS> ID:Q05/PISOutr(Grupo PIS outras operações) - As TAG "
                          "<vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>.\n");
}

TEST(NFeWTributos, SubstitutionGroups) {
  EscritaTributos e(NotaValida());
  TPISST& st = e.imposto().PISST;
  st.vPIS = Currency(1);  // an amount without its base: nowhere to go
  std::string xml = e.xml();
  EXPECT_EQ(Contar(xml, "//n:PISST"), 0u);
  EXPECT_EQ(Alertas(e.w), "TAG:<det nItem=\"1\"><imposto> ID:R06/vPIS(Valor do PIS) - Conteúdo inválido [PISST].\n");

  st.vBc = Currency(10);
  st.pPis = Currency(1);
  xml = e.xml();
  EXPECT_EQ(Filhos(xml, "//n:PISST"), (V{"vBC", "pPIS", "vPIS"}));
  EXPECT_EQ(Alertas(e.w), "");
  EXPECT_EQ(ErrosEsquema(xml), "");

  // Unlike PISOutr, mixed forms here are not reduced to one: the percentage group is written first
  // and a second PISST carries the quantity form, again with an alert.
  st.qBCProd = Currency(1);
  xml = e.xml();
  EXPECT_EQ(Contar(xml, "//n:PISST"), 2u);
  EXPECT_EQ(Filhos(xml, "//n:PISST[2]"), (V{"qBCProd", "vAliqProd", "vPIS"}));
  EXPECT_NE(Alertas(e.w).find("ID:R01/PISST(Grupo PIS outras operações)"), std::string::npos);

  TCOFINSST& cst = e.imposto().COFINSST;
  cst.qBCProd = Currency(1);
  cst.vAliqProd = Currency(1);
  cst.vCOFINS = Currency(1);
  xml = e.xml();
  EXPECT_EQ(Filhos(xml, "//n:COFINSST"), (V{"qBCProd", "vAliqProd", "vCOFINS"}));
  EXPECT_EQ(Filhos(xml, "//n:imposto"), (V{"ICMS", "PIS", "PISST", "PISST", "COFINS", "COFINSST"}));
}

TEST(NFeWTributos, ServiceItems) {
  struct Caso {
    double versao;
    TnfeISSQNcSitTrib sitTrib;
    const char* imposto;
    const char* issqn;
  };
  const Caso casos[] = {
      {2.0, ISSQNcSitTribNORMAL, "ISSQN PIS COFINS", "vBC vAliq vISSQN cMunFG cListServ cSitTrib"},
      {3.0, ISSQNcSitTribNORMAL, "IPI ISSQN PIS COFINS", "vBC vAliq vISSQN cMunFG cListServ"},
      {3.0, ISSQNcSitTribVazio, "ICMS IPI PIS COFINS", ""},
      {3.1, ISSQNcSitTribVazio, "IPI ISSQN PIS COFINS",
       "vBC vAliq vISSQN cMunFG cListServ indISS indIncentivo"},
      {4.0, ISSQNcSitTribVazio, "IPI ISSQN PIS COFINS",
       "vBC vAliq vISSQN cMunFG cListServ indISS indIncentivo"},
  };
  // In 3.0 cSitTrib decides whether the item is a service, so the empty one falls back to ICMS;
  // from 3.1 on it may be empty and ISSQN still appears. IPI is filled in all rows, yet 2.0 writes
  // none for a service.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.versao);
    TNFe nfe = NotaValida(c.versao);
    TImposto& imp = nfe.Det[0].Imposto;
    imp.ISSQN.cSitTrib = c.sitTrib;
    // The service code has a dot from 3.1 on and none before, and it must reach the XML exactly as
    // given.
    imp.ISSQN.cListServ = c.versao >= 3.1 ? "14.01" : "1401";
    imp.ISSQN.cMunFG = 9999999;
    imp.ISSQN.vBC = Currency(10);
    imp.ISSQN.vAliq = Currency(5);
    imp.ISSQN.vISSQN = Currency(0.5);
    imp.IPI.vIPI = Currency(1);
    nfe.Det[0].Prod.CFOP = "5933";
    nfe.Det[0].Prod.NCM = "00";
    EscritaTributos e(nfe);
    const std::string xml = e.xml();
    EXPECT_EQ(Filhos(xml, "//n:imposto"), Palavras(c.imposto));
    if (*c.issqn != 0) {
      EXPECT_EQ(Filhos(xml, "//n:ISSQN"), Palavras(c.issqn));
      EXPECT_EQ(Texto(xml, "//n:ISSQN/n:cListServ"), imp.ISSQN.cListServ);
    }
    if (c.versao >= 4.0) {
      EXPECT_EQ(ErrosEsquema(xml), "") << Alertas(e.w);
    }
  }
}

TEST(NFeWTributos, ServiceMunicipalityIsCheckedAndStillWritten) {
  TNFe nfe = NotaValida(4.0);
  TISSQN& iss = nfe.Det[0].Imposto.ISSQN;
  iss.cListServ = "14.01";
  // Differs from the 3550308 used elsewhere in these tests by its last digit alone, which is
  // enough for the alert; the value is written all the same.
  iss.cMunFG = 3550309;
  EscritaTributos e(nfe);
  EXPECT_EQ(Texto(e.xml(), "//n:ISSQN/n:cMunFG"), "3550309");
  EXPECT_EQ(Alertas(e.w),
            "TAG:<det nItem=\"1\"><imposto><ISSQN> ID:U05/cMunFG(Código do Município FG) - Conteúdo inválido.\n");
}

TEST(NFeWTributos, DestinationShareAndReturnedGoods) {
  EscritaTributos e(NotaValida(3.1));
  TICMSUFDest& uf = e.imposto().ICMSUFDest;
  // The base and the interstate rate do not open the group. It appears once pICMSInterPart is set,
  // and then with all its eight fields, the unset ones included.
  uf.vBCUFDest = Currency(10);
  uf.pICMSInter = Currency(12);
  EXPECT_EQ(Contar(e.xml(), "//n:ICMSUFDest"), 0u);
  uf.pICMSInterPart = Currency(100);
  EXPECT_EQ(Filhos(e.xml(), "//n:ICMSUFDest"),
            (V{"vBCUFDest", "pFCPUFDest", "pICMSUFDest", "pICMSInter", "pICMSInterPart", "vFCPUFDest", "vICMSUFDest",
               "vICMSUFRemet"}));
  EXPECT_EQ(Texto(e.w.Gerador.ArquivoFormatoXML, "//n:ICMSUFDest/n:pICMSInter"), "12.00");
  EXPECT_EQ(Texto(e.w.Gerador.ArquivoFormatoXML, "//n:ICMSUFDest/n:pICMSInterPart"), "100.0000");

  e.nfe.infNFe.SetVersao(4.0);
  // The returned share and the return purpose together bring impostoDevol, after imposto. No IPI
  // amount was given, so vIPIDevol is 0.00.
  e.nfe.Det[0].pDevol = Currency(50);
  e.nfe.Ide.finNFe = fnDevolucao;
  const std::string xml = e.xml();
  EXPECT_EQ(Filhos(xml, "//n:ICMSUFDest")[1], "vBCFCPUFDest");
  EXPECT_EQ(Filhos(xml, "//n:det"), (V{"prod", "imposto", "impostoDevol"}));
  EXPECT_EQ(Texto(xml, "//n:impostoDevol/n:IPI/n:vIPIDevol"), "0.00");
  EXPECT_EQ(ErrosEsquema(xml), "");
}

}  // namespace
}  // namespace kvt::nfe
