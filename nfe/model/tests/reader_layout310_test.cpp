// A note of layout 3.10 (valid against that layout's official schema) of a
// Simples Nacional emitter to a foreign recipient: the version branches of
// identification, product and payment, and the groups as that layout
// wrote them.

#include <gtest/gtest.h>

#include <string>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/document/nfe.h"
#include "testing/nfe/esquema_nfe.h"

namespace kvt::nfe {
namespace {

using core::Currency;
using core::DateTime;

// Used for quantities and percentages as well as amounts, because the model keeps those in
// Currency too.
Currency Reais(double valor) { return Currency(valor); }

// The adjacent raw strings join into a single line without blanks between elements. The figures
// agree with each other: items of 37.50 and 21.00 make the 58.50 of the total, which the payments
// of 50.00 and 8.50 cover. The schema fixes the order of elements, so a new one has to go in at
// its place or the validity test below fails.
const std::string kNota310 =
    R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe versao="3.10" Id="NFe35170511222333000181550010000000451987654320">)"
    R"(<ide><cUF>35</cUF><cNF>98765432</cNF><natOp>VENDA</natOp><indPag>1</indPag><mod>55</mod><serie>1</serie><nNF>45</nNF><dhEmi>2017-05-10T09:00:00-03:00</dhEmi><tpNF>0</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>1</tpAmb><finNFe>4</finNFe><indFinal>0</indFinal><indPres>9</indPres><procEmi>0</procEmi><verProc>KVT 0.9</verProc><NFref><refNFe>35170411222333000181550010000000441987654321</refNFe></NFref></ide>)"
    R"(<emit><CNPJ>11222333000181</CNPJ><xNome>KVT TURISMO</xNome>)"
    R"(<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP></enderEmit><IE>111222333444</IE><CRT>1</CRT></emit>)"
    R"(<dest><idEstrangeiro>AR123456</idEstrangeiro><xNome>CLIENTE DO EXTERIOR</xNome>)"
    R"(<enderDest><xLgr>CALLE FLORIDA</xLgr><nro>10</nro><xBairro>CENTRO</xBairro><cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF><cPais>639</cPais><xPais>ARGENTINA</xPais></enderDest><indIEDest>9</indIEDest></dest>)"
    R"(<det nItem="1">)"
    R"(<prod><cProd>M1</cProd><cEAN></cEAN><xProd>MEDICAMENTO</xProd><NCM>30049099</NCM><CFOP>1202</CFOP><uCom>CX</uCom><qCom>3.0000</qCom><vUnCom>12.5</vUnCom><vProd>37.50</vProd><cEANTrib></cEANTrib><uTrib>CX</uTrib><qTrib>3.0000</qTrib><vUnTrib>12.5</vUnTrib><indTot>1</indTot>)"
    R"(<med><nLote>LT9</nLote><qLote>3.000</qLote><dFab>2017-01-01</dFab><dVal>2019-01-01</dVal><vPMC>15.00</vPMC></med></prod>)"
    R"(<imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>400</CSOSN></ICMSSN102></ICMS><IPI><cEnq>999</cEnq><IPINT><CST>03</CST></IPINT></IPI><PIS><PISNT><CST>06</CST></PISNT></PIS><COFINS><COFINSNT><CST>06</CST></COFINSNT></COFINS></imposto></det>)"
    R"(<det nItem="2">)"
    R"(<prod><cProd>G1</cProd><cEAN></cEAN><xProd>GNV</xProd><NCM>27112100</NCM><CFOP>1202</CFOP><uCom>M3</uCom><qCom>10.0000</qCom><vUnCom>2.1</vUnCom><vProd>21.00</vProd><cEANTrib></cEANTrib><uTrib>M3</uTrib><qTrib>10.0000</qTrib><vUnTrib>2.1</vUnTrib><indTot>1</indTot>)"
    R"(<comb><cProdANP>220101001</cProdANP><pMixGN>12.5000</pMixGN><UFCons>SP</UFCons></comb></prod>)"
    R"(<imposto><ICMS><ICMSSN900><orig>2</orig><CSOSN>900</CSOSN></ICMSSN900></ICMS><PIS><PISOutr><CST>99</CST><vBC>21.00</vBC><pPIS>0.6500</pPIS><vPIS>0.14</vPIS></PISOutr></PIS><COFINS><COFINSOutr><CST>99</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.1000</vAliqProd><vCOFINS>1.00</vCOFINS></COFINSOutr></COFINS></imposto></det>)"
    R"(<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vBCST>0.00</vBCST><vST>0.00</vST><vProd>58.50</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vPIS>0.14</vPIS><vCOFINS>1.00</vCOFINS><vOutro>0.00</vOutro><vNF>58.50</vNF></ICMSTot></total>)"
    R"(<transp><modFrete>9</modFrete></transp>)"
    R"(<pag><tPag>01</tPag><vPag>50.00</vPag></pag>)"
    R"(<pag><tPag>04</tPag><vPag>8.50</vPag><card><CNPJ>01425787000104</CNPJ><tBand>01</tBand><cAut>X9</cAut></card></pag></infNFe>)"
    R"(<Signature xmlns="http://www.w3.org/2000/09/xmldsig#">)"
    R"(<SignedInfo><CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/><SignatureMethod Algorithm="http://www.w3.org/2000/09/xmldsig#rsa-sha1"/>)"
    R"(<Reference URI="#NFe35170511222333000181550010000000451987654320"><Transforms><Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/><Transform Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/></Transforms><DigestMethod Algorithm="http://www.w3.org/2000/09/xmldsig#sha1"/><DigestValue>q83vEjRWeJCgt1XKlbPqAAAAAAA=</DigestValue></Reference></SignedInfo>)"
    R"(<SignatureValue>c2lnbmF0dXJl</SignatureValue><KeyInfo><X509Data><X509Certificate>Y2VydGlmaWNhdGU=</X509Certificate></X509Data></KeyInfo></Signature></NFe>)";

TEST(LeitorNFe310, NotaValidaNoEsquemaDaVersao) {
  EXPECT_EQ(teste::documentos::ErroEsquema("nfe_v3.10.xsd", kNota310), "");
}

TEST(LeitorNFe310, CabecalhoEPartes) {
  TNFe nfe;
  nfe.SetXMLString(kNota310);
  // Reading 3.10 and the literal 3.1 give the same double, so an exact comparison is fine here.
  EXPECT_EQ(nfe.infNFe.Versao(), 3.1);
  EXPECT_EQ(nfe.infNFe.VersaoStr(), "versao=\"3.10\"");
  const TIde& ide = nfe.Ide;
  // In this layout indPag belongs to the identification. The note says 1 and a new TNFe starts
  // with ipVista, so ipPrazo shows that the element was read.
  EXPECT_EQ(ide.indPag, ipPrazo);
  // The time stays as written, 09:00, and is not converted to UTC; the offset is kept apart as
  // text in dEmiFuso.
  EXPECT_EQ(ide.dEmi, DateTime::FromParts({2017, 5, 10}, {9, 0, 0, 0}));
  EXPECT_EQ(ide.dEmiFuso, "-03:00");
  // The note has no exit date, and an absent date reads as the default DateTime.
  EXPECT_EQ(ide.dSaiEnt, DateTime());
  EXPECT_EQ(ide.tpNF, tnEntrada);
  EXPECT_EQ(ide.tpAmb, taProducao);
  EXPECT_EQ(ide.finNFe, fnDevolucao);
  EXPECT_EQ(ide.indPres, pcOutros);
  EXPECT_EQ(ide.NFref.size(), 1u);
  EXPECT_EQ(nfe.Emit.CRT, crtSimplesNacional);
  EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);  // left out: Brazil
  EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
  // The postal code is kept as a number, so 01001000 loses its leading zero and whoever prints it
  // has to pad it to eight digits again.
  EXPECT_EQ(nfe.Emit.EnderEmit.CEP, 1001000);
  // A foreign recipient is identified by idEstrangeiro in place of a CNPJ or CPF, so this field
  // must stay empty and not take over the foreign number.
  EXPECT_EQ(nfe.Dest.CNPJCPF, "");
  EXPECT_EQ(nfe.Dest.idEstrangeiro, "AR123456");
  EXPECT_EQ(nfe.Dest.indIEDest, inNaoContribuinte);
  EXPECT_EQ(nfe.Dest.EnderDest.cMun, 9999999);
  EXPECT_EQ(nfe.Dest.EnderDest.UF, "EX");
  // Unlike the emitter's address, this one names its country, and the value read has to replace
  // the 1058 set at creation.
  EXPECT_EQ(nfe.Dest.EnderDest.cPais, 639);
  EXPECT_EQ(nfe.Dest.EnderDest.xPais, "ARGENTINA");
}

