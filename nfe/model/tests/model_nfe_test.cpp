// The document model: its creation values, value semantics (a copy shares
// nothing with its source), the derived texts and the comparison.

#include <gtest/gtest.h>

#include <string>

#include "core/money/currency.h"
#include "nfe/model/document/nfe.h"
#include "nfe/model/reader/nfe_r.h"
#include "testing/nfe/documentos_nfe.h"

namespace kvt::nfe {
namespace {

namespace documentos = teste::documentos;

using core::Currency;

// The reader leaves some of these values in place when a note lacks the element, such as the
// country of an address, so changing a default here also changes what such notes read as.
TEST(ModeloNFe, ValoresDeCriacao) {
  const TNFe nfe;
  EXPECT_EQ(nfe.infNFe.Versao(), 2.0);
  EXPECT_EQ(nfe.infNFe.VersaoStr(), "versao=\"2.00\"");
  EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
  EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
  EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
  EXPECT_EQ(nfe.Dest.indIEDest, inContribuinte);
  EXPECT_EQ(nfe.Ide.tpAmb, taProducao);
  EXPECT_EQ(nfe.Ide.indPag, ipVista);
  EXPECT_EQ(nfe.Ide.dEmiFuso, "");
  EXPECT_TRUE(nfe.Det.empty());
  EXPECT_TRUE(nfe.autXML.empty());
  EXPECT_TRUE(nfe.Ide.NFref.empty());
  EXPECT_EQ(nfe.pag.Count(), 0);
  EXPECT_EQ(nfe.pag.vTroco, Currency());
  EXPECT_EQ(nfe.Transp.modFrete, mfContaEmitente);
  EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, RTISSMicroempresaMunicipal);
}

// A new item starts with cst00 and an empty CSOSN, so the CST alone does not show that a tax group
// was ever filled in.
TEST(ModeloNFe, ValoresDeCriacaoDosItens) {
  TNFe nfe;
  const TDetCollectionItem& det = nfe.Det.emplace_back();
  EXPECT_EQ(det.Prod.indEscala, ieNenhum);
  EXPECT_EQ(det.Prod.IndTot, itSomaTotalNFe);
  EXPECT_EQ(det.Prod.veicProd.tpOP, toVendaConcessionaria);
  EXPECT_EQ(det.Prod.veicProd.condVeic, cvAcabado);
  EXPECT_EQ(det.Imposto.ICMS.CST, cst00);
  EXPECT_EQ(det.Imposto.ICMS.CSOSN, csosnVazio);
  EXPECT_EQ(det.Imposto.ICMS.motDesICMS, mdiTaxi);
  EXPECT_EQ(det.Imposto.IPI.CST, ipi00);
  EXPECT_EQ(det.Imposto.PIS.CST, pis01);
  EXPECT_EQ(det.Imposto.COFINS.CST, cof01);
  EXPECT_EQ(det.Imposto.ISSQN.indISS, iiExigivel);
  EXPECT_EQ(det.Imposto.ISSQN.indIncentivo, iiSim);
  EXPECT_EQ(det.Imposto.ISSQN.cSitTrib, ISSQNcSitTribVazio);

  // A payment that was never given a card brand already says bcVisa, so tBand has meaning only
  // together with the other card fields.
  const TpagCollectionItem& pagamento = nfe.pag.Add();
  EXPECT_EQ(pagamento.indPag, ipNenhum);
  EXPECT_EQ(pagamento.tPag, fpDinheiro);
  EXPECT_EQ(pagamento.tpIntegra, tiNaoInformado);
  EXPECT_EQ(pagamento.tBand, bcVisa);
  EXPECT_TRUE(nfe.Transp.Vol.emplace_back().Lacres.empty());
  EXPECT_EQ(TDICollectionItem().tpViaTransp, tvMaritima);
  EXPECT_EQ(TDICollectionItem().tpIntermedio, tiContaPropria);
  EXPECT_EQ(TprocRefCollectionItem().indProc, ipSEFAZ);
  EXPECT_EQ(TRefECF().modelo, ECFModRefVazio);
}

// The text has two decimals, so 3.1 becomes 3.10. Zero and negative versions fall back to 2.00.
TEST(ModeloNFe, TextoDaVersao) {
  struct Caso {
    double versao;
    const char* texto;
  };
  const Caso casos[] = {{4, "versao=\"4.00\""}, {3.1, "versao=\"3.10\""}, {0, "versao=\"2.00\""}, {-1, "versao=\"2.00\""}};
  for (const Caso& caso : casos) {
    TInfNFe inf;
    inf.SetVersao(caso.versao);
    EXPECT_EQ(inf.VersaoStr(), caso.texto) << caso.versao;
  }
  // One was never given a version and the other was set to 2. Equality follows the version as
  // read, so the two are equal.
  TInfNFe semVersao, dois;
  dois.SetVersao(2);
  EXPECT_TRUE(semVersao == dois);  // both read as 2.00
}

// The copy is made first and the source changed afterwards, at several depths: a reference, an
// import addition inside an item, the seals of a volume, the change of the payments and the
// signature. A collection held by shared pointer at one of these places would let its change show
// through in copia.
TEST(ModeloNFe, CopiaNaoCompartilhaNada) {
  TNFe origem;
  origem.SetXMLString(documentos::DocumentoNFeProc(4));
  const TNFe copia = origem;
  EXPECT_TRUE(copia == origem);
  EXPECT_EQ(copia.Det.size(), 4u);
  EXPECT_EQ(copia.Ide.NFref.size(), origem.Ide.NFref.size());
  EXPECT_EQ(copia.pag.Count(), 2);
  EXPECT_EQ(copia.autXML.size(), 3u);

  origem.Ide.NFref[1].RefNF.nNF = 999;
  origem.Det[1].Prod.DI[0].adi[0].cFabricante = "OUTRO";
  origem.Transp.Vol[0].Lacres.clear();
  origem.pag.vTroco = Currency(1);
  origem.signature.DigestValue.clear();
  // The comparison has to notice the changes too, or the equality before them would prove little.
  EXPECT_FALSE(copia == origem);
  EXPECT_EQ(copia.Ide.NFref[1].RefNF.nNF, 456);
  EXPECT_EQ(copia.Det[1].Prod.DI[0].adi[0].cFabricante, "FAB-A");
  EXPECT_EQ(copia.Transp.Vol[0].Lacres.size(), 2u);
  EXPECT_EQ(copia.pag.vTroco, Currency(5));
  EXPECT_FALSE(copia.signature.DigestValue.empty());
}

// The source list is emptied and then destroyed at the end of the block, so nfe.autXML must own
// its entries by then.
TEST(ModeloNFe, ColecaoAtribuidaEhCopiada) {
  TNFe nfe;
  {
    TautXMLCollection outra{{"11222333000181"}, {"12345678909"}};
    nfe.autXML = outra;
    outra.clear();
  }
  EXPECT_EQ(nfe.autXML, (TautXMLCollection{{"11222333000181"}, {"12345678909"}}));

  TpagCollection pagamentos;
  pagamentos.vTroco = Currency(2.5);
  pagamentos.Add().tPag = fpCheque;
  // TpagCollection carries vTroco besides its items, and the assignment has to bring both.
  nfe.pag = pagamentos;
  EXPECT_EQ(nfe.pag, pagamentos);
  pagamentos[0].tPag = fpOutro;
  EXPECT_EQ(nfe.pag[0].tPag, fpCheque);
  // The collection holds one payment, so index 1 is just past the end. Access is bounds-checked
  // and throws where a plain vector index would be undefined.
  EXPECT_THROW(nfe.pag[1], std::out_of_range);
}

// Gerador holds working state of the XML writing and not content of the note, so differences in
// its text or alerts do not count. A field of the block itself, such as nProt, does.
TEST(ModeloNFe, ComparacaoIgnoraOsGeradoresDosBlocos) {
  TNFe a, b;
  b.signature.Gerador.ArquivoFormatoXML = "<Signature/>";
  b.procNFe.Gerador.ListaDeAlertas.push_back("alerta");
  EXPECT_TRUE(a == b);
  b.procNFe.nProt = "1";
  EXPECT_FALSE(a == b);
}

// A single digit is padded before the lookup, so 1 finds 01. A code without a description comes
// back exactly as given: 0 stays 0 and does not turn into 00, and 2A is not read as 2.
TEST(ModeloNFe, DescricaoDoCombustivel) {
  const std::pair<const char*, const char*> casos[] = {
      {"02", "02 - GASOLINA"}, {"1", "01 - ALCOOL"},           {"18", "18 - GASOLINA/ELETRICO"},
      {"99", "99"},            {"X", "X"},                     {"0", "0"},
      {"", ""},                {"2A", "2A"},
  };
  for (const auto& [codigo, texto] : casos) {
    TveicProd veiculo;
    veiculo.tpComb = codigo;
    EXPECT_EQ(veiculo.CombDescricao(), texto) << codigo;
  }
}

// SetXMLString neither swallows nor wraps the exception, so callers catch the reader's own type.
TEST(ModeloNFe, SetXMLStringPassaOsErrosDoLeitor) {
  TNFe nfe;
  EXPECT_THROW(nfe.SetXMLString("<NFe><infNFe versao=\"4.00\"/></NFe>"), ErroLeituraNFe);
}

}  // namespace
}  // namespace kvt::nfe
