/*
 * Builds the TXT record layouts for versions 4.00, 3.10, 2.00 and 1.10 of the NF-e and hands them
 * out by version, as text or as LayoutTXT objects. Only 4.00 is spelled out in full; an older
 * version is derived by applying a table of changes to the layout one step newer, so an edit to
 * the 4.00 table flows down into the older ones unless a change replaces the record. The derived
 * lists are rendered to text, and the LayoutTXT objects are built from that text. All of this
 * happens once, on the first request, and both public functions then read the same stored result.
 */
#include "nfe/writer/txt/layouts_txt.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "core/text/ascii.h"

namespace kvt::nfe {
namespace {

// One record of a layout: the group that adds it, its identifier and its
// items separated by blanks, each a field name or, after "=", a fixed value.
struct Linha {
  // Written between "<" and ">" in the text. It is never split into words, so it may hold a blank,
  // as "L01 arma" does. The views in this struct point into string literals, so copying records
  // from one layout to the next copies no text and leaves nothing to free.
  std::string_view grupo;
  // The key by which a change finds the record. No two records of kLayout400 share one, and a new
  // record must keep it so, because the search stops at the first match.
  std::string_view registro;
  // The order here is the order of the columns in the text. May be empty, which gives a record
  // with no columns. A fixed value cannot contain a blank, since the blank would end the item.
  std::string_view itens;
};

// An earlier version's change: the records it names (blank-separated) give
// way to `novas`, put where the first of them stood; no `novas`: removed.
struct Mudanca {
  // The names are looked up in the layout as the earlier changes of the same list have left it,
  // and each must be found there. Their order does not matter for the insertion point, which is
  // the lowest position among them.
  std::string_view registros;
  // Goes in as one block in this order, so records that replace scattered ones end up side by
  // side. A name from `registros` may be used again here, because the old records are erased
  // before these are inserted.
  std::vector<Linha> novas;
};

// ICMS 90 opens its group with the identifier N12 (the writer gives N10 and
// N11 to the situations 80 and 81): its record N10 opens with it.
const std::vector<Linha> kLayout400 = {
    {"B01", "NOTA FISCAL", "=1"},
    {"B01", "A", "=4.00 =^id^"},
    {"B01", "B",
     "cUF cNF NatOp mod serie nNF dhEmi dhSaiEnt tpNF idDest cMunFG tpImp tpEmis CDV tpAmb finNFe indFinal indPres "
     "procEmi verProc dhCont xJust"},
    {"B12a", "BA02", "refNFe"},
    {"B14", "BA03", "cUF AAMM CNPJ Mod serie nNF"},
    {"B20a", "BA10", "cUF AAMM IE Mod serie nNF refCTe"},
    {"B20a", "BA13", "CNPJ"},
    {"B20a", "BA14", "CPF"},
    {"B20j", "BA20", "mod nECF nCOO"},
    {"C01", "C", "XNome XFant IE IEST IM CNAE CRT"},
    {"C01", "C02", "CNPJ"},
    {"C01", "C02a", "CPF"},
    {"C05", "C05", "XLgr Nro xCpl xBairro CMun XMun UF CEP CPais XPais Fone"},
    {"D01", "D", "CNPJ XOrgao Matr XAgente Fone UF NDAR DEmi VDAR RepEmi DPag"},
    {"E01", "E", "XNome indIEDest IE ISUF IM EMAIL"},
    {"E01", "E02", "CNPJ"},
    {"E01", "E03", "CPF"},
    {"E01", "E03a", "idEstrangeiro"},
    {"E05", "E05", "XLgr Nro XCpl XBairro CMun XMun UF CEP CPais XPais Fone"},
    {"F01", "F", "XLgr Nro XCpl XBairro CMun XMun UF"},
    {"F01", "F02", "CNPJ"},
    {"F01", "F02a", "CPF"},
    {"G01", "G", "XLgr Nro XCpl XBairro CMun XMun UF"},
    {"G01", "G02", "CNPJ"},
    {"G01", "G02a", "CPF"},
    {"G50", "GA02", "CNPJ"},
    {"G50", "GA03", "CPF"},
    {"H01", "H", "NItem InfAdProd"},
    {"I01", "I",
     "CProd CEAN XProd NCM CEST indEscala CNPJFab cBenef EXTIPI CFOP UCom QCom VUnCom VProd CEANTrib UTrib QTrib "
     "VUnTrib VFrete VSeg VDesc VOutro indTot xPed nItemPed nFCI"},
    {"I05a", "I05a", "NVE"},
    {"I05c", "I05c", "CEST indEscala CNPJFab"},
    {"I18", "I18", "NDI DDI XLocDesemb UFDesemb DDesemb tpViaTransp vAFRMM tpIntermedio CNPJ UFTerceiro CExportador"},
    {"I25", "I25", "NAdicao NSeqAdic CFabricante VDescDI nDraw"},
    {"I50", "I50", "nDraw"},
    {"I52", "I52", "nRE chNFe qExport"},
    {"I80", "I80", "nLote qLote dFab dVal cAgreg"},
    {"J01", "JA",
     "tpOp chassi cCor xCor pot Cilin pesoL pesoB NSerie TpComb NMotor CMT Dist AnoMod AnoFab TpPint TpVeic EspVeic "
     "VIN CondVeic CMod cCorDENATRAN lota tpRest"},
    {"K01", "K", "cProdANVISA vPMC"},
    {"L01 arma", "L", "TpArma NSerie NCano Descr"},
    {"L01 comb", "LA", "cProdANP descANP pGLP pGNn pGNi vPart CODIF qTemp UFCons"},
    {"L105", "LA07", "QBCProd VAliqProd VCIDE"},
    {"LA11", "LA11", "nBico nBomba nTanque vEncIni vEncFin"},
    {"LB", "LB", "nRECOPI"},
    {"M01", "M", "VTotTrib"},
    {"N01", "N", ""},
    {"N02", "N02", "Orig CST ModBC VBC PICMS VICMS pFCP vFCP"},
    {"N03", "N03",
     "Orig CST ModBC VBC PICMS VICMS vBCFCP pFCP vFCP ModBCST PMVAST PRedBCST VBCST PICMSST VICMSST vBCFCPST pFCPST "
     "vFCPST"},
    {"N04", "N04", "Orig CST ModBC PRedBC VBC PICMS VICMS vBCFCP pFCP vFCP VICMSDeson MotDesICMS"},
    {"N05", "N05",
     "Orig CST ModBCST PMVAST PRedBCST VBCST PICMSST VICMSST vBCFCPST pFCPST vFCPST VICMSDeson MotDesICMS"},
    {"N06", "N06", "Orig CST vICMSDeson MotDesICMS"},
    {"N07", "N07", "Orig CST ModBC PRedBC VBC PICMS VICMSOp PDif VICMSDif VICMS vBCFCP pFCP vFCP"},
    {"N08", "N08",
     "Orig CST VBCSTRet pST VICMSSTRet vICMSSTRet vBCFCPSTRet pFCPSTRet vFCPSTRet pRedBCEfet vBCEfet pICMSEfet "
     "vICMSEfet"},
    {"N09", "N09",
     "Orig CST ModBC PRedBC VBC PICMS VICMS vBCFCP pFCP vFCP ModBCST PMVAST PRedBCST VBCST PICMSST VICMSST vBCFCPST "
     "pFCPST vFCPST VICMSDeson MotDesICMS"},
    {"N12", "N10",
     "Orig CST ModBC VBC PRedBC PICMS VICMS vBCFCP pFCP vFCP ModBCST PMVAST PRedBCST VBCST PICMSST VICMSST vBCFCPST "
     "pFCPST vFCPST VICMSDeson MotDesICMS"},
    {"N10a", "N10a", "Orig CST ModBC VBC PRedBC PICMS VICMS ModBCST PMVAST PRedBCST VBCST PICMSST VICMSST pBCOp UFST"},
    {"N10b", "N10b", "Orig CST vBCSTRet vICMSSTRet vBCSTDest vICMSSTDest"},
    {"N10c", "N10c", "Orig CSOSN pCredSN vCredICMSSN"},
    {"N10d", "N10d", "Orig CSOSN"},
    {"N10e", "N10e",
     "Orig CSOSN modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST pFCPST vFCPST pCredSN vCredICMSSN"},
    {"N10f", "N10f", "Orig CSOSN modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST pFCPST vFCPST"},
    {"N10g", "N10g",
     "Orig CSOSN vBCSTRet pST vICMSSTRet vBCFCPSTRet pFCPSTRet vFCPSTRet pRedBCEfet vBCEfet pICMSEfet vICMSEfet"},
    {"N10h", "N10h",
     "Orig CSOSN modBC vBC pRedBC pICMS vICMS modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST pFCPST vFCPST "
     "pCredSN vCredICMSSN"},
    {"NA01", "NA",
     "vBCUFDest vBCFCPUFDest pFCPUFDest pICMSUFDest pICMSInter pICMSInterPart vFCPUFDest vICMSUFDest vICMSUFRemet"},
    {"O01", "O", "CNPJProd CSelo QSelo CEnq"},
    {"O07", "O07", "CST VIPI"},
    {"O07", "O10", "VBC PIPI VIPI"},
    {"O07", "O11", "QUnid VUnid VIPI"},
    {"O08", "O08", "CST"},
    {"P01", "P", "VBC VDespAdu VII VIOF"},
    {"Q01", "Q", ""},
    {"Q02", "Q02", "CST VBC PPIS VPIS"},
    {"Q03", "Q03", "CST QBCProd VAliqProd VPIS"},
    {"Q04", "Q04", "CST"},
    {"Q05", "Q05", "CST VPIS"},
    {"Q05", "Q07", "VBC PPIS VPIS"},
    {"Q05", "Q10", "QBCProd VAliqProd"},
    {"R01", "R", "VPIS"},
    {"R01", "R02", "VBC PPIS VPIS"},
    {"R01", "R04", "QBCProd VAliqProd VPIS"},
    {"S01", "S", ""},
    {"S02", "S02", "CST VBC PCOFINS VCOFINS"},
    {"S03", "S03", "CST QBCProd VAliqProd VCOFINS"},
    {"S04", "S04", "CST"},
    {"S05", "S05", "CST VCOFINS"},
    {"S05", "S07", "VBC PCOFINS"},
    {"S05", "S09", "QBCProd VAliqProd"},
    {"T01", "T", "VCOFINS"},
    {"T01", "T02", "VBC PCOFINS"},
    {"T01", "T04", "QBCProd VAliqProd"},
    {"U01", "U",
     "VBC VAliq VISSQN CMunFG CListServ VDeducao VOutro VDescIncond VDescCond VISSRet IndISS CServico CMun CPais "
     "NProcesso IndIncentivo"},
    {"U50", "UA", "ImpostoDevol PDevol IPI VIPIDevol"},
    {"W01", "W", ""},
    {"W02", "W02",
     "vBC vICMS vICMSDeson vFCP vFCPUFDest vICMSUFDest vICMSUFRemet vBCST vST vFCPST vFCPSTRet vProd vFrete vSeg vDesc "
     "vII vIPI vIPIDevol vPIS vCOFINS vOutro vNF vTotTrib"},
    {"W17", "W17", "VServ VBC VISS VPIS VCOFINS dCompet vDeducao vOutro vDescIncond vDescCond vISSRet cRegTrib"},
    {"W23", "W23", "VRetPIS VRetCOFINS VRetCSLL VBCIRRF VIRRF VBCRetPrev VRetPrev"},
    {"X01", "X", "ModFrete"},
    {"X03", "X03", "XNome IE XEnder XMun UF"},
    {"X03", "X04", "CNPJ"},
    {"X03", "X05", "CPF"},
    {"X11", "X11", "VServ VBCRet PICMSRet VICMSRet CFOP CMunFG"},
    {"X18", "X18", "Placa UF RNTC"},
    {"X22", "X22", "Placa UF RNTC Vagao Balsa"},
    {"X26", "X26", "QVol Esp Marca NVol PesoL PesoB"},
    {"X33", "X33", "NLacre"},
    {"Y01", "Y", ""},
    {"Y02", "Y02", "NFat VOrig VDesc VLiq"},
    {"Y07", "Y07", "NDup DVenc VDup"},
    {"YA01a", "YA", "indPag TPag VPag Card CNPJ TBand CAut"},
    {"YA01", "YA09", "vTroco"},
    {"Z01", "Z", "InfAdFisco InfCpl"},
    {"Z04", "Z04", "XCampo XTexto"},
    {"Z07", "Z07", "XCampo XTexto"},
    {"Z10", "Z10", "NProc IndProc"},
    {"ZA01", "ZA", "UFSaidaPais XLocExporta XLocDespacho"},
    {"ZB01", "ZB", "XNEmp XPed XCont"},
    {"ZC01", "ZC", "Safra Ref QTotMes QTotAnt QTotGer VFor VTotDed VLiqFor"},
    {"ZC04", "ZC04", "Dia Qtde"},
    {"ZC10", "ZC10", "XDed VDed"},
};

// 3.10 from 4.00. Its CEST has no group of its own, and its ICMS totals of
// the destination state are written inside ICMSTot: their records open
// with the group their fields are written in.
const std::vector<Mudanca> kMudancas310 = {
    {"A B",
     {{"B01", "A", "=3.10 =^id^"},
      {"B01", "B",
       "cUF cNF NatOp indPag mod serie nNF dhEmi dhSaiEnt tpNF idDest cMunFG tpImp tpEmis CDV tpAmb finNFe indFinal "
       "indPres procEmi verProc dhCont xJust"}}},
    {"I",
     {{"I01", "I",
       "CProd CEAN XProd NCM EXTIPI CFOP UCom QCom VUnCom VProd CEANTrib UTrib QTrib VUnTrib VFrete VSeg VDesc VOutro "
       "indTot xPed nItemPed nFCI"}}},
    {"I05c", {{"I01", "I05c", "CEST"}}},
    {"I80", {}},
    {"K", {{"K01", "K", "NLote QLote DFab DVal VPMC"}}},
    {"LA", {{"L01 comb", "LA", "CProdANP PpMixGN CODIF QTemp UFCons"}}},
    {"LA11", {}},
    {"N02 N03 N04 N05",
     {{"N02", "N02", "Orig CST ModBC VBC PICMS VICMS"},
      {"N03", "N03", "Orig CST ModBC VBC PICMS VICMS ModBCST PMVAST PRedBCST VBCST PICMSST VICMSST"},
      {"N04", "N04", "Orig CST ModBC PRedBC VBC PICMS VICMS VICMSDeson MotDesICMS"},
      {"N05", "N05", "Orig CST ModBCST PMVAST PRedBCST VBCST PICMSST VICMSST VICMSDeson MotDesICMS"}}},
    {"N07 N08 N09 N10",
     {{"N07", "N07", "Orig CST ModBC PRedBC VBC PICMS VICMSOp PDif VICMSDif VICMS"},
      {"N08", "N08", "Orig CST VBCSTRet VICMSSTRet"},
      {"N09", "N09",
       "Orig CST ModBC PRedBC VBC PICMS VICMS ModBCST PMVAST PRedBCST VBCST PICMSST VICMSST VICMSDeson MotDesICMS"},
      {"N12", "N10",
       "Orig CST ModBC VBC PRedBC PICMS VICMS ModBCST PMVAST PRedBCST VBCST PICMSST VICMSST VICMSDeson MotDesICMS"}}},
    {"N10e N10f N10g N10h NA O",
     {{"N10e", "N10e", "Orig CSOSN modBCST pMVAST pRedBCST vBCST pICMSST vICMSST pCredSN vCredICMSSN"},
      {"N10f", "N10f", "Orig CSOSN modBCST pMVAST pRedBCST vBCST pICMSST vICMSST"},
      {"N10g", "N10g", "Orig CSOSN vBCSTRet vICMSSTRet"},
      {"N10h", "N10h",
       "Orig CSOSN modBC vBC pRedBC pICMS vICMS modBCST pMVAST pRedBCST vBCST pICMSST vICMSST pCredSN vCredICMSSN"},
      {"NA01", "NA", "vBCUFDest pFCPUFDest pICMSUFDest pICMSInter pICMSInterPart vFCPUFDest vICMSUFDest vICMSUFRemet"},
      {"O01", "O", "ClEnq CNPJProd CSelo QSelo CEnq"}}},
    {"R02 R04", {{"R01", "R02", "VBC PPIS"}, {"R01", "R04", "QBCProd VAliqProd"}}},
    {"W02",
     {{"W02", "W02",
       "vBC vICMS vICMSDeson vBCST vST vProd vFrete vSeg vDesc vII vIPI vPIS vCOFINS vOutro vNF vTotTrib"},
      {"W02", "W04c", "vFCPUFDest"},
      {"W02", "W04e", "vICMSUFDest"},
      {"W02", "W04g", "vICMSUFRemet"}}},
    {"YA YA09", {{"YA01", "YA", "TPag VPag Card CNPJ TBand CAut"}}},
};

// 2.00 from 3.10.
const std::vector<Mudanca> kMudancas200 = {
    {"NOTA_FISCAL A B BA02 BA03 BA10 BA13 BA14 BA20",
     {{"B01", "NOTA FISCAL", "=1"},
      {"B01", "A", "=2.00 =^id^"},
      {"B01", "B",
       "cUF cNF NatOp indPag mod serie nNF dEmi dSaiEnt hSaiEnt tpNF cMunFG TpImp TpEmis CDV TpAmb FinNFe ProcEmi "
       "VerProc dhCont xJust"},
      {"B12a", "B13", "refNFe"},
      {"B14", "B14", "cUF AAMM CNPJ Mod serie nNF"},
      {"B20a", "B20a", "cUF AAMM IE Mod serie nNF"},
      {"B20a", "B20d", "CNPJ"},
      {"B20a", "B20e", "CPF"},
      {"B12a", "B20i", "refCTe"},
      {"B20j", "B20j", "mod nECF nCOO"}}},
    {"E", {{"E01", "E", "XNome IE ISUF EMAIL"}}},
    {"E03a", {}},
    {"GA02 GA03", {}},
    {"I05a I05c I18 I25 I50 I52 JA",
     {{"I18", "I18", "NDI DDI XLocDesemb UFDesemb DDesemb CExportador"},
      {"I25", "I25", "NAdicao NSeqAdic CFabricante VDescDI"},
      {"J01", "J",
       "tpOp chassi cCor xCor pot Cilin pesoL pesoB NSerie TpComb NMotor CMT Dist AnoMod AnoFab TpPint TpVeic "
       "EspVeic VIN CondVeic CMod cCorDENATRAN lota tpRest"}}},
    {"L LA LA07 LB",
     {{"L01 arma", "L", "TpArma NSerie NCano Descr"},
      {"L01 comb", "L01", "CProdANP CODIF QTemp UFCons"},
      {"L105", "L105", "QBCProd VAliqProd VCIDE"},
      {"L109", "L109", "VBCICMS VICMS VBCICMSST VICMSST"},
      {"L114", "L114", "VBCICMSSTDest VICMSSTDest"},
      {"L117", "L117", "VBCICMSSTCons VICMSSTCons UFCons"}}},
    {"N04 N05 N06 N07",
     {{"N04", "N04", "Orig CST ModBC PRedBC VBC PICMS VICMS"},
      {"N05", "N05", "Orig CST ModBCST PMVAST PRedBCST VBCST PICMSST VICMSST"},
      {"N06", "N06", "Orig CST"},
      {"N07", "N07", "Orig CST ModBC PRedBC VBC PICMS VICMS"}}},
    {"N09 N10 N10a",
     {{"N09", "N09", "Orig CST ModBC PRedBC VBC PICMS VICMS ModBCST PMVAST PRedBCST VBCST PICMSST VICMSST"},
      {"N12", "N10", "Orig CST ModBC PRedBC VBC PICMS VICMS ModBCST PMVAST PRedBCST VBCST PICMSST VICMSST"},
      {"N10a", "N10a",
       "Orig CST ModBC PRedBC VBC PICMS VICMS ModBCST PMVAST PRedBCST VBCST PICMSST VICMSST pBCOp UFST"}}},
    {"N10g", {{"N10g", "N10g", "Orig CSOSN modBCST vBCSTRet vICMSSTRet"}}},
    {"NA", {}},
    {"O10 O11", {{"O07", "O10", "VBC PIPI"}, {"O07", "O11", "QUnid VUnid"}}},
    {"Q07", {{"Q05", "Q07", "VBC PPIS"}}},
    {"U UA", {{"U01", "U", "VBC VAliq VISSQN CMunFG CListServ CSitTrib"}}},
    {"W02 W04c W04e W04g W17",
     {{"W02", "W02", "VBC VICMS VBCST VST VProd VFrete VSeg VDesc VII VIPI VPIS VCOFINS VOutro VNF VTotTrib"},
      {"W17", "W17", "VServ VBC VISS VPIS VCOFINS"}}},
    {"X03", {{"X03", "X03", "XNome IE XEnder UF XMun"}}},
    {"X22", {{"X22", "X22", "Placa UF RNTC"}}},
    {"X33", {{"X33", "X33", "NLacre"}}},
    {"YA", {}},
    {"ZA ZB ZC ZC04 ZC10", {{"ZA01", "ZA", "UFEmbarq XLocEmbarq"}, {"ZB01", "ZB", "XNEmp XPed XCont"}}},
};

// 1.10 from 2.00.
const std::vector<Mudanca> kMudancas110 = {
    {"A B",
     {{"B01", "A", "=1.10 =^id^"},
      {"B01", "B",
       "cUF cNF NatOp indPag mod serie nNF dEmi dSaiEnt tpNF cMunFG TpImp TpEmis CDV TpAmb FinNFe ProcEmi VerProc"}}},
    {"B20a B20d B20e B20i B20j C", {{"C01", "C", "XNome XFant IE IEST IM CNAE"}}},
    {"E", {{"E01", "E", "XNome IE ISUF"}}},
    {"F F02 F02a G G02 G02a",
     {{"F01", "F", "CNPJ XLgr Nro XCpl XBairro CMun XMun UF"},
      {"G01", "G", "CNPJ XLgr Nro XCpl XBairro CMun XMun UF"}}},
    {"I",
     {{"I01", "I",
       "CProd CEAN XProd NCM EXTIPI Genero CFOP UCom QCom VUnCom VProd CEANTrib UTrib QTrib VUnTrib VFrete VSeg "
       "VDesc"}}},
    {"J",
     {{"J01", "J",
       "TpOp Chassi CCor XCor Pot CM3 PesoL PesoB NSerie TpComb NMotor CMKG Dist RENAVAM AnoMod AnoFab TpPint TpVeic "
       "EspVeic VIN CondVeic CMod"}}},
    {"L01", {{"L01 comb", "L01", "CProdANP CODIF QTemp"}}},
    {"N08", {{"N08", "N08", "Orig CST VBCST VICMSST"}}},
    {"N10 N10a N10b N10c N10d N10e N10f N10g N10h",
     {{"N12", "N10", "Orig CST ModBC VBC PRedBC PICMS VICMS ModBCST PMVAST PRedBCST VBCST PICMSST VICMSST"}}},
    {"U", {{"U01", "U", "VBC VAliq VISSQN CMunFG CListServ"}}},
    {"Z07", {}},
};

// Splits on the blank character only. The views returned point into `texto`, so the characters
// behind it must outlive the result; the callers here pass views of string literals. Empty text
// gives an empty vector. For "QBCProd VAliqProd", the first word ends at 7, the search resumes at
// 8, the second word ends at the text's length of 17, and position 18 ends the loop.
std::vector<std::string_view> Palavras(std::string_view texto) {
  std::vector<std::string_view> palavras;
  for (std::size_t pos = 0; pos < texto.size();) {
    // With no further blank, find returns npos, and the min turns that into the end of the text.
    // Without it, fim + 1 would wrap round to 0 and the loop would start over for ever.
    const std::size_t fim = std::min(texto.find(' ', pos), texto.size());
    // Leading or doubled blanks give fim == pos and are skipped, so no empty word comes out. An
    // empty one would be looked up as a record name in Aplicar or add an empty column in Texto.
    if (fim > pos) palavras.push_back(texto.substr(pos, fim - pos));
    pos = fim + 1;
  }
  return palavras;
}

// A change names "NOTA FISCAL" as NOTA_FISCAL, its names being blank-separated.
bool MesmoRegistro(std::string_view nome, std::string_view registro) {
  // The comparison is exact and case-sensitive: "N10" does not pick N10a. Written with its blank,
  // the name of the first record would be split into "NOTA" and "FISCAL", and neither would be
  // found.
  return nome == registro || (nome == "NOTA_FISCAL" && registro == "NOTA FISCAL");
}

// Takes the layout by value and edits that copy, so the newer layout the caller holds stays whole.
// The changes run in table order, each on the result of the one before.
std::vector<Linha> Aplicar(std::vector<Linha> linhas, const std::vector<Mudanca>& mudancas) {
  for (const Mudanca& mudanca : mudancas) {
    // Starts past the last record, so the first name found lowers it. A change naming no record
    // would leave it there and append its new records at the end.
    std::size_t lugar = linhas.size();
    for (const std::string_view nome : Palavras(mudanca.registros)) {
      const auto achada = std::find_if(linhas.begin(), linhas.end(),
                                       [&](const Linha& linha) { return MesmoRegistro(nome, linha.registro); });
      // A name that is not there means the change table and the newer layout no longer agree, for
      // instance after a record was renamed in kLayout400 only. Stopping here avoids a silently
      // wrong older layout. Naming the same record twice in one change also ends here, as the
      // first pass has already erased it.
      if (achada == linhas.end())
        throw std::logic_error("Registro TXT ausente do leiaute anterior: " + std::string(nome));
      // Taken before the erase, which invalidates the iterator. The minimum stays right while the
      // list shrinks: erasing a record after `lugar` does not move it, and erasing one before it
      // makes that earlier position the new minimum. For "R02 R04", with R02 at position p, R04
      // has moved up to p once R02 is gone, so both replacements go in at p.
      lugar = std::min(lugar, static_cast<std::size_t>(achada - linhas.begin()));
      linhas.erase(achada);
    }
    // With `novas` empty this inserts nothing, and the change is a plain removal, as for I80 in
    // 3.10.
    linhas.insert(linhas.begin() + static_cast<std::ptrdiff_t>(lugar), mudanca.novas.begin(), mudanca.novas.end());
  }
  return linhas;
}

// Renders the records in list order. The record with group "B01", name "A" and items "=4.00 =^id^"
// becomes "<B01> A|4.00|^ID^", while an empty item list, as in N, gives just "<N01> N" with no
// bar.
std::string Texto(const std::vector<Linha>& linhas) {
  std::string texto;
  for (const Linha& linha : linhas) {
    std::string registro = "<" + std::string(linha.grupo) + "> " + std::string(linha.registro);
    for (const std::string_view item : Palavras(linha.itens)) {
      registro += '|';
      // A fixed value goes in without its "=" and without the marker; a field name is followed by
      // the marker, which is how the text tells the two apart.
      if (item.starts_with('=')) {
        registro += item.substr(1);
      } else {
        registro.append(item).append(LayoutTXT::kMarcaCampo);
      }
    }
    // The whole record is converted at once: group, name, fixed values and marker as well as field
    // names. Mixed spellings in the tables, such as vBC beside VBC, therefore make no difference
    // to the text.
    texto += core::UpperAscii(registro);
    // Ends the record with LF followed by CR, in that order and not as CRLF. The last record gets
    // it too.
    texto += "\n\r";
  }
  return texto;
}

// Holds both forms of the four layouts together, so that they are built in one go and come from
// the same record lists.
struct Layouts {
  std::string v110, v200, v310, v400;
  std::shared_ptr<const LayoutTXT> lido110, lido200, lido310, lido400;

