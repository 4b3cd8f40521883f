/*
 * Builds NF-e documents as plain text that between them fill the optional groups and the
 * alternatives a single note cannot hold together. The shared header, items, totals and signature
 * are joined with the extra items made here, then edited by replacing exact pieces of text, and
 * the access key is put in last. Those edits tie the parts together: each looks for literal text
 * that a shared sample or an item here must contain, and changes its first occurrence only.
 * Changing a value, the order of the items or the spacing can therefore break an edit made much
 * later. Emission type and emitter appear both in the elements and inside the key, so a variant
 * has to change them in both places.
 */
#include "testing/nfe/documento_completo.h"

#include <initializer_list>
#include <utility>

#include "nfe/model/codes/chave_acesso.h"

#include "testing/nfe/documentos_nfe.h"

namespace kvt::teste::documentos {
namespace {

// The smallest product the extra items share: one unit at 10.00, so vProd is 10.00 and the tax
// bases in the items start from that value. The item number goes into the code and the
// description, so item 5 is P5, PRODUTO 5. The text in detalhes goes after indTot, the last
// position in prod, so it may only hold elements that the schema's sequence puts there.
std::string ProdutoSimples(int nItem, std::string_view detalhes, std::string_view cfop = "6102") {
  const std::string n = std::to_string(nItem);
  return "<prod><cProd>P" + n + "</cProd><cEAN>SEM GTIN</cEAN><xProd>PRODUTO " + n +
         "</xProd><NCM>87032310</NCM><CFOP>" + std::string(cfop) +
         "</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>10.0000000000</vUnCom><vProd>10.00</vProd>"
         "<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000</qTrib><vUnTrib>10.0000000000</vUnTrib>"
         "<indTot>1</indTot>" +
         std::string(detalhes) + "</prod>";
}

// The PIS and COFINS pair for items whose subject is another group. It holds both elements in the
// order imposto wants them, so it goes after ICMS or ISSQN as one piece.
constexpr std::string_view kPisCofinsNT =
    "<PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>";

// Its ICMS40 ends with motDesICMS 1, text that ComGruposOpcionais looks for in order to add
// indDeduzDeson. Keep those two closing elements adjacent when editing the item.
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

// The deferred ICMS is worked out from the 10.00 product: a 10% reduction leaves a base of 9.00,
// 18% of it is 1.62, and deferring 50% leaves 0.81 due. ComGruposOpcionais extends this ICMS51,
// PISST and COFINSST by their exact values. The reduction and base also occur in the ICMS70 of
// item 13, so this item must stay ahead of it for cBenefRBC to land in ICMS51.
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

// A service item carries ISSQN where the others carry ICMS: 5% of 10.00 is the 0.50 of vISSQN. The
// same base and tax appear in the ISSQNtot that RodapeComTotalServicos adds, so change them
// together.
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

// Numbers the items from primeiro upwards, one per entry of kIcmsMonofasicos. Starting at 8 the
// four entries take 8 to 11, so a new entry also moves the starting numbers SemChave passes for
// the items after them.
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
std::string RodapeComTotalServicos() {
  std::string rodape = documentos::Rodape();
  const std::string issqn =
      "<ISSQNtot><vServ>10.00</vServ><vBC>10.00</vBC><vISS>0.50</vISS><vPIS>0.10</vPIS><vCOFINS>0.20</vCOFINS>"
      "<dCompet>2019-05-10</dCompet>"
      "<vDeducao>1.00</vDeducao><vOutro>1.00</vOutro><vDescIncond>1.00</vDescIncond><vDescCond>1.00</vDescCond>"
      "<vISSRet>0.50</vISSRet><cRegTrib>5</cRegTrib></ISSQNtot>";
  // ISSQNtot has its place in the sequence just before retTrib, so the shared totals must contain
  // retTrib; without it insert throws std::out_of_range.
  rodape.insert(rodape.find("<retTrib>"), issqn);
  return rodape;
}

// Those totals with the monophasic fuel items' totals.
std::string RodapeComServicos() {
  std::string rodape = RodapeComTotalServicos();
  // The amounts come from the items of ItensMonofasicos: 185.17 is 123.45 of ICMS02 plus 61.72 of
  // ICMS53, 55.00 is the retained tax of ICMS15 and 123.45 the tax retained earlier in ICMS61.
  const std::string monofasico =
      "<qBCMono>200.00</qBCMono><vICMSMono>185.17</vICMSMono><qBCMonoReten>50.00</qBCMonoReten>"
      "<vICMSMonoReten>55.00</vICMSMonoReten><qBCMonoRet>100.00</qBCMonoRet><vICMSMonoRet>123.45</vICMSMonoRet>";
  // The search runs on the totals alone, before they are joined to the items. On the whole
  // document the first vProd would be that of a product.
  rodape.insert(rodape.find("<vProd>"), monofasico);
  return rodape;
}

// ComGruposOpcionais puts this group before entrega. It must open with the CPF directly after
// retirada, because EmitentePessoaEmContingencia finds that text and turns it into a CNPJ.
constexpr std::string_view kRetirada =
    "<retirada><CPF>12345678909</CPF><xNome>JOAO DA SILVA</xNome><xLgr>RUA DA ESTACAO</xLgr><nro>100</nro>"
    "<xCpl>FUNDOS</xCpl><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
    "<CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais><fone>11999998888</fone>"
    "<email>joao@exemplo.com.br</email><IE>ISENTO</IE></retirada>";

// Takes the place of a payment with tPag 15 and keeps its vPag of 271.97, so the sum of the
// payments does not change.
constexpr std::string_view kPagamentoCompleto =
    "<tPag>99</tPag><xPag>PAGAMENTO EM CRIPTOATIVO</xPag><vPag>271.97</vPag><dPag>2019-05-10</dPag>"
    "<CNPJPag>55666777000188</CNPJPag><UFPag>SP</UFPag>";

// Goes right after the closing cana and is followed there by infSolicNFF, in the order of the
// schema's sequence.
constexpr std::string_view kRespTec =
    "<infRespTec><CNPJ>11222333000181</CNPJ><xContato>SUPORTE KVT</xContato><email>suporte@kvt.com.br</email>"
    "<fone>1133335555</fone><idCSRT>01</idCSRT><hashCSRT>aWsI4BCSt9b8m+HOSSx6GM8sAeE=</hashCSRT></infRespTec>";

// Details of the first items' products that the shared samples leave out.
constexpr std::string_view kCreditos =
    "<gCred><cCredPresumido>SP123456</cCredPresumido><pCredPresumido>2.5000</pCredPresumido>"
    "<vCredPresumido>0.63</vCredPresumido></gCred>"
    "<gCred><cCredPresumido>SP12345678</cCredPresumido><pCredPresumido>1.0000</pCredPresumido>"
    "<vCredPresumido>0.25</vCredPresumido></gCred>";

// Both groups go after the first closing rastro in the text, so they belong to whichever item
// holds that rastro.
constexpr std::string_view kProdutoNFFEEmbalagem =
    "<infProdNFF><cProdFisco>12345678901234</cProdFisco><cOperNFF>123</cOperNFF></infProdNFF>"
    "<infProdEmb><xEmb>CAIXA</xEmb><qVolEmb>12.500</qVolEmb><uEmb>UN</uEmb></infProdEmb>";

// Follows infAdProd of item 1, as obsItem comes after it within det. One obsCont and one obsFisco
// fill both branches.
constexpr std::string_view kObsItem =
    "<obsItem><obsCont xCampo=\"LOTE\"><xTexto>LOTE L-01</xTexto></obsCont>"
    "<obsFisco xCampo=\"REGIME\"><xTexto>ESPECIAL</xTexto></obsFisco></obsItem>";

// Two origins, one with indImport 0 and one with 1, whose shares of 60 and 40 make up 100 percent.
// The text goes after the closing encerrante.
constexpr std::string_view kOrigemCombustivel =
    "<pBio>12.5000</pBio>"
    "<origComb><indImport>0</indImport><cUFOrig>35</cUFOrig><pOrig>60.0000</pOrig></origComb>"
    "<origComb><indImport>1</indImport><cUFOrig>41</cUFOrig><pOrig>40.0000</pOrig></origComb>";

// The ICMS groups the shared samples leave out, each with every optional
// element it has, and the PIS, COFINS and IPI forms the other items do not take.
struct ImpostosDoItem {
  // One complete group, put inside the ICMS element as it stands.
  std::string_view icms;
  // What follows ICMS within imposto. Empty means the plain kPisCofinsNT pair; anything else
  // replaces that pair entirely.
  std::string_view outros;
};

// Taxed by quantity: 2.0000 units at 0.5000 give the vIPI of 1.00. It is the whole outros of the
// ICMS90 entry, so that item has IPI but neither PIS nor COFINS.
constexpr std::string_view kIpiPorUnidade =
    "<IPI><CNPJProd>12345678000195</CNPJProd><cSelo>SELO-1</cSelo><qSelo>10</qSelo><cEnq>999</cEnq>"
    "<IPITrib><CST>50</CST><qUnid>2.0000</qUnid><vUnid>0.5000</vUnid><vIPI>1.00</vIPI></IPITrib></IPI>";

constexpr ImpostosDoItem kOutrosGruposIcms[] = {
    {"<ICMS30><orig>0</orig><CST>30</CST><modBCST>4</modBCST><pMVAST>40.0000</pMVAST><pRedBCST>10.0000</pRedBCST>"
     "<vBCST>12.60</vBCST><pICMSST>18.0000</pICMSST><vICMSST>2.27</vICMSST><vBCFCPST>12.60</vBCFCPST>"
     "<pFCPST>2.0000</pFCPST><vFCPST>0.25</vFCPST><vICMSDeson>1.00</vICMSDeson><motDesICMS>6</motDesICMS>"
     "<indDeduzDeson>1</indDeduzDeson></ICMS30>",
     "<PIS><PISQtde><CST>03</CST><qBCProd>1.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>0.50</vPIS>"
     "</PISQtde></PIS>"
     "<COFINS><COFINSOutr><CST>99</CST><vBC>10.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>0.76</vCOFINS>"
     "</COFINSOutr></COFINS>"},
    {"<ICMS70><orig>0</orig><CST>70</CST><modBC>3</modBC><pRedBC>10.0000</pRedBC><vBC>9.00</vBC>"
     "<pICMS>18.0000</pICMS><vICMS>1.62</vICMS><vBCFCP>9.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>0.18</vFCP>"
     "<modBCST>4</modBCST><pMVAST>40.0000</pMVAST><pRedBCST>10.0000</pRedBCST><vBCST>12.60</vBCST>"
     "<pICMSST>18.0000</pICMSST><vICMSST>0.65</vICMSST><vBCFCPST>12.60</vBCFCPST><pFCPST>2.0000</pFCPST>"
     "<vFCPST>0.25</vFCPST><vICMSDeson>1.00</vICMSDeson><motDesICMS>3</motDesICMS>"
     "<indDeduzDeson>0</indDeduzDeson><vICMSSTDeson>1.00</vICMSSTDeson><motDesICMSST>3</motDesICMSST></ICMS70>",
     "<PIS><PISOutr><CST>99</CST><qBCProd>1.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>0.50</vPIS>"
     "</PISOutr></PIS>"
     "<PISST><qBCProd>1.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>0.50</vPIS></PISST>"
     "<COFINS><COFINSOutr><CST>99</CST><qBCProd>1.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"
     "<vCOFINS>0.50</vCOFINS></COFINSOutr></COFINS>"
     "<COFINSST><vBC>10.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>0.76</vCOFINS></COFINSST>"},
    {"<ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>9.00</vBC><pRedBC>10.0000</pRedBC>"
     "<pICMS>18.0000</pICMS><vICMS>1.62</vICMS><vBCFCP>9.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>0.18</vFCP>"
     "<modBCST>4</modBCST><pMVAST>40.0000</pMVAST><pRedBCST>10.0000</pRedBCST><vBCST>12.60</vBCST>"
     "<pICMSST>18.0000</pICMSST><vICMSST>0.65</vICMSST><vBCFCPST>12.60</vBCFCPST><pFCPST>2.0000</pFCPST>"
     "<vFCPST>0.25</vFCPST><vICMSDeson>1.00</vICMSDeson><motDesICMS>9</motDesICMS>"
     "<indDeduzDeson>1</indDeduzDeson><vICMSSTDeson>1.00</vICMSSTDeson><motDesICMSST>12</motDesICMSST></ICMS90>",
     kIpiPorUnidade},
    {"<ICMSPart><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>100.00</vBC><pRedBC>10.0000</pRedBC>"
     "<pICMS>12.0000</pICMS><vICMS>12.00</vICMS><modBCST>4</modBCST><pMVAST>40.0000</pMVAST>"
     "<pRedBCST>10.0000</pRedBCST><vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>13.20</vICMSST>"
     "<vBCFCPST>140.00</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>2.80</vFCPST><pBCOp>100.0000</pBCOp>"
     "<UFST>RJ</UFST></ICMSPart>",
     {}},
    {"<ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>50.00</vBCSTRet><pST>18.0000</pST>"
     "<vICMSSubstituto>6.00</vICMSSubstituto><vICMSSTRet>9.00</vICMSSTRet><vBCFCPSTRet>50.00</vBCFCPSTRet>"
     "<pFCPSTRet>2.0000</pFCPSTRet><vFCPSTRet>1.00</vFCPSTRet><vBCSTDest>50.00</vBCSTDest>"
     "<vICMSSTDest>6.00</vICMSSTDest><pRedBCEfet>10.0000</pRedBCEfet><vBCEfet>45.00</vBCEfet>"
     "<pICMSEfet>18.0000</pICMSEfet><vICMSEfet>8.10</vICMSEfet></ICMSST>",
     {}},
    {"<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.5600</pCredSN><vCredICMSSN>0.26</vCredICMSSN>"
     "</ICMSSN101>",
     {}},
    {"<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>", {}},
    {"<ICMSSN201><orig>0</orig><CSOSN>201</CSOSN><modBCST>4</modBCST><pMVAST>40.0000</pMVAST>"
     "<pRedBCST>10.0000</pRedBCST><vBCST>12.60</vBCST><pICMSST>18.0000</pICMSST><vICMSST>0.65</vICMSST>"
     "<vBCFCPST>12.60</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>0.25</vFCPST><pCredSN>2.5600</pCredSN>"
     "<vCredICMSSN>0.26</vCredICMSSN></ICMSSN201>",
     {}},
    {"<ICMSSN202><orig>0</orig><CSOSN>202</CSOSN><modBCST>4</modBCST><pMVAST>40.0000</pMVAST>"
     "<pRedBCST>10.0000</pRedBCST><vBCST>12.60</vBCST><pICMSST>18.0000</pICMSST><vICMSST>0.65</vICMSST>"
     "<vBCFCPST>12.60</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>0.25</vFCPST></ICMSSN202>",
     {}},
    {"<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>50.00</vBCSTRet><pST>18.0000</pST>"
     "<vICMSSubstituto>6.00</vICMSSubstituto><vICMSSTRet>9.00</vICMSSTRet><vBCFCPSTRet>50.00</vBCFCPSTRet>"
     "<pFCPSTRet>2.0000</pFCPSTRet><vFCPSTRet>1.00</vFCPSTRet><pRedBCEfet>10.0000</pRedBCEfet>"
     "<vBCEfet>45.00</vBCEfet><pICMSEfet>18.0000</pICMSEfet><vICMSEfet>8.10</vICMSEfet></ICMSSN500>",
     {}},
    {"<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>10.00</vBC><pRedBC>10.0000</pRedBC>"
     "<pICMS>18.0000</pICMS><vICMS>1.80</vICMS><modBCST>4</modBCST><pMVAST>40.0000</pMVAST>"
     "<pRedBCST>10.0000</pRedBCST><vBCST>12.60</vBCST><pICMSST>18.0000</pICMSST><vICMSST>0.65</vICMSST>"
     "<vBCFCPST>12.60</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>0.25</vFCPST><pCredSN>2.5600</pCredSN>"
     "<vCredICMSSN>0.26</vCredICMSSN></ICMSSN900>",
     {}},
};

// Starting at 12, the eleven entries take items 12 to 22, so the next free number is 23.
std::string ItensOutrosGruposIcms(int primeiro) {
  std::string itens;
  int nItem = primeiro;
  for (const ImpostosDoItem& impostos : kOutrosGruposIcms) {
    // An entry with its own outros must bring every tax it wants, since the default pair is not
    // added to it.
    const std::string outros = impostos.outros.empty() ? std::string(kPisCofinsNT) : std::string(impostos.outros);
    itens += "<det nItem=\"" + std::to_string(nItem) + "\">" + ProdutoSimples(nItem, "") + "<imposto><ICMS>" +
             std::string(impostos.icms) + "</ICMS>" + outros + "</imposto></det>";
    ++nItem;
  }
  return itens;
}

// A paper item (its RECOPI number takes the place of the specific product groups).
std::string ItemPapelImune(int nItem) {
  // The nRECOPI goes where the other items have veicProd or arma, as the schema lets a product
  // take just one of them. The taxes are borrowed from the ICMSSN102 entry, the shortest of the
  // table, since the product is the point here.
  return "<det nItem=\"" + std::to_string(nItem) + "\">" +
         ProdutoSimples(nItem, "<nRECOPI>20190510123456789012</nRECOPI>") + "<imposto><ICMS>" +
         std::string(kOutrosGruposIcms[6].icms) + "</ICMS>" + std::string(kPisCofinsNT) + "</imposto></det>";
}

// Inserted directly after the closing emit, ahead of the recipient. The text it is attached to is
// CRT 3 followed by that closing element.
constexpr std::string_view kAvulsa =
    "<avulsa><CNPJ>11222333000181</CNPJ><xOrgao>POSTO FISCAL CENTRAL</xOrgao><matr>12345</matr>"
    "<xAgente>FISCAL DA SILVA</xAgente><fone>1133336666</fone><UF>SP</UF><nDAR>DAR-1</nDAR>"
    "<dEmi>2019-05-10</dEmi><vDAR>10.00</vDAR><repEmi>REP-SP</repEmi><dPag>2019-05-10</dPag></avulsa>";

// The ampersands of the address are written as entities because this text goes into the document
// without further escaping. Its chNFe is a literal copy: ComChave updates it along with the other
// places only while it equals kChave. The group follows the closing infNFe, which puts it before
// the signature.
constexpr std::string_view kSuplementar =
    "<infNFeSupl><qrCode>https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?chNFe="
    "35190511222333000181550010000001231123456780&amp;nVersao=100&amp;tpAmb=1"
    "&amp;dhEmi=323031392d30352d31305431343a33303a30302d30333a3030&amp;vNF=271.97&amp;vICMS=16.56"
    "&amp;digVal=71383376456a52575a4a436774315858b6c625071414141414141413&amp;cIdToken=000001"
    "&amp;cHashQRCode=0123456789ABCDEF0123456789ABCDEF01234567</qrCode>"
    "<urlChave>www.nfce.fazenda.sp.gov.br/consulta</urlChave></infNFeSupl>";

// Every optional group the shared samples leave out, in the places the
// schema gives them.
std::string ComGruposOpcionais(std::string nfe) {
  // The pairs are applied from top to bottom, each on the result of those before it, so a
  // replacement can create or destroy text that a later pair looks for. They hold std::string
  // because several replacements are joined from constants at run time; a string_view of such a
  // temporary would dangle. Longer search texts pin down the place: PRODUTO 1 is given with its
  // closing tag, so it does not match PRODUTO 10 to PRODUTO 19.
  for (const auto& [de, para] : std::initializer_list<std::pair<std::string, std::string>>{
           {"<nECF>12</nECF>", "<nECF>012</nECF>"},
           {"<vICMSUFRemet>0.00</vICMSUFRemet><vFCP>", "<vICMSUFRemet>0.01</vICMSUFRemet><vFCP>"},
           {"<pICMSRet>12.0000</pICMSRet>", "<pICMSRet>12.00</pICMSRet>"},
           {"<indPres>1</indPres>", "<indPres>1</indPres><indIntermed>1</indIntermed>"},
           {"<IE>111222333444</IE>", "<IE>111222333444</IE><IEST>1234567890</IEST>"},
           {"<CRT>3</CRT></emit>", "<CRT>3</CRT></emit>" + std::string(kAvulsa)},
           {"<nro>2000</nro>", "<nro>2000</nro><xCpl>BLOCO B</xCpl>"},
           {"<xPais>BRASIL</xPais></enderDest>", "<xPais>BRASIL</xPais><fone>2122223333</fone></enderDest>"},
           {"<IE>12345678</IE><email>", "<IE>12345678</IE><ISUF>123456789</ISUF><IM>98765</IM><email>"},
           {"<entrega>", std::string(kRetirada) + "<entrega>"},
           {"<xLgr>RUA DO PORTO</xLgr>", "<xNome>CLIENTE EXEMPLO LTDA</xNome><xLgr>RUA DO PORTO</xLgr>"},
           {"<nro>S/N</nro>", "<nro>S/N</nro><xCpl>ARMAZEM 3</xCpl>"},
           {"<UF>RJ</UF></entrega>",
            "<UF>RJ</UF><CEP>20040002</CEP><cPais>1058</cPais><xPais>BRASIL</xPais><fone>2133334444</fone>"
            "<email>porto@cliente.com.br</email><IE>12345678</IE></entrega>"},
           {"<tPag>15</tPag><vPag>271.97</vPag>", std::string(kPagamentoCompleto)},
           {"<cAut>AUT123</cAut>",
            "<cAut>AUT123</cAut><CNPJReceb>01425787000104</CNPJReceb>"
            "<idTermPag>TERM-01</idTermPag>"},
           {"</pag>",
            "</pag><infIntermed><CNPJ>33444555000166</CNPJ>"
            "<idCadIntTran>LOJA-KVT</idCadIntTran></infIntermed>"},
           {"</cana>", "</cana>" + std::string(kRespTec) +
                           "<infSolicNFF><xSolic>EMISSAO SOLICITADA PELO PORTAL</xSolic></infSolicNFF>"},
           {"</infNFe>", "</infNFe>" + std::string(kSuplementar)},
           {"<xProd>PRODUTO 1</xProd>", "<cBarra>ABC-0001</cBarra><xProd>PRODUTO 1</xProd>"},
           {"<indEscala>S</indEscala>",
            "<indEscala>S</indEscala><CNPJFab>12345678000195</CNPJFab>"
            "<cBenef>SP810001</cBenef>" +
                std::string(kCreditos) + "<EXTIPI>01</EXTIPI>"},
           {"<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>2.5000</qTrib>"
            "<vUnTrib>10.1234567890</vUnTrib><vFrete>",
            "<cEANTrib>SEM GTIN</cEANTrib><cBarraTrib>ABC-0001-T</cBarraTrib><uTrib>UN</uTrib>"
            "<qTrib>2.5000</qTrib><vUnTrib>10.1234567890</vUnTrib><vFrete>"},
           {"<nItemPed>3</nItemPed>", "<nItemPed>3</nItemPed><nFCI>B01F70AF-10BF-4B1F-848C-65FF57F616FE</nFCI>"},
           {"<dVal>2020-01-15</dVal>", "<dVal>2020-01-15</dVal><cAgreg>AGREG-1</cAgreg>"},
           {"</rastro>", "</rastro>" + std::string(kProdutoNFFEEmbalagem)},
           {"<tpIntermedio>1</tpIntermedio>", "<tpIntermedio>1</tpIntermedio><CPF>12345678909</CPF>"},
           {"<infAdProd>ITEM 1 - LOTE L-01</infAdProd>",
            "<infAdProd>ITEM 1 - LOTE L-01</infAdProd>" + std::string(kObsItem)},
           {"</cProdANVISA>", "</cProdANVISA><xMotivoIsencao>RDC 98/2016</xMotivoIsencao>"},
           {"</encerrante>", "</encerrante>" + std::string(kOrigemCombustivel)},
           {"<NFref><refCTe>",
            "<NFref><refNFeSig>35190411222333000181550010000000991000000001"
            "</refNFeSig></NFref><NFref><refCTe>"},
           {"<vICMS>4.56</vICMS></ICMS00>", "<vICMS>4.56</vICMS><pFCP>2.0000</pFCP><vFCP>0.51</vFCP></ICMS00>"},
           {"<vICMS>12.00</vICMS><modBCST>4</modBCST><pMVAST>40.0000</pMVAST><vBCST>140.00</vBCST>"
            "<pICMSST>18.0000</pICMSST><vICMSST>13.20</vICMSST></ICMS10>",
            "<vICMS>12.00</vICMS><vBCFCP>100.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>2.00</vFCP><modBCST>4</modBCST>"
            "<pMVAST>40.0000</pMVAST><pRedBCST>10.0000</pRedBCST><vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST>"
            "<vICMSST>13.20</vICMSST><vBCFCPST>140.00</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>2.80</vFCPST>"
            "<vICMSSTDeson>1.00</vICMSSTDeson><motDesICMSST>9</motDesICMSST></ICMS10>"},
           {"<vICMS>12.00</vICMS><vICMSDeson>6.00</vICMSDeson><motDesICMS>9</motDesICMS></ICMS20>",
            "<vICMS>12.00</vICMS><vBCFCP>66.67</vBCFCP><pFCP>2.0000</pFCP><vFCP>1.33</vFCP>"
            "<vICMSDeson>6.00</vICMSDeson><motDesICMS>9</motDesICMS><indDeduzDeson>1</indDeduzDeson></ICMS20>"},
           {"<motDesICMS>1</motDesICMS></ICMS40>",
            "<motDesICMS>1</motDesICMS><indDeduzDeson>0</indDeduzDeson></ICMS40>"},
           {"<pRedBC>10.0000</pRedBC><vBC>9.00</vBC>",
            "<pRedBC>10.0000</pRedBC><cBenefRBC>SP810001</cBenefRBC><vBC>9.00</vBC>"},
           {"<vICMS>0.81</vICMS></ICMS51>",
            "<vICMS>0.81</vICMS><vBCFCP>9.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>0.18</vFCP>"
            "<pFCPDif>50.0000</pFCPDif><vFCPDif>0.09</vFCPDif><vFCPEfet>0.09</vFCPEfet></ICMS51>"},
           {"<pST>18.0000</pST><vICMSSTRet>9.00</vICMSSTRet></ICMS60>",
            "<pST>18.0000</pST><vICMSSubstituto>6.00</vICMSSubstituto><vICMSSTRet>9.00</vICMSSTRet>"
            "<vBCFCPSTRet>50.00</vBCFCPSTRet><pFCPSTRet>2.0000</pFCPSTRet><vFCPSTRet>1.00</vFCPSTRet>"
            "<pRedBCEfet>10.0000</pRedBCEfet><vBCEfet>45.00</vBCEfet><pICMSEfet>18.0000</pICMSEfet>"
            "<vICMSEfet>8.10</vICMSEfet></ICMS60>"},
           {"<IPINT><CST>53</CST></IPINT></IPI>",
            "<IPINT><CST>53</CST></IPINT></IPI>"
            "<II><vBC>100.00</vBC><vDespAdu>10.00</vDespAdu><vII>20.00</vII><vIOF>1.00</vIOF></II>"},
           {"<vPIS>0.17</vPIS></PISST>", "<vPIS>0.17</vPIS><indSomaPISST>1</indSomaPISST></PISST>"},
           {"<vCOFINS>0.50</vCOFINS></COFINSST>",
            "<vCOFINS>0.50</vCOFINS><indSomaCOFINSST>0</indSomaCOFINSST></COFINSST>"},
           {"<retTrib><vRetPIS>1.00</vRetPIS><vRetCSLL>2.00</vRetCSLL></retTrib>",
            "<retTrib><vRetPIS>1.00</vRetPIS><vRetCOFINS>4.60</vRetCOFINS><vRetCSLL>2.00</vRetCSLL>"
            "<vBCIRRF>100.00</vBCIRRF><vIRRF>1.50</vIRRF><vBCRetPrev>100.00</vBCRetPrev><vRetPrev>11.00</vRetPrev>"
            "</retTrib>"},
           {"<UF>PR</UF></reboque>", "<UF>PR</UF><RNTC>87654321</RNTC></reboque>"},
           {"<indProc>1</indProc></procRef>", "<indProc>1</indProc><tpAto>08</tpAto></procRef>"}}) {
    // Only the first match changes. When the text is not found, find gives npos and replace throws
    // std::out_of_range, so a sample that drifted from this list stops the test instead of quietly
    // leaving a group out.
    nfe.replace(nfe.find(de), de.size(), para);
  }
  return nfe;
}

// The 43 digits before the check digit of the sample's key, for an emitter
// and an emission type.
std::string CorpoChave(std::string_view emitente14, char tpEmis) {
  // Counting from zero, the emitter takes positions 6 to 19 and the emission type position 34. The
  // emitter must be given with exactly 14 digits: a shorter one would shift the digits behind it,
  // and the type would be written in the wrong place.
  std::string corpo(kChave.substr(0, 43));
  corpo.replace(6, 14, emitente14);
  corpo[34] = tpEmis;
  return corpo;
}

// The sample with the key of `corpo` and its true check digit, which the
// writer computes, wherever the sample's key stands.
std::string ComChave(std::string nfe, const std::string& corpo) {
  int digito = 0;
  nfe::CalcularDigitoChave(digito, corpo);
  const std::string chave = corpo + std::to_string(digito);
  // The sample's key stands in the Id and may stand elsewhere, so every occurrence changes. Each
  // search resumes where the last replacement began, so the loop relies on the new key being
  // different from kChave.
  for (std::size_t p = nfe.find(kChave); p != std::string::npos; p = nfe.find(kChave, p)) {
    nfe.replace(p, kChave.size(), chave);
  }
  // The 12 is the length of the text searched for, the cDV element with its 0. The sample has to
  // keep that 0, and cDV then shows the same digit that ends the key.
  nfe.replace(nfe.find("<cDV>0</cDV>"), 12, "<cDV>" + std::to_string(digito) + "</cDV>");
  return nfe;
}

// The text from the start of `de` to the end of `ate` replaced by `para`.
std::string TrocarTrecho(std::string nfe, std::string_view de, std::string_view ate, std::string_view para) {
  // The end is searched from the start of the stretch, so an earlier occurrence of ate does not
  // count. On abcdef, with de b, ate d and para X, the start is 1, the end 4, and the result aXef.
  // Both texts must be present in that order.
  const std::size_t inicio = nfe.find(de);
  const std::size_t fim = nfe.find(ate, inicio) + ate.size();
  return nfe.replace(inicio, fim - inicio, para);
}

// The complete document before its key is set.
std::string SemChave() {
  // kChave is left in place on purpose, as the mark that ComChave later looks for. The name says
  // so: what this returns is not finished until a caller has set the key.
  std::string nfe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"" + std::string(kNamespace) +
                    "\"><infNFe versao=\"4.00\" Id=\"NFe" + std::string(kChave) + "\">" + Cabecalho();
  for (int i = 1; i <= 4; ++i) nfe += Item(i);
  // The starting numbers are set by hand so that nItem runs without a gap: 1 to 4 from the shared
  // items, 5 to 7 here, 8 to 11 monophasic, 12 to 22 other ICMS groups, and 23 the paper item.
  nfe +=
      ItemVeiculo() + ItemArma() + ItemServico() + ItensMonofasicos(8) + ItensOutrosGruposIcms(12) + ItemPapelImune(23);
  // The optional groups are added to the joined text, since their places lie in the header, the
  // items, the totals and after infNFe. Assinatura receives nothing of the document, so the
  // signature serves the structure and is not computed over this content.
  return ComGruposOpcionais(nfe + RodapeComServicos() + "</infNFe>" + Assinatura() + "</NFe>");
}

// Must equal the CNPJ in the sample's emit element, so that the key and the emitter agree.
constexpr std::string_view kCnpjEmitente = "11222333000181";

// The alternatives of the schema's choices that the complete document does not
// take: a person as emitter, recipient, carrier and delivery, a company as
// pick-up and producer, contingency, and the wagon in place of the vehicle.
std::string EmitentePessoaEmContingencia() {
  std::string nfe = SemChave();
  // These edits run on the text ComGruposOpcionais already changed; the retirada pair, for one,
  // depends on kRetirada having been inserted. Literals on both sides make string_view enough
  // here. Emission type 6 goes together with dhCont and xJust, which state when and why
  // contingency began.
  for (const auto& [de, para] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"<emit><CNPJ>11222333000181</CNPJ>", "<emit><CPF>12345678909</CPF>"},
           {"<tpEmis>1</tpEmis>", "<tpEmis>6</tpEmis>"},
           {"<verProc>KVT 1.0</verProc>",
            "<verProc>KVT 1.0</verProc><dhCont>2019-05-10T14:00:00-03:00</dhCont>"
            "<xJust>SEFAZ DE ORIGEM FORA DO AR</xJust>"},
           {"<dest><CNPJ>99888777000166</CNPJ>", "<dest><CPF>98765432100</CPF>"},
           {"<retirada><CPF>12345678909</CPF>", "<retirada><CNPJ>11222333000181</CNPJ>"},
           {"<entrega><CNPJ>99888777000166</CNPJ>", "<entrega><CPF>98765432100</CPF>"},
           {"<CPF>12345678909</CPF><IE>ISENTO</IE>", "<CNPJ>11222333000181</CNPJ><IE>ISENTO</IE>"},
           {"<transporta><CNPJ>44555666000177</CNPJ>", "<transporta><CPF>12345678909</CPF>"}}) {
    nfe.replace(nfe.find(de), de.size(), para);
  }
  // The schema lets a note have either a vehicle with its trailers or a wagon, so the whole
  // stretch goes, from veicTransp through the first closing reboque after it.
  nfe = TrocarTrecho(nfe, "<veicTransp>", "</reboque>", "<vagao>VAGAO-0001</vagao>");
  // A CPF has 11 digits and the key reserves 14, so three zeros go in front. The 6 repeats the
  // tpEmis set above.
  return ComChave(nfe, CorpoChave("00012345678909", '6'));
}

