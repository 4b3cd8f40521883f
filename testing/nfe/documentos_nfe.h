/*
 * Builds synthetic NF-e XML by joining fixed text, with the item count as the only input to a
 * whole document. DocumentoNFe and DocumentoNFeProc both wrap ElementoNFe, which places Cabecalho,
 * one Item per number from 1, Rodape and Assinatura in that order. Item joins Produto and Imposto,
 * and these choose optional groups by item number, so the low numbers carry the rich details and
 * later ones mostly repeat a plain shape. The access key ties the note's Id, the signature
 * reference and the protocol together. Amounts are literals that agree with each other by hand, so
 * a change in one piece usually needs matching changes elsewhere.
 */
#pragma once
// NF-e documents written as text for the reader's tests and benchmarks: a layout
// 4.00 note of a normal-regime emitter with items in the common ICMS and
// Simples Nacional situations, import, batch and fuel details, transport,
// billing, payment, additional information, export, purchase and sugar
// cane; and the authorised form (nfeProc) with its protocol. They are
// valid against the official schema, which the tests check
// (testing/nfe/esquema_nfe.h).

#include <string>
#include <string_view>
#include <vector>

namespace kvt::teste::documentos {

// Default namespace declared on both NFe and nfeProc; elements without an xmlns of their own
// inherit it, so the pieces below carry no prefixes.
inline constexpr std::string_view kNamespace = "http://www.portalfiscal.inf.br/nfe";
// Repeats fields of Cabecalho, in order: cUF 35, year and month 1905 of dhEmi, the emitter's CNPJ,
// mod 55, serie 001, nNF 000000123, tpEmis 1, cNF 12345678 and cDV 0. Changing one of those fields
// there means changing the matching digits here, and the reverse.
inline constexpr std::string_view kChave = "35190511222333000181550010000001231123456780";

// One ICMS situation: the group an item carries it in.
struct SituacaoIcms {
  std::string_view grupo;  // the inner group's XML
};

// In item order: item i carries situation (i - 1) modulo their count.
inline const std::vector<std::string_view>& SituacoesIcms() {
  // Adjacent literals join into one entry and only a comma starts the next, so a dropped comma
  // would merge two groups and shift the situation of the items after it. The views point at
  // string literals and the vector is static, so the returned reference stays usable for the life
  // of the program.
  static const std::vector<std::string_view> situacoes = {
      "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>25.31</vBC><pICMS>18.0000</pICMS>"
      "<vICMS>4.56</vICMS></ICMS00>",
      "<ICMS10><orig>1</orig><CST>10</CST><modBC>0</modBC><vBC>100.00</vBC><pICMS>12.0000</pICMS>"
      "<vICMS>12.00</vICMS><modBCST>4</modBCST><pMVAST>40.0000</pMVAST><vBCST>140.00</vBCST>"
      "<pICMSST>18.0000</pICMSST><vICMSST>13.20</vICMSST></ICMS10>",
      "<ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>33.3300</pRedBC><vBC>66.67</vBC>"
      "<pICMS>18.0000</pICMS><vICMS>12.00</vICMS><vICMSDeson>6.00</vICMSDeson><motDesICMS>9</motDesICMS>"
      "</ICMS20>",
      "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>50.00</vBCSTRet><pST>18.0000</pST>"
      "<vICMSSTRet>9.00</vICMSSTRet></ICMS60>",
      "<ICMSPart><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>100.00</vBC><pICMS>12.0000</pICMS>"
      "<vICMS>12.00</vICMS><modBCST>4</modBCST><vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST>"
      "<vICMSST>13.20</vICMSST><pBCOp>100.0000</pBCOp><UFST>RJ</UFST></ICMSPart>",
      "<ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>50.00</vBCSTRet><vICMSSTRet>9.00</vICMSSTRet>"
      "<vBCSTDest>50.00</vBCSTDest><vICMSSTDest>6.00</vICMSSTDest></ICMSST>",
      "<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.5600</pCredSN><vCredICMSSN>0.65</vCredICMSSN>"
      "</ICMSSN101>",
      "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>",
      "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>50.00</vBCSTRet><pST>18.0000</pST>"
      "<vICMSSTRet>9.00</vICMSSTRet></ICMSSN500>",
      "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.0000</pICMS>"
      "<vICMS>1.80</vICMS></ICMSSN900>",
  };
  // Ten entries, so a note needs at least ten items to show each situation once; item 11 starts
  // again at ICMS00.
  return situacoes;
}

// Details of the first items, after indTot (import and export), after
// xPed (batches) and at the end of prod (one of vehicle, medicine,
// weapon, fuel).
inline std::string DetalhesProduto(int nItem) {
  // The order of elements inside each string matters, because the schema defines prod as a
  // sequence and Produto appends this text right after indTot without rearranging it.
  switch (nItem) {
    // The order number PED-77 is also the xPed of the compra group in Rodape, and lot L-01 is
    // named again in this item's infAdProd.
    case 1:
      return "<xPed>PED-77</xPed><nItemPed>3</nItemPed>"
             "<rastro><nLote>L-01</nLote><qLote>10.125</qLote><dFab>2019-01-15</dFab><dVal>2020-01-15</dVal>"
             "</rastro>";
    // Repeated groups differ on purpose in which optional elements they hold. Of the first DI's
    // three adi, only the first has vDescDI and only the third nDraw; the second DI leaves out
    // vAFRMM, CNPJ and UFTerceiro, and its adi has no nAdicao. A reader that carried a value over
    // from the previous repetition would give a wrong tree here. The two detExport differ
    // likewise: only the second has exportInd.
    case 2:
      return "<DI><nDI>1900001</nDI><dDI>2019-04-01</dDI><xLocDesemb>SANTOS</xLocDesemb><UFDesemb>SP</UFDesemb>"
             "<dDesemb>2019-04-03</dDesemb><tpViaTransp>1</tpViaTransp><vAFRMM>12.34</vAFRMM>"
             "<tpIntermedio>2</tpIntermedio><CNPJ>12345678000195</CNPJ><UFTerceiro>PR</UFTerceiro>"
             "<cExportador>EXP-1</cExportador>"
             "<adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>FAB-A</cFabricante>"
             "<vDescDI>1.50</vDescDI></adi>"
             "<adi><nAdicao>1</nAdicao><nSeqAdic>2</nSeqAdic><cFabricante>FAB-B</cFabricante></adi>"
             "<adi><nAdicao>2</nAdicao><nSeqAdic>3</nSeqAdic><cFabricante>FAB-C</cFabricante>"
             "<nDraw>20190000001</nDraw></adi></DI>"
             "<DI><nDI>1900002</nDI><dDI>2019-04-02</dDI><xLocDesemb>ITAJAI</xLocDesemb><UFDesemb>SC</UFDesemb>"
             "<dDesemb>2019-04-04</dDesemb><tpViaTransp>4</tpViaTransp><tpIntermedio>1</tpIntermedio>"
             "<cExportador>EXP-2</cExportador>"
             "<adi><nSeqAdic>1</nSeqAdic><cFabricante>FAB-D</cFabricante></adi></DI>"
             "<detExport><nDraw>20190000002</nDraw></detExport>"
             "<detExport><nDraw>20190000003</nDraw><exportInd><nRE>190000000001</nRE>"
             "<chNFe>35190411222333000181550010000000991000000991</chNFe><qExport>3.5000</qExport></exportInd>"
             "</detExport>";
    // CIDE and encerrante are both optional inside comb and both present here; the quantities and
    // percentages use different numbers of decimals, which must survive as written.
    case 3:
      return "<comb><cProdANP>320102001</cProdANP><descANP>GASOLINA C COMUM</descANP><pGLP>10.5000</pGLP>"
             "<pGNn>20.2500</pGNn><pGNi>30.1250</pGNi><vPart>4.55</vPart><CODIF>123456</CODIF>"
             "<qTemp>1000.1234</qTemp><UFCons>SP</UFCons>"
             "<CIDE><qBCProd>100.0000</qBCProd><vAliqProd>0.1000</vAliqProd><vCIDE>10.00</vCIDE></CIDE>"
             "<encerrante><nBico>1</nBico><nBomba>2</nBomba><nTanque>3</nTanque><vEncIni>1000.000</vEncIni>"
             "<vEncFin>1100.500</vEncFin></encerrante></comb>";
    case 4:
      return "<med><cProdANVISA>1234567890123</cProdANVISA><vPMC>99.90</vPMC></med>";
    // From item 5 on there is nothing to add, and Produto closes prod straight after indTot.
    default: return {};
  }
}

inline std::string Produto(int nItem) {
  const std::string n = std::to_string(nItem);
  // Item 1 alone carries the optional classification elements, including a repeated NVE, so the
  // other items exercise their absence.
  const bool comNve = nItem == 1;
  std::string prod = "<prod><cProd>P" + n + "</cProd><cEAN>SEM GTIN</cEAN><xProd>PRODUTO " + n +
                     "</xProd><NCM>84713012</NCM>";
  // Belongs between NCM and CFOP; appending it later would break the schema's sequence.
  if (comNve) prod += "<NVE>AA0001</NVE><NVE>AB0002</NVE><CEST>0100100</CEST><indEscala>S</indEscala>";
  // The same price for each item: 2.5000 x 10.1234567890 = 25.3086, written as 25.31. Rodape's
  // vProd is a multiple of this value.
  prod += "<CFOP>6102</CFOP><uCom>UN</uCom><qCom>2.5000</qCom><vUnCom>10.1234567890</vUnCom><vProd>25.31</vProd>"
          "<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>2.5000</qTrib><vUnTrib>10.1234567890</vUnTrib>";
  // Only one item has these four amounts, which is why the totals in Rodape repeat them unchanged:
  // 1.10, 2.20, 3.30 and 4.40.
  if (nItem == 1) prod += "<vFrete>1.10</vFrete><vSeg>2.20</vSeg><vDesc>3.30</vDesc><vOutro>4.40</vOutro>";
  prod += "<indTot>1</indTot>";
  prod += DetalhesProduto(nItem);
  return prod + "</prod>";
}

// IPI taxed in the first item, not taxed (IPINT) in the others.
inline std::string Imposto(int nItem) {
  const auto& situacoes = SituacoesIcms();
  // Item numbers count from 1, hence the subtraction: item 1 takes index 0, item 10 index 9 and
  // item 12 index 1 (ICMS10). The view is turned into a string because it is being joined with
  // operator+.
  std::string imposto = "<imposto><vTotTrib>3.50</vTotTrib><ICMS>" +
                        std::string(situacoes[static_cast<std::size_t>(nItem - 1) % situacoes.size()]) +
                        "</ICMS>";
  if (nItem == 1) {
    // Values follow from the base 25.31, rounded to cents: IPI 5% gives 1.27, PIS 1.65% gives
    // 0.42, COFINS 7.6% gives 1.92. For the destination state, 2% gives 0.51 and the difference of
    // 18% and 12% gives 1.52, all of it on the destination side because pICMSInterPart is 100,
    // leaving vICMSUFRemet at 0.00. Rodape repeats these amounts as totals, since no other item
    // adds to them.
    imposto +=
        "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>25.31</vBC><pIPI>5.0000</pIPI><vIPI>1.27</vIPI>"
        "</IPITrib></IPI>"
        "<PIS><PISAliq><CST>01</CST><vBC>25.31</vBC><pPIS>1.6500</pPIS><vPIS>0.42</vPIS></PISAliq></PIS>"
        "<COFINS><COFINSAliq><CST>01</CST><vBC>25.31</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>1.92</vCOFINS>"
        "</COFINSAliq></COFINS>"
        "<ICMSUFDest><vBCUFDest>25.31</vBCUFDest><vBCFCPUFDest>25.31</vBCFCPUFDest><pFCPUFDest>2.0000</pFCPUFDest>"
        "<pICMSUFDest>18.0000</pICMSUFDest><pICMSInter>12.00</pICMSInter><pICMSInterPart>100.0000</pICMSInterPart>"
        "<vFCPUFDest>0.51</vFCPUFDest><vICMSUFDest>1.52</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>";
  } else {
    // These forms carry a CST and no amounts, so adding items leaves the IPI, PIS and COFINS
    // totals of Rodape as they are.
    imposto +=
        "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"
        "<PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>";
  }
  return imposto + "</imposto>";
}

// The nItem attribute and the choice of contents come from the same number, so a det can be
// recognised by its position. The infAdProd of item 1 has to follow imposto.
inline std::string Item(int nItem) {
  std::string det = "<det nItem=\"" + std::to_string(nItem) + "\">" + Produto(nItem) + Imposto(nItem);
  if (nItem == 1) det += "<infAdProd>ITEM 1 - LOTE L-01</infAdProd>";
  return det + "</det>";
}

// Everything in infNFe that precedes the items: ide, emit, dest, entrega and autXML. NFref appears
// five times, once for each kind of reference (refNFe, refNF, refNFP, refCTe, refECF), and autXML
// alternates CNPJ, CPF, CNPJ, so both the kind and the order have to be kept when read. The two
// times use different offsets: dhSaiEnt 15:45:10-02:00 is 14:45:10-03:00, a little over 15 minutes
// after dhEmi. The emitter's name holds an escaped ampersand, which a reader must give back as a
// single character.
inline std::string Cabecalho() {
  return "<ide><cUF>35</cUF><cNF>12345678</cNF><natOp>VENDA DE MERCADORIA</natOp><mod>55</mod><serie>1</serie>"
         "<nNF>123</nNF><dhEmi>2019-05-10T14:30:00-03:00</dhEmi><dhSaiEnt>2019-05-10T15:45:10-02:00</dhSaiEnt>"
         "<tpNF>1</tpNF><idDest>2</idDest><cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis>"
         "<cDV>0</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres>"
         "<procEmi>0</procEmi><verProc>KVT 1.0</verProc>"
         "<NFref><refNFe>35190411222333000181550010000000991000000991</refNFe></NFref>"
         "<NFref><refNF><cUF>35</cUF><AAMM>1904</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod><serie>2</serie>"
         "<nNF>456</nNF></refNF></NFref>"
         "<NFref><refNFP><cUF>41</cUF><AAMM>1903</AAMM><CPF>12345678909</CPF><IE>ISENTO</IE><mod>04</mod>"
         "<serie>0</serie><nNF>789</nNF></refNFP></NFref>"
         "<NFref><refCTe>35190411222333000181570010000000011000000011</refCTe></NFref>"
         "<NFref><refECF><mod>2D</mod><nECF>12</nECF><nCOO>345678</nCOO></refECF></NFref>"
         "</ide>"
         "<emit><CNPJ>11222333000181</CNPJ><xNome>KVT TURISMO &amp; TRANSPORTES LTDA</xNome><xFant>KVT</xFant>"
         "<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xCpl>SALA 2</xCpl><xBairro>CENTRO</xBairro>"
         "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP><cPais>1058</cPais>"
         "<xPais>BRASIL</xPais><fone>1133334444</fone></enderEmit><IE>111222333444</IE><IM>12345</IM>"
         "<CNAE>4930202</CNAE><CRT>3</CRT></emit>"
         "<dest><CNPJ>99888777000166</CNPJ><xNome>CLIENTE EXEMPLO LTDA</xNome><enderDest><xLgr>AV BRASIL</xLgr>"
         "<nro>2000</nro><xBairro>JARDIM</xBairro><cMun>3304557</cMun><xMun>RIO DE JANEIRO</xMun><UF>RJ</UF>"
         "<CEP>20040002</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></enderDest><indIEDest>1</indIEDest>"
         "<IE>12345678</IE><email>compras@cliente.com.br</email></dest>"
         "<entrega><CNPJ>99888777000166</CNPJ><xLgr>RUA DO PORTO</xLgr><nro>S/N</nro><xBairro>CAIS</xBairro>"
         "<cMun>3304557</cMun><xMun>RIO DE JANEIRO</xMun><UF>RJ</UF></entrega>"
         "<autXML><CNPJ>12345678000195</CNPJ></autXML><autXML><CPF>12345678909</CPF></autXML>"
         "<autXML><CNPJ>99888777000166</CNPJ></autXML>";
}

// Everything in infNFe that follows the items, from total to cana. The text is fixed whatever the
// item count: vProd 253.10 is ten items of 25.31 and vTotTrib 35.00 is ten of 3.50, so ten is the
// count these two sums match.
inline std::string Rodape() {
  // Groups agree with each other. vNF is 253.10 - 3.30 + 13.20 + 1.10 + 2.20 + 4.40 + 1.27 =
  // 271.97; the invoice gives 275.27 - 3.30 and the instalments 90.65 + 90.66 + 90.66 for the same
  // sum; payments of 271.97 and 5.00 less vTroco 5.00 return to it. In cana, 10.5 + 20.1234567891
  // = 30.6234567891, and with the earlier 100.0000000001 makes 130.6234567892, which needs all ten
  // decimals kept. The infCpl text contains escaped angle brackets.
  return "<total><ICMSTot><vBC>125.31</vBC><vICMS>16.56</vICMS><vICMSDeson>0.00</vICMSDeson>"
         "<vFCPUFDest>0.51</vFCPUFDest><vICMSUFDest>1.52</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet>"
         "<vFCP>0.00</vFCP><vBCST>140.00</vBCST><vST>13.20</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet>"
         "<vProd>253.10</vProd><vFrete>1.10</vFrete><vSeg>2.20</vSeg><vDesc>3.30</vDesc><vII>0.00</vII>"
         "<vIPI>1.27</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>0.42</vPIS><vCOFINS>1.92</vCOFINS><vOutro>4.40</vOutro>"
         "<vNF>271.97</vNF><vTotTrib>35.00</vTotTrib></ICMSTot>"
         "<retTrib><vRetPIS>1.00</vRetPIS><vRetCSLL>2.00</vRetCSLL></retTrib></total>"
         "<transp><modFrete>0</modFrete><transporta><CNPJ>44555666000177</CNPJ><xNome>TRANSPORTADORA RAPIDA</xNome>"
         "<IE>123456789</IE><xEnder>ROD. BR 116 KM 10</xEnder><xMun>GUARULHOS</xMun><UF>SP</UF></transporta>"
         "<retTransp><vServ>100.00</vServ><vBCRet>100.00</vBCRet><pICMSRet>12.0000</pICMSRet>"
         "<vICMSRet>12.00</vICMSRet><CFOP>5352</CFOP><cMunFG>3518800</cMunFG></retTransp>"
         "<veicTransp><placa>ABC1D23</placa><UF>SP</UF><RNTC>12345678</RNTC></veicTransp>"
         "<reboque><placa>XYZ9A87</placa><UF>PR</UF></reboque>"
         "<vol><qVol>2</qVol><esp>CAIXA</esp><marca>KVT</marca><nVol>1-2</nVol><pesoL>10.500</pesoL>"
         "<pesoB>11.250</pesoB><lacres><nLacre>L100</nLacre></lacres><lacres><nLacre>L101</nLacre></lacres></vol>"
         "<vol><qVol>1</qVol><esp>PALETE</esp></vol></transp>"
         "<cobr><fat><nFat>FAT-123</nFat><vOrig>275.27</vOrig><vDesc>3.30</vDesc><vLiq>271.97</vLiq></fat>"
         "<dup><nDup>001</nDup><dVenc>2019-06-10</dVenc><vDup>90.65</vDup></dup>"
         "<dup><nDup>002</nDup><dVenc>2019-07-10</dVenc><vDup>90.66</vDup></dup>"
         "<dup><nDup>003</nDup><dVenc>2019-08-10</dVenc><vDup>90.66</vDup></dup></cobr>"
         "<pag><detPag><indPag>1</indPag><tPag>15</tPag><vPag>271.97</vPag></detPag>"
         "<detPag><tPag>03</tPag><vPag>5.00</vPag><card><tpIntegra>2</tpIntegra><CNPJ>01425787000104</CNPJ>"
         "<tBand>02</tBand><cAut>AUT123</cAut></card></detPag><vTroco>5.00</vTroco></pag>"
         "<infAdic><infAdFisco>DOCUMENTO EMITIDO EM HOMOLOGACAO</infAdFisco>"
         "<infCpl>PEDIDO 77 - ENTREGAR &lt;URGENTE&gt;</infCpl>"
         "<obsCont xCampo=\"Pedido\"><xTexto>77</xTexto></obsCont>"
         "<obsCont xCampo=\"Vendedor\"><xTexto>MARIA</xTexto></obsCont>"
         "<obsFisco xCampo=\"Regime\"><xTexto>ESPECIAL</xTexto></obsFisco>"
         "<procRef><nProc>PROC-1</nProc><indProc>1</indProc></procRef></infAdic>"
         "<exporta><UFSaidaPais>SP</UFSaidaPais><xLocExporta>PORTO DE SANTOS</xLocExporta>"
         "<xLocDespacho>SANTOS</xLocDespacho></exporta>"
         "<compra><xNEmp>NE-1</xNEmp><xPed>PED-77</xPed><xCont>CT-9</xCont></compra>"
         "<cana><safra>2018/2019</safra><ref>04/2019</ref>"
         "<forDia dia=\"1\"><qtde>10.5000000000</qtde></forDia><forDia dia=\"2\"><qtde>20.1234567891</qtde></forDia>"
         "<qTotMes>30.6234567891</qTotMes><qTotAnt>100.0000000001</qTotAnt><qTotGer>130.6234567892</qTotGer>"
         "<deduc><xDed>FRETE</xDed><vDed>5.00</vDed></deduc>"
         "<vFor>300.00</vFor><vTotDed>5.00</vTotDed><vLiqFor>295.00</vLiqFor></cana>";
}

inline std::string Assinatura() {
  // Nothing is computed here: the digest, signature and certificate are constant text and stay the
  // same when the note changes. The Reference URI must be "#" plus the Id that ElementoNFe writes,
  // so both are built from kChave. The xmlns on Signature replaces the NF-e namespace for the
  // elements inside it.
  return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
         "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
         "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
         "<Reference URI=\"#NFe" + std::string(kChave) + "\"><Transforms>"
         "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
         "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
         "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
         "<DigestValue>q83vEjRWeJCgt1XKlbPqAAAAAAA=</DigestValue></Reference></SignedInfo>"
         "<SignatureValue>c2lnbmF0dXJl</SignatureValue>"
         "<KeyInfo><X509Data><X509Certificate>Y2VydGlmaWNhdGU=</X509Certificate></X509Data></KeyInfo></Signature>";
}

// The NFe element of a note with `itens` items.
inline std::string ElementoNFe(int itens) {
  // Returned without an XML declaration so that it can stand inside nfeProc as well as alone.
  // Signature is a sibling of infNFe, after it, not a child.
  std::string nfe = "<NFe xmlns=\"" + std::string(kNamespace) + "\"><infNFe versao=\"4.00\" Id=\"NFe" +
                    std::string(kChave) + "\">" + Cabecalho();
  // Zero or a negative count adds no det at all, while the schema asks for at least one.
  for (int i = 1; i <= itens; ++i) nfe += Item(i);
  return nfe + Rodape() + "</infNFe>" + Assinatura() + "</NFe>";
}

// The declaration has to be the very first text of a document, so it is added here and not in
// ElementoNFe.
inline std::string DocumentoNFe(int itens) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + ElementoNFe(itens);
}

// Answers the note built above: chNFe is its key, digVal equals the DigestValue in Assinatura, and
// dhRecbto is 65 seconds after dhEmi. It declares no namespace and takes the one of the enclosing
// nfeProc, so parsed alone its elements would be in none.
inline std::string Protocolo() {
  return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
         std::string(kChave) +
         "</chNFe><dhRecbto>2019-05-10T14:31:05-03:00</dhRecbto><nProt>135190000000001</nProt>"
         "<digVal>q83vEjRWeJCgt1XKlbPqAAAAAAA=</digVal><cStat>100</cStat>"
         "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
}

inline std::string DocumentoNFeProc(int itens) {
  // The NFe inside declares the same default namespace again, which is redundant but legal; a
  // reader meets the declaration at two depths. The protocol comes after the note, as the nfeProc
  // sequence requires.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" xmlns=\"" + std::string(kNamespace) +
         "\">" + ElementoNFe(itens) + Protocolo() + "</nfeProc>";
}

}  // namespace kvt::teste::documentos