  // The steps must run from newest to oldest, because a change table names records that only the
  // step before creates: kMudancas200 names W04c, which kMudancas310 adds, and kMudancas110 names
  // J and L01, which come from kMudancas200. Each table also replaces record A, which carries the
  // version number as a fixed value; a table without that change would leave the newer number in
  // the older layout.
  Layouts() {
    const std::vector<Linha> l310 = Aplicar(kLayout400, kMudancas310);
    const std::vector<Linha> l200 = Aplicar(l310, kMudancas200);
    v400 = Texto(kLayout400);
    v310 = Texto(l310);
    v200 = Texto(l200);
    v110 = Texto(Aplicar(l200, kMudancas110));
    // The objects are built from the finished strings, so the texts above have to be filled first.
    lido400 = std::make_shared<const LayoutTXT>(v400);
    lido310 = std::make_shared<const LayoutTXT>(v310);
    lido200 = std::make_shared<const LayoutTXT>(v200);
    lido110 = std::make_shared<const LayoutTXT>(v110);
  }
};

const Layouts& TodosOsLayouts() {
  // Initialised on the first call, and only once even when several threads arrive together. If a
  // change table does not fit, the exception leaves through this call and the next call tries
  // again from the start. The first call belongs after the start of main, when the table vectors
  // above have been initialised.
  static const Layouts layouts;
  return layouts;
}

}  // namespace

// Returns a copy of the stored text, which the caller may alter freely. The version must match to
// the character: "4.0" or "4" gives an empty string, as does any other unknown version. The first
// call builds all four layouts, whichever version it asks for.
std::string ObterLayoutTXT(std::string_view versao) {
  const Layouts& l = TodosOsLayouts();
  if (versao == "4.00") return l.v400;
  if (versao == "3.10") return l.v310;
  if (versao == "2.00") return l.v200;
  if (versao == "1.10") return l.v110;
  return {};
}

// Gives a share in the one stored object, so repeated calls build nothing new and the pointer may
// be kept. It is const because all callers for a version see the same object. An unknown version
// gives null, which the caller must test before use. A new version needs a branch both here and in
// ObterLayoutTXT, besides its members in Layouts.
std::shared_ptr<const LayoutTXT> LayoutTXTDaVersao(std::string_view versao) {
  const Layouts& l = TodosOsLayouts();
  if (versao == "4.00") return l.lido400;
  if (versao == "3.10") return l.lido310;
  if (versao == "2.00") return l.lido200;
  if (versao == "1.10") return l.lido110;
  return nullptr;
}

}  // namespace kvt::nfe
