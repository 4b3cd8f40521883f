// The items of a note (det, level 3 inside infNFe) with their products and
// the product's details. An item must carry its product and its taxes.

#include <string>

#include "core/text/format.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/reader/esquema_codigos.h"
#include "nfe/model/reader/leitura.h"
#include "nfe/model/reader/nfe_r.h"

namespace kvt::nfe::leitura {
namespace {

// Fills nfe.Det from the det elements of the note, walking the XML through one shared Leitura that
// remembers which group is selected. LerItens adds an entry per det and passes it through product,
// taxes, returned tax and remarks; LerProduto ends in LerDetalhes, which hands the larger groups
// to LerDI, LerVeiculo and LerCombustivel. Texto, Moeda and the like name a tag but no level, so
// they depend on the group selected before them. That is why a group's own tags are read before a
// group below it is selected. The number given to Grupo and Item is the depth: det 3, prod 4,
// details 5, their parts 6.
void LerDI(Leitura& l, TDICollectionItem& di) {
  di.nDi = l.Texto("nDI");
  di.dDi = l.Data("dDI");
  di.xLocDesemb = l.Texto("xLocDesemb");
  di.UFDesemb = l.Texto("UFDesemb");
  di.dDesemb = l.Data("dDesemb");
  l.CodigoNumerico("tpViaTransp", StrToTipoViaTransp, di.tpViaTransp, esquema::kTpViaTransp);
  di.vAFRMM = l.Moeda("vAFRMM");
  l.CodigoNumerico("tpIntermedio", StrToTipoIntermedio, di.tpIntermedio, esquema::kTpIntermedio);
  // No tag is named here: the party is identified by a CNPJ or a CPF, and one field takes
  // whichever the group holds.
  di.CNPJ = l.CNPJCPF();
  di.UFTerceiro = l.Texto("UFTerceiro");
  di.cExportador = l.Texto("cExportador");
  // Item counts from 1 and returns false past the last element, so a DI without adi leaves the
  // list empty. This loop comes last because it moves the selection from DI down to its additions.
  for (int i = 1; l.Item(6, "adi", i); ++i) {
    TAdiCollectionItem& adi = di.adi.emplace_back();
    adi.nAdicao = l.Inteiro("nAdicao");
    // The tag is nSeqAdic although the field is nSeqAdi; the string must keep the spelling of the
    // XML.
    adi.nSeqAdi = l.Inteiro("nSeqAdic");
    adi.cFabricante = l.Texto("cFabricante");
    adi.vDescDI = l.Moeda("vDescDI");
    adi.nDraw = l.Texto("nDraw");
  }
}

// Reads direct children of veicProd and selects nothing below it, so every read here addresses the
// same group. Power, weights and engine data stay as text, exactly as the note wrote them.
void LerVeiculo(Leitura& l, TveicProd& veiculo) {
  l.Codigo("tpOp", StrToTipoOperacao, veiculo.tpOP, esquema::kTpOp);
  veiculo.chassi = l.Texto("chassi");
  veiculo.cCor = l.Texto("cCor");
  veiculo.xCor = l.Texto("xCor");
  veiculo.pot = l.Texto("pot");
  veiculo.Cilin = l.Texto("cilin");
  veiculo.pesoL = l.Texto("pesoL");
  veiculo.pesoB = l.Texto("pesoB");
  veiculo.nSerie = l.Texto("nSerie");
  veiculo.tpComb = l.Texto("tpComb");
  veiculo.nMotor = l.Texto("nMotor");
  veiculo.CMT = l.Texto("CMT");
  veiculo.dist = l.Texto("dist");
  veiculo.anoMod = l.Inteiro("anoMod");
  veiculo.anoFab = l.Inteiro("anoFab");
  veiculo.tpPint = l.Texto("tpPint");
  veiculo.tpVeic = l.Inteiro("tpVeic");
  veiculo.espVeic = l.Inteiro("espVeic");
  veiculo.VIN = l.Texto("VIN");
  l.Codigo("condVeic", StrToCondicaoVeiculo, veiculo.condVeic, esquema::kCondVeic);
  veiculo.cMod = l.Texto("cMod");
  veiculo.cCorDENATRAN = l.Texto("cCorDENATRAN");
  veiculo.lota = l.Inteiro("lota");
  veiculo.tpRest = l.Inteiro("tpRest");
}

// Reads the tags of comb itself first and then its level 6 groups. UFCons exists both in comb and
// in ICMSCons, so a read moved past a Grupo call could take its value from the wrong group.
void LerCombustivel(Leitura& l, TComb& comb) {
  comb.cProdANP = l.Inteiro("cProdANP");
  comb.pMixGN = l.Moeda("pMixGN");
  comb.descANP = l.Texto("descANP");
  comb.pGLP = l.Moeda("pGLP");
  comb.pGNn = l.Moeda("pGNn");
  comb.pGNi = l.Moeda("pGNi");
  comb.vPart = l.Moeda("vPart");
  comb.CODIF = l.Texto("CODIF");
  comb.qTemp = l.Moeda("qTemp");
  // Only an ICMSCons group of its own fills ICMSCons: a copy of the fuel's
  // state would have the writer produce a group the note never had.
  comb.UFcons = l.Texto("UFCons");
  comb.pBio = l.Moeda("pBio");
  // When an optional group is absent its block is skipped, and the fields keep the values that the
  // new item started with.
  if (l.Grupo(6, "CIDE")) {
    comb.CIDE.qBCProd = l.Moeda("qBCProd");
    comb.CIDE.vAliqProd = l.Moeda("vAliqProd");
    comb.CIDE.vCIDE = l.Moeda("vCIDE");
  }
  if (l.Grupo(6, "encerrante")) {
    comb.encerrante.nBico = l.Inteiro("nBico");
    comb.encerrante.nBomba = l.Inteiro("nBomba");
    comb.encerrante.nTanque = l.Inteiro("nTanque");
    comb.encerrante.vEncIni = l.Moeda("vEncIni");
    comb.encerrante.vEncFin = l.Moeda("vEncFin");
  }
  if (l.Grupo(6, "ICMSComb")) {
    comb.ICMS.vBCICMS = l.Moeda("vBCICMS");
    comb.ICMS.vICMS = l.Moeda("vICMS");
    comb.ICMS.vBCICMSST = l.Moeda("vBCICMSST");
    comb.ICMS.vICMSST = l.Moeda("vICMSST");
  }
  if (l.Grupo(6, "ICMSInter")) {
    comb.ICMSInter.vBCICMSSTDest = l.Moeda("vBCICMSSTDest");
    comb.ICMSInter.vICMSSTDest = l.Moeda("vICMSSTDest");
  }
  if (l.Grupo(6, "ICMSCons")) {
    comb.ICMSCons.vBCICMSSTCons = l.Moeda("vBCICMSSTCons");
    comb.ICMSCons.vICMSSTCons = l.Moeda("vICMSSTCons");
    comb.ICMSCons.UFcons = l.Texto("UFCons");
  }
  // A fuel may come from several origins, so origComb is a list; indImport is kept as text, with a
  // code table given to the read.
  for (int i = 1; l.Item(6, "origComb", i); ++i) {
    TorigCombCollectionItem& origem = comb.origComb.emplace_back();
    origem.indImport = l.TextoCodificado("indImport", esquema::kIndicadorSimNao);
    origem.cUFOrig = l.Inteiro("cUFOrig");
    origem.pOrig = l.Moeda("pOrig");
  }
}

// The product's details, each a group or collection inside prod (level 4).
void LerDetalhes(Leitura& l, TProd& prod) {
  // NVE is a repeated element that holds its text directly, so the same name selects the item and
  // reads it. Two NVE elements give two entries, in document order.
  for (int i = 1; l.Item(5, "NVE", i); ++i) prod.NVE.push_back({l.Texto("NVE")});
  for (int i = 1; l.Item(5, "gCred", i); ++i) {
    TgCredCollectionItem& credito = prod.gCred.emplace_back();
    credito.cCredPresumido = l.Texto("cCredPresumido");
    credito.pCredPresumido = l.Moeda("pCredPresumido");
    credito.vCredPresumido = l.Moeda("vCredPresumido");
  }
  // The entry joins the list before LerDI fills it, so an exception halfway leaves a partly filled
  // DI in the model.
  for (int i = 1; l.Item(5, "DI", i); ++i) LerDI(l, prod.DI.emplace_back());
  for (int i = 1; l.Item(5, "detExport", i); ++i) {
    TdetExportCollectionItem& exportacao = prod.detExport.emplace_back();
    exportacao.nDraw = l.Texto("nDraw");
    // nDraw belongs to detExport and is read above, before the selection moves down to exportInd.
    // The values of the inner group go into the same entry, which has no separate object for them.
    if (l.Grupo(6, "exportInd")) {
      exportacao.nRE = l.Texto("nRE");
      exportacao.chNFe = l.Texto("chNFe");
      exportacao.qExport = l.Moeda("qExport");
    }
  }
  for (int i = 1; l.Item(5, "rastro", i); ++i) {
    TrastroCollectionItem& lote = prod.rastro.emplace_back();
    lote.nLote = l.Texto("nLote");
    lote.qLote = l.Moeda("qLote");
    lote.dFab = l.Data("dFab");
    lote.dVal = l.Data("dVal");
    lote.cAgreg = l.Texto("cAgreg");
  }
  if (l.Grupo(5, "infProdNFF")) {
    prod.infProdNFF.cProdFisco = l.Texto("cProdFisco");
    prod.infProdNFF.cOperNFF = l.Texto("cOperNFF");
  }
  if (l.Grupo(5, "infProdEmb")) {
    prod.infProdEmb.xEmb = l.Texto("xEmb");
    prod.infProdEmb.qVolEmb = l.Moeda("qVolEmb");
    prod.infProdEmb.uEmb = l.Texto("uEmb");
  }
  if (l.Grupo(5, "veicProd")) LerVeiculo(l, prod.veicProd);
  // Up to layout 3.10 the batch and its dates stand inside med; layout 4.00 moved them to rastro.
  // Both places are read without a version test, so either form of note is covered.
  for (int i = 1; l.Item(5, "med", i); ++i) {
    TmedCollectionItem& medicamento = prod.med.emplace_back();
    medicamento.cProdANVISA = l.Texto("cProdANVISA");
    medicamento.xMotivoIsencao = l.Texto("xMotivoIsencao");
    medicamento.nLote = l.Texto("nLote");
    medicamento.qLote = l.Moeda("qLote");
    medicamento.dFab = l.Data("dFab");
    medicamento.dVal = l.Data("dVal");
    medicamento.vPMC = l.Moeda("vPMC");
  }
  for (int i = 1; l.Item(5, "arma", i); ++i) {
    TarmaCollectionItem& arma = prod.arma.emplace_back();
    l.Codigo("tpArma", StrToTipoArma, arma.tpArma, esquema::kTpArma);
    arma.nSerie = l.Texto("nSerie");
    arma.nCano = l.Texto("nCano");
    arma.descr = l.Texto("descr");
  }
  if (l.Grupo(5, "comb")) LerCombustivel(l, prod.comb);
}

// Needs the det of this item selected, and refuses an item without prod. LerDetalhes must stay the
// last call, because it selects groups below prod and the plain tags here are read from prod
// itself.
void LerProduto(Leitura& l, TProd& prod) {
  l.GrupoObrigatorio(4, "prod");
  prod.cProd = l.Texto("cProd");
  prod.cEAN = l.Texto("cEAN");
  prod.cBarra = l.Texto("cBarra");
  prod.xProd = l.Texto("xProd");
  prod.NCM = l.Texto("NCM");
  prod.CEST = l.Texto("CEST");
  // These three tags are read from layout 4.00 on. LerXml stores the version before it calls
  // LerItens, and the test relies on that order.
  if (l.DesdeVersao4()) {
    l.Codigo("indEscala", StrToIndEscala, prod.indEscala, esquema::kIndEscala);
    prod.CNPJFab = l.Texto("CNPJFab");
    prod.cBenef = l.Texto("cBenef");
  }
  prod.EXTIPI = l.Texto("EXTIPI");
  prod.CFOP = l.Texto("CFOP");
  prod.uCom = l.Texto("uCom");
  prod.qCom = l.Moeda("qCom");
  // The NF-e layout allows up to ten decimals in a unit price. This one and vUnTrib go through
  // Real, while quantities and totals go through Moeda.
  prod.vUnCom = l.Real("vUnCom");
  prod.vProd = l.Moeda("vProd");
  prod.cEANTrib = l.Texto("cEANTrib");
  prod.cBarraTrib = l.Texto("cBarraTrib");
  prod.uTrib = l.Texto("uTrib");
  prod.qTrib = l.Moeda("qTrib");
  prod.vUnTrib = l.Real("vUnTrib");
  prod.vFrete = l.Moeda("vFrete");
  prod.vSeg = l.Moeda("vSeg");
  prod.vDesc = l.Moeda("vDesc");
  prod.vOutro = l.Moeda("vOutro");
  // Written as a number; an item that leaves it out is not summed.
  prod.IndTot = itNaoSomaTotalNFe;
  l.CodigoNumerico("indTot", StrToIndicadorTotal, prod.IndTot, esquema::kIndTot);
  prod.xPed = l.Texto("xPed");
  prod.nItemPed = l.Texto("nItemPed");
  prod.nRECOPI = l.Texto("nRECOPI");
  prod.nFCI = l.Texto("nFCI");
  LerDetalhes(l, prod);
}

// An item without impostoDevol is normal and returns at once. The IPI looked up at level 5 is the
// one inside impostoDevol, so the level 4 group has to be selected first.
void LerDevolucao(Leitura& l, TDetCollectionItem& det) {
  if (!l.Grupo(4, "impostoDevol")) return;
  det.pDevol = l.Moeda("pDevol");
  if (l.Grupo(5, "IPI")) det.vIPIDevol = l.Moeda("vIPIDevol");
}

void LerObservacoesItem(Leitura& l, TobsItem& obs) {
  if (!l.Grupo(4, "obsItem")) return;
  // The field name is an attribute of obsCont and the text is a child tag; the braces pair them by
  // position.
  if (l.Grupo(5, "obsCont")) obs.obsCont = {l.Atributo("xCampo"), l.Texto("xTexto")};
  if (l.Grupo(5, "obsFisco")) obs.obsFisco = {l.Atributo("xCampo"), l.Texto("xTexto")};
}

}  // namespace

// Rebuilds the list from nothing, so a second call does not append to the first. infNFe must
// already be selected, as LerXml does before calling.
void LerItens(Leitura& l, TNFe& nfe) {
  nfe.Det.clear();
  for (int i = 1; l.Item(3, "det", i); ++i) {
    // The attribute must be a number, but the model numbers the items by
    // their order, whatever the document says.
    if (l.AtributoInteiro("nItem") < 1) l.Invalido("nItem", l.Atributo("nItem"));
    TDetCollectionItem& det = nfe.Det.emplace_back();
    // The second det gets nItem 2 even if its attribute says 7.
    det.Prod.nItem = i;
    // infAdProd is a child of det, beside prod, so it is read before LerProduto selects prod.
    det.infAdProd = l.Texto("infAdProd");
    LerProduto(l, det.Prod);
    LerImpostos(l, nfe, det);
    LerDevolucao(l, det);
    LerObservacoesItem(l, det.obsItem);
  }
  // The loop simply ends when there is no det, so a note without items has to be refused here.
  if (nfe.Det.empty()) l.FaltaGrupo(3, "det");
}

}  // namespace kvt::nfe::leitura
