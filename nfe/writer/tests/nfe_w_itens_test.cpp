// Items: product fields by version, barcodes, numbering, import and
// export details, batches, and the specific-product groups.

#include <gtest/gtest.h>

#include "testing/nfe/escrita_nfe.h"

namespace kvt::nfe {
namespace {

using namespace teste;
using core::Currency;
using core::DateTime;
using V = std::vector<std::string>;

// The same note is written under 4.00, 3.10 and 1.10 through one writer. It works on nfe itself,
// so changes made through p or SetVersao take effect at the next Gerar.
TEST(NFeWItens, ProductFieldsByVersion) {
  TNFe nfe = NotaValida(4.0);
  TProd& p = nfe.Det[0].Prod;
  p.vUnCom = 1.5;
  // CEST and nItemPed are given with punctuation on purpose: the writer keeps the digits, so
  // 28.038.00 becomes 2803800 and 00-0001 becomes 000001.
  p.CEST = "28.038.00";
  p.indEscala = ieRelevante;
  p.CNPJFab = "11222333000181";
  p.cBenef = "SP123456";
  p.vDesc = Currency(1);
  p.xPed = "PED-1";
  p.nItemPed = "00-0001";
  TNFeW w = Escritor(nfe);
  ASSERT_TRUE(Gerar(w)) << Alertas(w);
  std::string xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(ErrosEsquema(xml), "");
  // Filhos lists the names in document order, so this checks the sequence as well as the presence.
  // The parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(Filhos(xml, "//n:prod"),
            (V{"cProd", "cEAN", "xProd", "NCM", "CEST", "indEscala", "CNPJFab", "cBenef", "CFOP", "uCom", "qCom",
               "vUnCom", "vProd", "cEANTrib", "uTrib", "qTrib", "vUnTrib", "vDesc", "indTot", "xPed", "nItemPed"}));
  EXPECT_EQ(Texto(xml, "//n:prod/n:vUnCom"), "1.5000000000");
  EXPECT_EQ(Texto(xml, "//n:prod/n:CEST"), "2803800");
  EXPECT_EQ(Texto(xml, "//n:prod/n:nItemPed"), "000001");

  p.CEST.clear();  // without CEST, neither scale nor maker; cBenef stays
  Gerar(w);
  // Index 4 is the place right after NCM, where CEST stood above. Finding cBenef there shows that
  // CEST, indEscala and CNPJFab are all gone.
  EXPECT_EQ(Filhos(w.Gerador.ArquivoFormatoXML, "//n:prod")[4], "cBenef");

  // CEST returns, and the 3.10 run shows that it is written there without indEscala or cBenef,
  // which the model still holds.
  p.CEST = "2803800";
  nfe.infNFe.SetVersao(3.1);
  Gerar(w);
  xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(Contar(xml, "//n:prod/n:cBenef | //n:prod/n:indEscala"), 0u);
  EXPECT_EQ(Filhos(xml, "//n:prod")[4], "CEST");

