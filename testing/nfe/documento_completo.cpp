#include "testing/nfe/documento_completo.h"

#include <utility>

#include "testing/nfe/documentos_nfe.h"

namespace kvt::teste::documentos {
namespace {

std::string ProdutoSimples(int nItem, std::string_view detalhes, std::string_view cfop = "6102") {
  const std::string n = std::to_string(nItem);
  return "<prod><cProd>P" + n + "</cProd><cEAN>SEM GTIN</cEAN><xProd>PRODUTO " + n +
         "</xProd><NCM>87032310</NCM><CFOP>" + std::string(cfop) +
         "</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>10.0000000000</vUnCom><vProd>10.00</vProd>"
         "<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000</qTrib><vUnTrib>10.0000000000</vUnTrib>"
         "<indTot>1</indTot>" +
         std::string(detalhes) + "</prod>";
}

constexpr std::string_view kPisCofinsNT =
    "<PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>";

std::string ItemVeiculo() {
  return "<det nItem=\"5\">" +
         ProdutoSimples(5,
                        "<veicProd><tpOp>1</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>0001</cCor>"
                        "<xCor>PRATA</xCor><pot>100</pot><cilin>1600</cilin><pesoL>1200</pesoL><pesoB>1300</pesoB>"
                        "<nSerie>123456789</nSerie><tpComb>02</tpComb><nMotor>MOTOR123</nMotor>"
                        "<CMT>1500.0000</CMT><dist>2500</dist><anoMod>2019</anoMod><anoFab>2019</anoFab>"
                        "<tpPint>S</tpPint><tpVeic>6</tpVeic><espVeic>1</espVeic><VIN>N</VIN>"
                        "<condVeic>1</condVeic><cMod>123456</cMod><cCorDENATRAN>1</cCorDENATRAN><lota>5</lota>"
                        "<tpRest>0</tpRest></veicProd>") +
         "<imposto><ICMS><ICMS40><orig>0</orig><CST>40</CST><vICMSDeson>1.00</vICMSDeson>"
         "<motDesICMS>1</motDesICMS></ICMS40></ICMS>" +
         std::string(kPisCofinsNT) + "</imposto></det>";
}

std::string ItemArma() {
  return "<det nItem=\"6\">" +
         ProdutoSimples(6,
                        "<arma><tpArma>0</tpArma><nSerie>SERIE1</nSerie><nCano>CANO1</nCano>"
                        "<descr>PISTOLA CALIBRE 380</descr></arma>") +
         "<imposto><ICMS><ICMS51><orig>0</orig><CST>51</CST><modBC>3</modBC><pRedBC>10.0000</pRedBC>"
         "<vBC>9.00</vBC><pICMS>18.0000</pICMS><vICMSOp>1.62</vICMSOp><pDif>50.0000</pDif>"
         "<vICMSDif>0.81</vICMSDif><vICMS>0.81</vICMS></ICMS51></ICMS>"
         "<PIS><PISOutr><CST>99</CST><vBC>10.00</vBC><pPIS>1.6500</pPIS><vPIS>0.17</vPIS></PISOutr></PIS>"
         "<PISST><vBC>10.00</vBC><pPIS>1.6500</pPIS><vPIS>0.17</vPIS></PISST>"
         "<COFINS><COFINSQtde><CST>03</CST><qBCProd>1.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"
         "<vCOFINS>0.50</vCOFINS></COFINSQtde></COFINS>"
         "<COFINSST><qBCProd>1.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vCOFINS>0.50</vCOFINS></COFINSST>"
         "</imposto><impostoDevol><pDevol>50.00</pDevol><IPI><vIPIDevol>1.00</vIPIDevol></IPI></impostoDevol>"
         "</det>";
}

std::string ItemServico() {
  return "<det nItem=\"7\">" + ProdutoSimples(7, "", "5933") +
         "<imposto><vTotTrib>1.00</vTotTrib><ISSQN><vBC>10.00</vBC><vAliq>5.0000</vAliq><vISSQN>0.50</vISSQN>"
         "<cMunFG>3550308</cMunFG><cListServ>16.01</cListServ><vDeducao>1.00</vDeducao><vOutro>1.00</vOutro>"
         "<vDescIncond>1.00</vDescIncond><vDescCond>1.00</vDescCond><vISSRet>0.50</vISSRet><indISS>1</indISS>"
         "<cServico>1601</cServico><cMun>3550308</cMun><cPais>1058</cPais><nProcesso>PROC-9</nProcesso>"
         "<indIncentivo>2</indIncentivo></ISSQN>" +
         std::string(kPisCofinsNT) + "</imposto></det>";
}

// Monophasic fuel items, one for each of their ICMS groups.
constexpr std::string_view kIcmsMonofasicos[] = {
    "<ICMS02><orig>0</orig><CST>02</CST><qBCMono>100.0000</qBCMono><adRemICMS>1.2345</adRemICMS>"
    "<vICMSMono>123.45</vICMSMono></ICMS02>",
    "<ICMS15><orig>0</orig><CST>15</CST><qBCMono>100.0000</qBCMono><adRemICMS>1.2345</adRemICMS>"
    "<vICMSMono>123.45</vICMSMono><qBCMonoReten>50.0000</qBCMonoReten><adRemICMSReten>1.1000</adRemICMSReten>"
    "<vICMSMonoReten>55.00</vICMSMonoReten><pRedAdRem>10.00</pRedAdRem><motRedAdRem>1</motRedAdRem></ICMS15>",
    "<ICMS53><orig>0</orig><CST>53</CST><qBCMono>100.0000</qBCMono><adRemICMS>1.2345</adRemICMS>"
    "<vICMSMonoOp>123.45</vICMSMonoOp><pDif>50.0000</pDif><vICMSMonoDif>61.73</vICMSMonoDif>"
    "<vICMSMono>61.72</vICMSMono><qBCMonoDif>50.0000</qBCMonoDif><adRemICMSDif>1.2345</adRemICMSDif></ICMS53>",
    "<ICMS61><orig>0</orig><CST>61</CST><qBCMonoRet>100.0000</qBCMonoRet><adRemICMSRet>1.2345</adRemICMSRet>"
    "<vICMSMonoRet>123.45</vICMSMonoRet></ICMS61>",
};

std::string ItensMonofasicos(int primeiro) {
  std::string itens;
  int nItem = primeiro;
  for (std::string_view icms : kIcmsMonofasicos) {
    itens += "<det nItem=\"" + std::to_string(nItem) + "\">" + ProdutoSimples(nItem, "") + "<imposto><ICMS>" +
             std::string(icms) + "</ICMS>" + std::string(kPisCofinsNT) + "</imposto></det>";
    ++nItem;
  }
  return itens;
}

// The totals of the sample note with the service totals added.
std::string RodapeComServicos() {
  std::string rodape = documentos::Rodape();
  const std::string issqn =
      "<ISSQNtot><vServ>10.00</vServ><vBC>10.00</vBC><vISS>0.50</vISS><dCompet>2019-05-10</dCompet>"
      "<vDeducao>1.00</vDeducao><vOutro>1.00</vOutro><vDescIncond>1.00</vDescIncond><vDescCond>1.00</vDescCond>"
      "<vISSRet>0.50</vISSRet><cRegTrib>5</cRegTrib></ISSQNtot>";
  rodape.insert(rodape.find("<retTrib>"), issqn);
  // The monophasic fuel items' totals.
  const std::string monofasico =
      "<qBCMono>200.00</qBCMono><vICMSMono>185.17</vICMSMono><qBCMonoReten>50.00</qBCMonoReten>"
      "<vICMSMonoReten>55.00</vICMSMonoReten><qBCMonoRet>100.00</qBCMonoRet><vICMSMonoRet>123.45</vICMSMonoRet>";
  rodape.insert(rodape.find("<vProd>"), monofasico);
  return rodape;
}

constexpr std::string_view kRetirada =
    "<retirada><CPF>12345678909</CPF><xNome>JOAO DA SILVA</xNome><xLgr>RUA DA ESTACAO</xLgr><nro>100</nro>"
    "<xCpl>FUNDOS</xCpl><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
    "<CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais><fone>11999998888</fone>"
    "<email>joao@exemplo.com.br</email><IE>ISENTO</IE></retirada>";

constexpr std::string_view kPagamentoCompleto =
    "<tPag>99</tPag><xPag>PAGAMENTO EM CRIPTOATIVO</xPag><vPag>271.97</vPag><dPag>2019-05-10</dPag>"
    "<CNPJPag>55666777000188</CNPJPag><UFPag>SP</UFPag>";

constexpr std::string_view kRespTec =
    "<infRespTec><CNPJ>11222333000181</CNPJ><xContato>SUPORTE KVT</xContato><email>suporte@kvt.com.br</email>"
    "<fone>1133335555</fone><idCSRT>01</idCSRT><hashCSRT>aWsI4BCSt9b8m+HOSSx6GM8sAeE=</hashCSRT></infRespTec>";

// Details of the first items' products that the shared samples leave out.
constexpr std::string_view kCreditos =
    "<gCred><cCredPresumido>SP123456</cCredPresumido><pCredPresumido>2.5000</pCredPresumido>"
    "<vCredPresumido>0.63</vCredPresumido></gCred>"
    "<gCred><cCredPresumido>SP12345678</cCredPresumido><pCredPresumido>1.0000</pCredPresumido>"
    "<vCredPresumido>0.25</vCredPresumido></gCred>";

constexpr std::string_view kProdutoNFFEEmbalagem =
    "<infProdNFF><cProdFisco>12345678901234</cProdFisco><cOperNFF>123</cOperNFF></infProdNFF>"
    "<infProdEmb><xEmb>CAIXA</xEmb><qVolEmb>12.500</qVolEmb><uEmb>UN</uEmb></infProdEmb>";

constexpr std::string_view kObsItem =
    "<obsItem><obsCont xCampo=\"LOTE\"><xTexto>LOTE L-01</xTexto></obsCont>"
    "<obsFisco xCampo=\"REGIME\"><xTexto>ESPECIAL</xTexto></obsFisco></obsItem>";

constexpr std::string_view kOrigemCombustivel =
    "<pBio>12.5000</pBio>"
    "<origComb><indImport>0</indImport><cUFOrig>35</cUFOrig><pOrig>60.0000</pOrig></origComb>"
    "<origComb><indImport>1</indImport><cUFOrig>41</cUFOrig><pOrig>40.0000</pOrig></origComb>";

// The sample's key with its true check digit, which the writer computes, and the
// optional groups the shared samples leave out.
std::string ComChaveVerdadeira(std::string nfe) {
  const std::string chave = std::string(kChave.substr(0, 43)) + "6";
  for (std::size_t p = nfe.find(kChave); p != std::string::npos; p = nfe.find(kChave, p)) {
    nfe.replace(p, kChave.size(), chave);
  }
  for (const auto& [de, para] : {std::pair<std::string, std::string>{"<cDV>0</cDV>", "<cDV>6</cDV>"},
                                {"<nECF>12</nECF>", "<nECF>012</nECF>"},
                                {"<vICMSUFRemet>0.00</vICMSUFRemet><vFCP>", "<vFCP>"},
                                {"<pICMSRet>12.0000</pICMSRet>", "<pICMSRet>12.00</pICMSRet>"},
                                {"<indPres>1</indPres>", "<indPres>1</indPres><indIntermed>1</indIntermed>"},
                                {"<entrega>", std::string(kRetirada) + "<entrega>"},
                                {"<xLgr>RUA DO PORTO</xLgr>", "<xNome>CLIENTE EXEMPLO LTDA</xNome><xLgr>RUA DO PORTO</xLgr>"},
                                {"<UF>RJ</UF></entrega>", "<UF>RJ</UF><CEP>20040002</CEP><fone>2133334444</fone></entrega>"},
                                {"<tPag>15</tPag><vPag>271.97</vPag>", std::string(kPagamentoCompleto)},
                                {"<cAut>AUT123</cAut>", "<cAut>AUT123</cAut><CNPJReceb>01425787000104</CNPJReceb>"
                                                        "<idTermPag>TERM-01</idTermPag>"},
                                {"</pag>", "</pag><infIntermed><CNPJ>33444555000166</CNPJ>"
                                           "<idCadIntTran>LOJA-KVT</idCadIntTran></infIntermed>"},
                                {"</cana>", "</cana>" + std::string(kRespTec) +
                                                "<infSolicNFF><xSolic>EMISSAO SOLICITADA PELO PORTAL</xSolic>"
                                                "</infSolicNFF>"},
                                {"<xProd>PRODUTO 1</xProd>", "<cBarra>ABC-0001</cBarra><xProd>PRODUTO 1</xProd>"},
                                {"<indEscala>S</indEscala>", "<indEscala>S</indEscala>" + std::string(kCreditos)},
                                {"<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>2.5000</qTrib>"
                                 "<vUnTrib>10.1234567890</vUnTrib><vFrete>",
                                 "<cEANTrib>SEM GTIN</cEANTrib><cBarraTrib>ABC-0001-T</cBarraTrib><uTrib>UN</uTrib>"
                                 "<qTrib>2.5000</qTrib><vUnTrib>10.1234567890</vUnTrib><vFrete>"},
                                {"</rastro>", "</rastro>" + std::string(kProdutoNFFEEmbalagem)},
                                {"<infAdProd>ITEM 1 - LOTE L-01</infAdProd>",
                                 "<infAdProd>ITEM 1 - LOTE L-01</infAdProd>" + std::string(kObsItem)},
                                {"</cProdANVISA>", "</cProdANVISA><xMotivoIsencao>RDC 98/2016</xMotivoIsencao>"},
                                {"</encerrante>", "</encerrante>" + std::string(kOrigemCombustivel)},
                                {"<NFref><refCTe>", "<NFref><refNFeSig>35190411222333000181550010000000991000000001"
                                                    "</refNFeSig></NFref><NFref><refCTe>"},
                                {"<vICMSST>13.20</vICMSST></ICMS10>",
                                 "<vICMSST>13.20</vICMSST><vICMSSTDeson>1.00</vICMSSTDeson>"
                                 "<motDesICMSST>9</motDesICMSST></ICMS10>"},
                                {"<motDesICMS>9</motDesICMS></ICMS20>",
                                 "<motDesICMS>9</motDesICMS><indDeduzDeson>1</indDeduzDeson></ICMS20>"},
                                {"<motDesICMS>1</motDesICMS></ICMS40>",
                                 "<motDesICMS>1</motDesICMS><indDeduzDeson>0</indDeduzDeson></ICMS40>"},
                                {"<pRedBC>10.0000</pRedBC><vBC>9.00</vBC>",
                                 "<pRedBC>10.0000</pRedBC><cBenefRBC>SP810001</cBenefRBC><vBC>9.00</vBC>"},
                                {"<vICMS>0.81</vICMS></ICMS51>",
                                 "<vICMS>0.81</vICMS><pFCPDif>50.0000</pFCPDif><vFCPDif>0.09</vFCPDif>"
                                 "<vFCPEfet>0.09</vFCPEfet></ICMS51>"},
                                {"<pST>18.0000</pST><vICMSSTRet>9.00</vICMSSTRet></ICMS60>",
                                 "<pST>18.0000</pST><vICMSSubstituto>6.00</vICMSSubstituto>"
                                 "<vICMSSTRet>9.00</vICMSSTRet></ICMS60>"},
                                {"<vPIS>0.17</vPIS></PISST>",
                                 "<vPIS>0.17</vPIS><indSomaPISST>1</indSomaPISST></PISST>"},
                                {"<vCOFINS>0.50</vCOFINS></COFINSST>",
                                 "<vCOFINS>0.50</vCOFINS><indSomaCOFINSST>0</indSomaCOFINSST></COFINSST>"},
                                {"<indProc>1</indProc></procRef>",
                                 "<indProc>1</indProc><tpAto>08</tpAto></procRef>"}}) {
    nfe.replace(nfe.find(de), de.size(), para);
  }
  return nfe;
}

}  // namespace

std::string DocumentoCompleto() {
  std::string nfe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"" + std::string(kNamespace) +
                    "\"><infNFe versao=\"4.00\" Id=\"NFe" + std::string(kChave) + "\">" + Cabecalho();
  for (int i = 1; i <= 4; ++i) nfe += Item(i);
  nfe += ItemVeiculo() + ItemArma() + ItemServico() + ItensMonofasicos(8);
  return ComChaveVerdadeira(nfe + RodapeComServicos() + "</infNFe>" + Assinatura() + "</NFe>");
}

}  // namespace kvt::teste::documentos
