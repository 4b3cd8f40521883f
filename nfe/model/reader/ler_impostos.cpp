// The taxes of an item (imposto, level 4 inside its det). Each tax group
// holds one sub-group for its situation (ICMS00, ICMSSN102, PISAliq...);
// the values are read from whichever sub-group is there, since each tag
// means the same in all of them.

#include "nfe/model/codes/impostos.h"
#include "nfe/model/reader/esquema_codigos.h"
#include "nfe/model/reader/leitura.h"

namespace kvt::nfe::leitura {
namespace {

// Works on the same ICMS group as its caller and opens none. For an item of another regime the
// tags are absent, so the amounts become 0 and the reduction reason an empty text.
void LerICMSMonofasico(Leitura& l, TICMS& icms) {
  icms.qBCMono = l.Moeda("qBCMono");
  icms.adRemICMS = l.Moeda("adRemICMS");
  icms.vICMSMono = l.Moeda("vICMSMono");
  icms.qBCMonoReten = l.Moeda("qBCMonoReten");
  icms.adRemICMSReten = l.Moeda("adRemICMSReten");
  icms.vICMSMonoReten = l.Moeda("vICMSMonoReten");
  icms.pRedAdRem = l.Moeda("pRedAdRem");
  icms.motRedAdRem = l.TextoCodificado("motRedAdRem", esquema::kMotRedAdRem);
  icms.vICMSMonoOp = l.Moeda("vICMSMonoOp");
  icms.vICMSMonoDif = l.Moeda("vICMSMonoDif");
  icms.qBCMonoDif = l.Moeda("qBCMonoDif");
  icms.adRemICMSDif = l.Moeda("adRemICMSDif");
  icms.qBCMonoRet = l.Moeda("qBCMonoRet");
  icms.adRemICMSRet = l.Moeda("adRemICMSRet");
  icms.vICMSMonoRet = l.Moeda("vICMSMonoRet");
}

// The ICMS group at level 5 is current and its tags are found through the sub-group, whichever
// that is. All values must therefore be read before the level 6 searches at the end, which narrow
// the current group.
void LerICMS(Leitura& l, TICMS& icms) {
  l.Codigo("orig", StrToOrigemMercadoria, icms.orig, esquema::kOrig);
  // No facet is given here or for CSOSN, so a code the table does not know is an error and is not
  // kept as text.
  l.Codigo("CST", StrToCSTIcms, icms.CST);
  // Goes through an integer before the table is asked, so "0102" is looked up as "102".
  l.CodigoNumerico("CSOSN", StrToCSOSNIcms, icms.CSOSN);
  // A Simples Nacional group carries no CST: the item must not read as
  // one of full taxation (CST 00).
  if (!l.Texto("CSOSN").empty()) icms.CST = cstVazio;
  l.Codigo("modBC", StrToDeterminacaoBaseIcms, icms.modBC, esquema::kModBC);
  icms.pRedBC = l.Moeda("pRedBC");
  icms.vBC = l.Moeda("vBC");
  icms.pICMS = l.Moeda("pICMS");
  icms.vICMSOp = l.Moeda("vICMSOp");
  icms.pDif = l.Moeda("pDif");
  icms.vICMSDif = l.Moeda("vICMSDif");
  icms.vICMS = l.Moeda("vICMS");
  icms.vBCFCP = l.Moeda("vBCFCP");
  icms.pFCP = l.Moeda("pFCP");
  icms.vFCP = l.Moeda("vFCP");
  l.Codigo("modBCST", StrToDeterminacaoBaseIcmsST, icms.modBCST, esquema::kModBCST);
  icms.pMVAST = l.Moeda("pMVAST");
  icms.pRedBCST = l.Moeda("pRedBCST");
  icms.vBCST = l.Moeda("vBCST");
  icms.pICMSST = l.Moeda("pICMSST");
  icms.vICMSST = l.Moeda("vICMSST");
  icms.vBCFCPST = l.Moeda("vBCFCPST");
  icms.pFCPST = l.Moeda("pFCPST");
  icms.vFCPST = l.Moeda("vFCPST");
  icms.UFST = l.Texto("UFST");
  icms.pBCOp = l.Moeda("pBCOp");
  icms.vBCSTRet = l.Moeda("vBCSTRet");
  icms.vICMSSTRet = l.Moeda("vICMSSTRet");
  icms.vICMSDeson = l.Moeda("vICMSDeson");
  icms.vBCFCPSTRet = l.Moeda("vBCFCPSTRet");
  icms.pFCPSTRet = l.Moeda("pFCPSTRet");
  icms.vFCPSTRet = l.Moeda("vFCPSTRet");
  icms.pST = l.Moeda("pST");
  // A reason the table names is taken without looking at the facet; the facet decides only on the
  // others. The ST reason further down uses the same table with a narrower facet.
  l.Codigo("motDesICMS", StrToMotivoDesoneracaoICMS, icms.motDesICMS, esquema::kMotDesICMS);
  icms.pCredSN = l.Moeda("pCredSN");
  icms.vCredICMSSN = l.Moeda("vCredICMSSN");
  icms.vBCSTDest = l.Moeda("vBCSTDest");
  icms.vICMSSTDest = l.Moeda("vICMSSTDest");
  icms.pRedBCEfet = l.Moeda("pRedBCEfet");
  icms.vBCEfet = l.Moeda("vBCEfet");
  icms.pICMSEfet = l.Moeda("pICMSEfet");
  icms.vICMSEfet = l.Moeda("vICMSEfet");
  icms.vICMSSTDeson = l.Moeda("vICMSSTDeson");
  l.Codigo("motDesICMSST", StrToMotivoDesoneracaoICMS, icms.motDesICMSST, esquema::kMotDesICMSST);
  // Held as text, since an empty value says the tag was absent, which is not the same as "0".
  icms.indDeduzDeson = l.TextoCodificado("indDeduzDeson", esquema::kIndicadorSimNao);
  icms.cBenefRBC = l.Texto("cBenefRBC");
  icms.pFCPDif = l.Moeda("pFCPDif");
  icms.vFCPDif = l.Moeda("vFCPDif");
  icms.vFCPEfet = l.Moeda("vFCPEfet");
  icms.vICMSSubstituto = l.Moeda("vICMSSubstituto");
  LerICMSMonofasico(l, icms);

  // ICMSPart and ICMSST share their CSTs with ICMS10/90 and ICMS41/60:
  // only the group's name tells them apart.
  if (l.Grupo(6, "ICMSPart")) {
    // Only the two CSTs that clash are changed: 10 becomes cstPart10 and 90 becomes cstPart90,
    // while another CST stays as read.
    if (icms.CST == cst10) icms.CST = cstPart10;
    if (icms.CST == cst90) icms.CST = cstPart90;
  } else if (l.Grupo(6, "ICMSST")) {
    // Reached only when there is no ICMSPart. CST 41 becomes cstRep41 and 60 becomes cstRep60, so
    // a writer can tell from the CST alone which group the item had.
    if (icms.CST == cst41) icms.CST = cstRep41;
    if (icms.CST == cst60) icms.CST = cstRep60;
  }
}

// A group beside ICMS under imposto, not inside it. Rates and amounts alike go through Moeda: four
// decimals, and 0 for an absent tag.
void LerICMSUFDest(Leitura& l, TICMSUFDest& partilha) {
  partilha.vBCUFDest = l.Moeda("vBCUFDest");
  partilha.vBCFCPUFDest = l.Moeda("vBCFCPUFDest");
  partilha.pFCPUFDest = l.Moeda("pFCPUFDest");
  partilha.pICMSUFDest = l.Moeda("pICMSUFDest");
  partilha.pICMSInter = l.Moeda("pICMSInter");
  partilha.pICMSInterPart = l.Moeda("pICMSInterPart");
  partilha.vFCPUFDest = l.Moeda("vFCPUFDest");
  partilha.vICMSUFDest = l.Moeda("vICMSUFDest");
  partilha.vICMSUFRemet = l.Moeda("vICMSUFRemet");
}

// The tags up to cEnq belong to the IPI group itself and are read before a sub-group is opened.
// `tipoNota` serves only to choose the CST used when none is written.
void LerIPI(Leitura& l, TnfeTipoNFe tipoNota, TIPI& ipi) {
  ipi.clEnq = l.Texto("clEnq");
  ipi.CNPJProd = l.Texto("CNPJProd");
  ipi.cSelo = l.Texto("cSelo");
  ipi.qSelo = l.Inteiro("qSelo");
  ipi.cEnq = l.Texto("cEnq");
  // An IPI group with no situation of its own is taken as not taxed, in
  // the note's direction: 03 is the untaxed entry, 53 the untaxed exit.
  ipi.CST = tipoNota == tnEntrada ? ipi03 : ipi53;
  if (l.Grupo(6, "IPITrib")) {
    // Replaces the default set above when the sub-group carries a CST.
    l.Codigo("CST", StrToCstIpi, ipi.CST, esquema::kCstIpi);
    ipi.vBC = l.Moeda("vBC");
    ipi.qUnid = l.Moeda("qUnid");
    ipi.vUnid = l.Moeda("vUnid");
    ipi.pIPI = l.Moeda("pIPI");
    ipi.vIPI = l.Moeda("vIPI");
  }
  // Sought under IPI again, so the earlier search for IPITrib does not hide it. Only the situation
  // is read here; the amounts are not touched.
  if (l.Grupo(6, "IPINT")) l.Codigo("CST", StrToCstIpi, ipi.CST, esquema::kCstIpi);
}

// Takes both ways of calculating, by percentage and by quantity, without asking which sub-group is
// there: the values the note does not carry come out as 0.
void LerPIS(Leitura& l, TPIS& pis) {
  l.Codigo("CST", StrToCstPis, pis.CST, esquema::kCstPisCofins);
  pis.vBC = l.Moeda("vBC");
  pis.pPIS = l.Moeda("pPIS");
  pis.vPIS = l.Moeda("vPIS");
  pis.qBCProd = l.Moeda("qBCProd");
  pis.vAliqProd = l.Moeda("vAliqProd");
}

// This group has no CST to read. The indicator of whether it enters the total is kept as text, so
// that absent and "0" differ.
void LerPISST(Leitura& l, TPISST& pis) {
  pis.vBc = l.Moeda("vBC");
  pis.pPis = l.Moeda("pPIS");
  pis.qBCProd = l.Moeda("qBCProd");
  pis.vAliqProd = l.Moeda("vAliqProd");
  pis.vPIS = l.Moeda("vPIS");
  pis.indSomaPISST = l.TextoCodificado("indSomaPISST", esquema::kIndicadorSimNao);
}

// The same scheme as LerPIS, with the facet of situations the two taxes share.
void LerCOFINS(Leitura& l, TCOFINS& cofins) {
  l.Codigo("CST", StrToCstCofins, cofins.CST, esquema::kCstPisCofins);
  cofins.vBC = l.Moeda("vBC");
  cofins.pCOFINS = l.Moeda("pCOFINS");
  cofins.qBCProd = l.Moeda("qBCProd");
  cofins.vAliqProd = l.Moeda("vAliqProd");
  cofins.vCOFINS = l.Moeda("vCOFINS");
}

void LerCOFINSST(Leitura& l, TCOFINSST& cofins) {
  cofins.vBC = l.Moeda("vBC");
  cofins.pCOFINS = l.Moeda("pCOFINS");
  cofins.qBCProd = l.Moeda("qBCProd");
  cofins.vAliqProd = l.Moeda("vAliqProd");
  cofins.vCOFINS = l.Moeda("vCOFINS");
  cofins.indSomaCOFINSST = l.TextoCodificado("indSomaCOFINSST", esquema::kIndicadorSimNao);
}

void LerISSQN(Leitura& l, TISSQN& iss) {
  iss.vBC = l.Moeda("vBC");
  iss.vAliq = l.Moeda("vAliq");
  iss.vISSQN = l.Moeda("vISSQN");
  iss.cMunFG = l.Inteiro("cMunFG");
  iss.cListServ = l.Texto("cListServ");
  // Without a facet, an unknown situation stops the reading; indISS and indIncentivo below can
  // instead keep a code their facet accepts.
  l.Codigo("cSitTrib", StrToISSQNcSitTrib, iss.cSitTrib);
  iss.vDeducao = l.Moeda("vDeducao");
  iss.vOutro = l.Moeda("vOutro");
  iss.vDescIncond = l.Moeda("vDescIncond");
  iss.vDescCond = l.Moeda("vDescCond");
  iss.vISSRet = l.Moeda("vISSRet");
  l.Codigo("indISS", StrToindISS, iss.indISS, esquema::kIndISS);
  iss.cServico = l.Texto("cServico");
  iss.cMun = l.Inteiro("cMun");
  iss.cPais = l.Inteiro("cPais");
  iss.nProcesso = l.Texto("nProcesso");
  l.Codigo("indIncentivo", StrToindIncentivo, iss.indIncentivo, esquema::kIndIncentivo);
}

}  // namespace

// Expects the det of this item to be open at level 3 and the identification of the note to be read
// already.
void LerImpostos(Leitura& l, const TNFe& nfe, TDetCollectionItem& det) {
  TImposto& imposto = det.Imposto;
  l.GrupoObrigatorio(4, "imposto");
  // Read at once, while imposto is the current group; the searches below move on to level 5.
  imposto.vTotTrib = l.Moeda("vTotTrib");
  // Each tax is optional and is sought afresh under imposto, so the order of the groups in the
  // text does not matter. A tax that is absent leaves its fields in `det` as they were, which is
  // why `det` should come in new.
  if (l.Grupo(5, "ICMS")) LerICMS(l, imposto.ICMS);
  if (l.Grupo(5, "ICMSUFDest")) LerICMSUFDest(l, imposto.ICMSUFDest);
  if (l.Grupo(5, "IPI")) LerIPI(l, nfe.Ide.tpNF, imposto.IPI);
  if (l.Grupo(5, "II")) {
    imposto.II.vBc = l.Moeda("vBC");
    imposto.II.vDespAdu = l.Moeda("vDespAdu");
    imposto.II.vII = l.Moeda("vII");
    imposto.II.vIOF = l.Moeda("vIOF");
  }
  // PIS and PISST are separate groups at the same level, as are COFINS and COFINSST, so each pair
  // is tested one by one and not as alternatives.
  if (l.Grupo(5, "PIS")) LerPIS(l, imposto.PIS);
  if (l.Grupo(5, "PISST")) LerPISST(l, imposto.PISST);
  if (l.Grupo(5, "COFINS")) LerCOFINS(l, imposto.COFINS);
  if (l.Grupo(5, "COFINSST")) LerCOFINSST(l, imposto.COFINSST);
  if (l.Grupo(5, "ISSQN")) LerISSQN(l, imposto.ISSQN);
}

}  // namespace kvt::nfe::leitura