  nfe.infNFe.SetVersao(1.1);
  Gerar(w);
  // The same 1.5 that had ten decimals in 4.00 has four in 1.10.
  EXPECT_EQ(Texto(w.Gerador.ArquivoFormatoXML, "//n:prod/n:vUnCom"), "1.5000");
  EXPECT_EQ(Contar(w.Gerador.ArquivoFormatoXML, "//n:prod/n:indTot"), 0u);
}

TEST(NFeWItens, Barcodes) {
  struct Caso {
    double versao;
    const char* codigo;
    const char* alerta;  // empty: none
  };
  // The check digit decides the second and third rows. With weights 1 and 3 in turn, the first
  // twelve digits of 7891000315507 add up to 73, so 7 completes 80 and 8 does not. The fifth row
  // has an accepted length, 12, but its last digit fails the same kind of sum. An empty code is
  // alerted in 4.00 and accepted in 3.10.
  const Caso casos[] = {
      {4.0, "SEM GTIN", ""},
      {4.0, "7891000315507", ""},
      {4.0, "7891000315508", "Código GTIN inválido."},
      {4.0, "78910A0315507", "Código GTIN inválido, o código GTIN deve conter somente números."},
      {4.0, "789100031550", "Código GTIN inválido."},
      {4.0, "12345", "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres."},
      {4.0, "", "Nenhum valor informado"},
      {3.1, "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    TNFe nfe = NotaValida(c.versao);
    nfe.Det[0].Prod.cEAN = c.codigo;
    TNFeW w = Escritor(nfe);
    Gerar(w);
    // What the schema refuses (letters, a length no GTIN has) is left out.
    const bool recusado = std::string_view(c.codigo) == "78910A0315507" || std::string_view(c.codigo) == "12345";
    // Textos gives a list so that a missing element differs from an empty one: the empty code is
    // still written as an empty tag. A number with a wrong check digit is written too, together
    // with its alert.
    EXPECT_EQ(Textos(w.Gerador.ArquivoFormatoXML, "//n:prod/n:cEAN"), recusado ? V{} : V{c.codigo});
    if (*c.alerta == 0) {
      EXPECT_EQ(Alertas(w), "");
    } else {
      // The writer adds its own full stop, so a message that already ends with one is expected
      // here with two.
      EXPECT_EQ(Alertas(w), std::string("TAG:<det nItem=\"1\"><prod> ID:I03/cEAN(Código de Barra do Item) - ") +
                                c.alerta + ".\n");
    }
  }
}

TEST(NFeWItens, ItemsKeepTheirNumbersAndOrder) {
  TNFe nfe = NotaValida();
  // The numbers are compared with the positions 1, 2 and 3: 5 and 9 do not match and give the two
  // alerts, and 2 does. Nothing is renumbered or sorted.
  nfe.Det = {ItemValido(5), ItemValido(2), ItemValido(9)};
  TNFeW w = Escritor(nfe);
  EXPECT_FALSE(Gerar(w));
  EXPECT_EQ(Textos(w.Gerador.ArquivoFormatoXML, "//n:det/@nItem"), (V{"5", "2", "9"}));
  EXPECT_EQ(Textos(w.Gerador.ArquivoFormatoXML, "//n:det/n:prod/n:cProd"), (V{"P5", "P2", "P9"}));
  EXPECT_EQ(w.Gerador.ListaDeAlertas.size(), 2u) << Alertas(w);  // item 2 stands in its place
  EXPECT_EQ(w.Gerador.ListaDeAlertas[0],
            "TAG:<det nItem=\"5\"> ID:H02/nItem(Numero do item) - Conteúdo inválido [5].");

  nfe.Det = {ItemValido(1), ItemValido(2), ItemValido(3)};
  EXPECT_TRUE(Gerar(w)) << Alertas(w);
}

TEST(NFeWItens, ImportDeclarations) {
  TNFe nfe = NotaValida();
  nfe.Det[0].Prod.CFOP = "3102";
  TDICollectionItem di;
  di.nDi = "2612345678";  // neither form of the number
  di.dDi = DateTime::FromDate(2026, 1, 10);
  di.xLocDesemb = "SANTOS";
  di.UFDesemb = "SP";
  di.dDesemb = DateTime::FromDate(2026, 1, 12);
  // By sea the vAFRMM value is written even when it is zero; the second run goes by air, where the
  // element disappears.
  di.tpViaTransp = tvMaritima;
  di.tpIntermedio = tiContaPropria;
  di.UFTerceiro = "XX";
  di.cExportador = "EXP1";
  di.adi.push_back({1, 1, "FABRICANTE", Currency(), "999999999"});
  nfe.Det[0].Prod.DI.push_back(di);
  TNFeW w = Escritor(nfe);
  Gerar(w);
  std::string xml = w.Gerador.ArquivoFormatoXML;
  // The state "XX", which the schema refuses, is left out.
  EXPECT_EQ(Filhos(xml, "//n:DI"), (V{"nDI", "dDI", "xLocDesemb", "UFDesemb", "dDesemb", "tpViaTransp", "vAFRMM",
                                      "tpIntermedio", "cExportador", "adi"}));
  EXPECT_EQ(Texto(xml, "//n:DI/n:vAFRMM"), "0.00");
  EXPECT_EQ(Filhos(xml, "//n:det/n:imposto"), (V{"ICMS", "II", "PIS", "COFINS"}));  // CFOP 3: II with zeros
  for (const char* alerta : {"ID:I19/nDI", "ID:I23e/UFTerceiro", "ID:I29a/nDraw"}) {
    EXPECT_NE(Alertas(w).find(alerta), std::string::npos) << alerta << "\n" << Alertas(w);
  }
  // Together with the search by ID above, the count shows that there is no fourth alert.
  EXPECT_EQ(w.Gerador.ListaDeAlertas.size(), 3u) << Alertas(w);

  // The reference goes to the declaration inside the note. The local di was copied by push_back,
  // so changing it now would not reach the writer.
  TDICollectionItem& d = nfe.Det[0].Prod.DI[0];
  d.nDi = "22612345670";  // the form with a check digit, in 2026
  d.UFTerceiro.clear();
  d.adi[0].nDraw = "261234560";
  d.tpViaTransp = tvAerea;
  EXPECT_TRUE(Gerar(w)) << Alertas(w);
  xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(Contar(xml, "//n:DI/n:vAFRMM"), 0u);
  EXPECT_EQ(ErrosEsquema(xml), "");
}

TEST(NFeWItens, ExportDetailsAndBatches) {
  TNFe nfe = NotaValida(4.0);
  TProd& p = nfe.Det[0].Prod;
  // The two entries are complementary: the first has only nDraw and must not produce an exportInd
  // group, the second has only the export data and must not produce an nDraw.
  p.detExport.push_back({"261234560", "", "", Currency()});
  p.detExport.push_back({"", "261234567001", "35240311222333000181550010000001231123456788", Currency(3)});
  p.rastro.push_back({"L1", Currency(1.5), DateTime::FromDate(2026, 1, 1), DateTime::FromDate(2027, 1, 1), ""});
  TNFeW w = Escritor(nfe);
  EXPECT_TRUE(Gerar(w)) << Alertas(w);
  std::string xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(ErrosEsquema(xml), "");
  EXPECT_EQ(Filhos(xml, "//n:detExport[1]"), V{"nDraw"});
  EXPECT_EQ(Filhos(xml, "//n:detExport[2]/n:exportInd"), (V{"nRE", "chNFe", "qExport"}));
  EXPECT_EQ(Texto(xml, "//n:rastro/n:qLote"), "1.500");

  // The key and the quantity stay filled, so the entry still describes an export and the missing
  // nRE is alerted. The same run shows that 3.10 has no batch group.
  p.detExport[1].nRE = "";
  nfe.infNFe.SetVersao(3.1);
  Gerar(w);
  xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(Contar(xml, "//n:rastro"), 0u);
  EXPECT_NE(Alertas(w).find("ID:I53/nRE"), std::string::npos) << Alertas(w);
}

TEST(NFeWItens, RecopiAndNve) {
  TNFe nfe = NotaValida(4.0);
  TProd& p = nfe.Det[0].Prod;
  // This number is valid: the exact comparison of the alerts below leaves room only for the one
  // about NVE. Changing its last digit from 7 to 8 is enough to have it refused.
  p.nRECOPI = "12345678901234567837";
  p.NVE = {{"AA0001"}, {"ab0001"}};
  TNFeW w = Escritor(nfe);
  Gerar(w);
  EXPECT_EQ(Textos(w.Gerador.ArquivoFormatoXML, "//n:prod/n:NVE"), (V{"AA0001"}));  // the schema refuses lower case
  EXPECT_EQ(Alertas(w), "TAG:<det nItem=\"1\"><prod> ID:I05a/NVE(Nomenclatura de Valor Aduaneiro e Estatística) - "
                        "Conteúdo inválido.\n");
  // Removes the lower-case entry, so that the only alert left can be the one for the RECOPI
  // number.
  p.NVE.resize(1);
  p.nRECOPI = "12345678901234567838";
  Gerar(w);
  EXPECT_EQ(Alertas(w), "TAG:<det nItem=\"1\"><prod> ID:L109/nRECOPI(Número do RECOPI) - Conteúdo inválido.\n");
}

TEST(NFeWItens, VehicleMedicineWeapon) {
  TNFe nfe = NotaValida(4.0);
  TProd& p = nfe.Det[0].Prod;
  // A chassis of blanks counts as empty, so the vehicle group is not written.
  p.veicProd.chassi = "   ";
  p.med.push_back({"1234567890123", "", Currency(), DateTime(), DateTime(), Currency(9.9)});
  // Adding a vector's own element to itself is allowed: push_back has to work even when the
  // storage moves.
  p.med.push_back(p.med[0]);
  TNFeW w = Escritor(nfe);
  Gerar(w);
  std::string xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(Contar(xml, "//n:veicProd"), 0u);
  EXPECT_EQ(Contar(xml, "//n:med"), 2u);
  // Filhos looks at the first match only, hence two names and not four. Both entries are written,
  // and the excess over one is only alerted.
  EXPECT_EQ(Filhos(xml, "//n:med"), (V{"cProdANVISA", "vPMC"}));
  EXPECT_NE(Alertas(w).find("ID:K01/med(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 1."),
            std::string::npos);

  // In 3.10 the batch fields come out although the model leaves them blank, cProdANVISA is gone,
  // and two entries raise no alert about a maximum.
  nfe.infNFe.SetVersao(3.1);
  Gerar(w);
  EXPECT_EQ(Filhos(w.Gerador.ArquivoFormatoXML, "//n:med"), (V{"nLote", "qLote", "dFab", "dVal", "vPMC"}));
  EXPECT_EQ(Alertas(w).find("Máximo"), std::string::npos);

  p.med.clear();
  p.arma.push_back({taUsoRestrito, "S1", "C1", "PISTOLA"});
  p.veicProd.chassi = "9BWZZZ377VT004251";
  nfe.infNFe.SetVersao(1.1);
  Gerar(w);
  xml = w.Gerador.ArquivoFormatoXML;
  const V veiculo = Filhos(xml, "//n:veicProd");
  ASSERT_EQ(veiculo.size(), 21u);  // no cCorDENATRAN, lota, tpRest before 2.00
  // Names are checked by position: in 1.10 the sixth field is called CM3 and the twelfth CMKG.
  EXPECT_EQ(veiculo[5], "CM3");
  EXPECT_EQ(veiculo[11], "CMKG");
  EXPECT_EQ(Texto(xml, "//n:arma/n:tpArma"), "1");
}

TEST(NFeWItens, Fuel) {
  TNFe nfe = NotaValida(4.0);
  TComb& c = nfe.Det[0].Prod.comb;
  c.cProdANP = 210203001;
  c.descANP = "GLP";
  c.pGLP = Currency(100);
  c.pGNn = Currency(12.5);
  c.UFcons = "SP";
  // The second value is zero and leaves no element, so the group below has four children for these
  // five values.
  c.encerrante = {3, 0, 1, Currency(100), Currency(110.5)};
  c.ICMS.vICMS = Currency(5);  // never written from 2.00
  TNFeW w = Escritor(nfe);
  EXPECT_TRUE(Gerar(w)) << Alertas(w);
  std::string xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(ErrosEsquema(xml), "");
  EXPECT_EQ(Filhos(xml, "//n:comb"), (V{"cProdANP", "descANP", "pGLP", "pGNn", "UFCons", "encerrante"}));
  // The two percentages differ in decimals: exactly 100 is written as 100.00, while 12.5 is
  // written as 12.5000.
  EXPECT_EQ(Texto(xml, "//n:comb/n:pGLP"), "100.00");
  EXPECT_EQ(Texto(xml, "//n:comb/n:pGNn"), "12.5000");
  EXPECT_EQ(Filhos(xml, "//n:encerrante"), (V{"nBico", "nTanque", "vEncIni", "vEncFin"}));

  // Pump readings entered the layout with 3.10.
  nfe.infNFe.SetVersao(3.0);
  EXPECT_FALSE(Gerar(w));
  EXPECT_NE(Alertas(w).find("ID:LA11/encerrante"), std::string::npos) << Alertas(w);

  c.encerrante.nBico = 0;
  nfe.infNFe.SetVersao(1.1);
  Gerar(w);
  // In 1.10 the description, the percentages and the state are left out, and the vICMS of 5 set at
  // the start now brings in ICMSComb.
  EXPECT_EQ(Filhos(w.Gerador.ArquivoFormatoXML, "//n:comb"), (V{"cProdANP", "ICMSComb"}));

  // A product code of zero means no fuel at all: the whole group goes, although vICMS is still
  // filled.
  c.cProdANP = 0;
  Gerar(w);
  EXPECT_EQ(Contar(w.Gerador.ArquivoFormatoXML, "//n:comb"), 0u);
}

}  // namespace
}  // namespace kvt::nfe