// The two items take different paths: the first has tax groups that carry only a code, the second
// has PIS by percentage and COFINS by quantity.
TEST(LeitorNFe310, ItensEPagamentos) {
  TNFe nfe;
  nfe.SetXMLString(kNota310);
  // An ASSERT, because the items are indexed right after it.
  ASSERT_EQ(nfe.Det.size(), 2u);
  const TDetCollectionItem& medicamento = nfe.Det[0];
  EXPECT_EQ(medicamento.Prod.cEAN, "");
  EXPECT_EQ(medicamento.Prod.indEscala, ieNenhum);
  // The first member has no element in this note's med group and stays empty; the others follow in
  // the order nLote, qLote, dFab, dVal, vPMC.
  EXPECT_EQ(medicamento.Prod.med, (TmedCollection{{"", "LT9", Reais(3), DateTime::FromDate(2017, 1, 1),
                                                   DateTime::FromDate(2019, 1, 1), Reais(15)}}));
  // The code comes from the CSOSN element and not from the name of the group: ICMSSN102 carries
  // 400 here.
  EXPECT_EQ(medicamento.Imposto.ICMS.CSOSN, csosn400);
  EXPECT_EQ(medicamento.Imposto.IPI.CST, ipi03);
  EXPECT_EQ(medicamento.Imposto.PIS.CST, pis06);
  EXPECT_EQ(medicamento.Imposto.COFINS.CST, cof06);

  const TDetCollectionItem& gas = nfe.Det[1];
  EXPECT_EQ(gas.Prod.comb.cProdANP, 220101001);
  EXPECT_EQ(gas.Prod.comb.pMixGN, Reais(12.5));
  EXPECT_EQ(gas.Prod.comb.UFcons, "SP");
  EXPECT_EQ(gas.Prod.comb.ICMSCons, TICMSCons());  // the note has no ICMSCons group
  EXPECT_EQ(gas.Imposto.ICMS.CST, cstVazio);         // nor a CST
  EXPECT_EQ(gas.Imposto.ICMS.orig, oeEstrangeiraAdquiridaBrasil);
  EXPECT_EQ(gas.Imposto.ICMS.CSOSN, csosn900);
  // The second item has no IPI group, so its IPI equals a newly made one, and nothing read for the
  // first item may carry over.
  EXPECT_EQ(gas.Imposto.IPI, TIPI());
  // The two closing zeros are the quantity fields, which a PIS charged by percentage does not
  // have: 0.65 % of 21.00 is 0.1365, written as 0.14.
  EXPECT_EQ(gas.Imposto.PIS, (TPIS{pis99, Reais(21), Reais(0.65), Reais(0.14), Reais(0), Reais(0)}));
  // Here the tax goes by quantity: 10 units at 0.10 give the 1.00 checked below.
  EXPECT_EQ(gas.Imposto.COFINS.qBCProd, Reais(10));
  EXPECT_EQ(gas.Imposto.COFINS.vAliqProd, Reais(0.1));
  EXPECT_EQ(gas.Imposto.COFINS.vCOFINS, Reais(1));

  EXPECT_EQ(nfe.Total.ICMSTot.vNF, Reais(58.5));
  EXPECT_EQ(nfe.Transp.modFrete, mfSemFrete);
  // The note has no change element, so vTroco stays at zero.
  EXPECT_EQ(nfe.pag.vTroco, Currency());
  // This layout repeats the pag group once for each payment, and each repetition must become an
  // entry of its own.
  ASSERT_EQ(nfe.pag.Count(), 2);
  // The indPag of the identification is not passed down to the payments, which stay at ipNenhum.
  // The cash payment has no card group, so its bcVisa is just the creation value.
  EXPECT_EQ(nfe.pag[0], (TpagCollectionItem{ipNenhum, fpDinheiro, Reais(50), tiNaoInformado, "", bcVisa, ""}));
  // Here bcVisa was read from tBand 01; the CNPJ and the authorisation X9 are what set this entry
  // apart from one without a card. The card group lacks tpIntegra, which leaves tiNaoInformado.
  EXPECT_EQ(nfe.pag[1],
            (TpagCollectionItem{ipNenhum, fpCartaoDebito, Reais(8.5), tiNaoInformado, "01425787000104", bcVisa, "X9"}));
}

}  // namespace
}  // namespace kvt::nfe