// A foreign recipient and the barge in place of the vehicle.
std::string DestinatarioEstrangeiro() {
  std::string nfe = SemChave();
  const std::string_view de = "<dest><CNPJ>99888777000166</CNPJ>";
  // idEstrangeiro takes the place of the CNPJ as the first element of dest; the rest of the
  // recipient stays as in the complete document.
  nfe.replace(nfe.find(de), de.size(), "<dest><idEstrangeiro>AB1234567</idEstrangeiro>");
  nfe = TrocarTrecho(nfe, "<veicTransp>", "</reboque>", "<balsa>BALSA RIO GRANDE</balsa>");
  // Emitter and emission type were not touched, so the key is built with the same arguments as
  // that of DocumentoCompleto.
  return ComChave(nfe, CorpoChave(kCnpjEmitente, '1'));
}

}  // namespace

// Starts from the shared pieces and not from SemChave, so it has items 1 to 7 only, none of the
// groups of ComGruposOpcionais and no signature.
std::string DocumentoDosGruposComuns() {
  std::string nfe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"" + std::string(kNamespace) +
                    "\"><infNFe versao=\"4.00\" Id=\"NFe" + std::string(kChave) + "\">" + Cabecalho();
  for (int i = 1; i <= 4; ++i) nfe += Item(i);
  // Without the monophasic items their totals must stay out too, hence RodapeComTotalServicos and
  // not RodapeComServicos.
  nfe += ItemVeiculo() + ItemArma() + ItemServico() + RodapeComTotalServicos() + "</infNFe></NFe>";
  for (const auto& [de, para] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"<tpEmis>1</tpEmis>", "<tpEmis>6</tpEmis>"},
           {"<verProc>KVT 1.0</verProc>",
            "<verProc>KVT 1.0</verProc><dhCont>2019-05-10T14:00:00-03:00</dhCont>"
            "<xJust>SEFAZ DE ORIGEM FORA DO AR</xJust>"}}) {
    nfe.replace(nfe.find(de), de.size(), para);
  }
  // The emitter is still the company; only the emission type in the key changes, to match the
  // tpEmis of 6 in the header.
  return ComChave(nfe, CorpoChave(kCnpjEmitente, '6'));
}

// SemChave leaves tpEmis at 1, and the key says the same.
std::string DocumentoCompleto() { return ComChave(SemChave(), CorpoChave(kCnpjEmitente, '1')); }

// One document can take only one branch of each choice, so the paths of all three have to be
// united before they are compared with those of the schema. Each call builds the texts afresh.
std::vector<std::string> DocumentosCompletos() {
  return {DocumentoCompleto(), EmitentePessoaEmContingencia(), DestinatarioEstrangeiro()};
}

}  // namespace kvt::teste::documentos
