// The INI sections of an item's product and its details.
#include "nfe/model/codes/conversao.h"
#include "nfe/writer/ini/escrita_ini.h"

namespace kvt::nfe::ini {
namespace {

using core::Currency;

// Gathers one section from three places: most keys come from the product, infAdProd and the
// returned-goods values from the item itself, and vTotTrib from its taxes.
void GerarProduto(EscritaIni& e, const TDetCollectionItem& det, int n) {
  const TProd& p = det.Prod;
  e.Secao(Numerada("Produto", n));
  // This is the number stored in the product, while the section name carries n, the item's place
  // in the note. Nothing here makes the two agree.
  e.Inteiro("nItem", p.nItem);
  e.Texto("infAdProd", det.infAdProd);
  e.Texto("cProd", p.cProd);
  e.Texto("cEAN", p.cEAN);
  e.Texto("xProd", p.xProd);
  e.Texto("NCM", p.NCM);
  e.Texto("CEST", p.CEST);
  e.Texto("indEscala", IndEscalaToStr(p.indEscala));
  e.Texto("CNPJFab", p.CNPJFab);
  e.Texto("cBenef", p.cBenef);
  e.Texto("EXTIPI", p.EXTIPI);
  e.Texto("CFOP", p.CFOP);
  e.Texto("uCom", p.uCom);
  e.Moeda("qCom", p.qCom);
  // Unit prices go through Real, while quantities and totals go through Moeda, so their text forms
  // come from different functions. vUnTrib follows the same rule.
  e.Real("vUnCom", p.vUnCom);
  e.Moeda("vProd", p.vProd);
  e.Texto("cEANTrib", p.cEANTrib);
  e.Texto("uTrib", p.uTrib);
  e.Moeda("qTrib", p.qTrib);
  e.Real("vUnTrib", p.vUnTrib);
  e.Moeda("vFrete", p.vFrete);
  e.Moeda("vSeg", p.vSeg);
  e.Moeda("vDesc", p.vDesc);
  e.Moeda("vOutro", p.vOutro);
  e.Texto("IndTot", IndicadorTotalToStr(p.IndTot));
  e.Texto("xPed", p.xPed);
  e.Texto("nItemPed", p.nItemPed);
  e.Texto("nFCI", p.nFCI);
  e.Texto("nRECOPI", p.nRECOPI);
  // Written here even when zero. The same two values appear again in an impostoDevol section when
  // pDevol is above zero.
  e.Moeda("pDevol", det.pDevol);
  e.Moeda("vIPIDevol", det.vIPIDevol);
  e.Moeda("vTotTrib", det.Imposto.vTotTrib);
}

void GerarNveERastro(EscritaIni& e, const TProd& p, int n) {
  // The empty text ends the list instead of being skipped: with a filled, an empty and a filled
  // entry, only number 1 is written. The numbers written thus run without a gap.
  for (std::size_t i = 0; i < p.NVE.size() && !p.NVE[i].NVE.empty(); ++i) {
    e.Secao(Numerada("NVE", n, static_cast<int>(i) + 1));
    e.Texto("NVE", p.NVE[i].NVE);
  }
  // The same stop rule, here on the batch number nLote.
  for (std::size_t i = 0; i < p.rastro.size() && !p.rastro[i].nLote.empty(); ++i) {
    const TrastroCollectionItem& rastro = p.rastro[i];
    e.Secao(Numerada("Rastro", n, static_cast<int>(i) + 1));
    e.Texto("nLote", rastro.nLote);
    e.Moeda("qLote", rastro.qLote);
    e.DataHora("dFab", rastro.dFab);
    e.DataHora("dVal", rastro.dVal);
    e.Texto("cAgreg", rastro.cAgreg);
  }
}

// The freight surcharge and the third party are written whenever they hold
// something, also where the transport way or the intermediation would not
// call for them, so that reading the text back loses nothing.
void GerarDI(EscritaIni& e, const TDICollectionItem& di, int n, int m) {
  // Named by two numbers, the item and the declaration within it; the additions below add a third.
  e.Secao(Numerada("DI", n, m));
  e.Texto("nDi", di.nDi);
  e.Data("dDi", di.dDi);
  e.Texto("xLocDesemb", di.xLocDesemb);
  e.Texto("UFDesemb", di.UFDesemb);
  e.Data("dDesemb", di.dDesemb);
  e.Texto("cExportador", di.cExportador);
  e.Texto("tpViaTransp", TipoViaTranspToStr(di.tpViaTransp));
  // For sea transport the key is written even when zero; for other ways only when the amount is
  // not zero.
  if (di.tpViaTransp == tvMaritima || di.vAFRMM != Currency()) e.Moeda("vAFRMM", di.vAFRMM);
  e.Texto("tpIntermedio", TipoIntermedioToStr(di.tpIntermedio));
  // The two keys go together: for tiContaPropria one filled field is enough to write both, and any
  // other tpIntermedio writes them even when empty.
  if (di.tpIntermedio != tiContaPropria || !di.CNPJ.empty() || !di.UFTerceiro.empty()) {
    e.Texto("CNPJ", di.CNPJ);
    e.Texto("UFTerceiro", di.UFTerceiro);
  }
  for (std::size_t k = 0; k < di.adi.size(); ++k) {
    const TAdiCollectionItem& adi = di.adi[k];
    // Opening this section ends the DI one, so all keys of the declaration have to be written
    // before the loop. The third addition of declaration 2 in item 1 is numbered 1, 2, 3.
    e.Secao(Numerada("LADI", n, m, static_cast<int>(k) + 1));
    e.Inteiro("nAdicao", adi.nAdicao);
    e.Inteiro("nSeqAdi", adi.nSeqAdi);
    e.Texto("cFabricante", adi.cFabricante);
    e.Moeda("vDescDI", adi.vDescDI);
    e.Texto("nDraw", adi.nDraw);
  }
}

void GerarImportacaoEExportacao(EscritaIni& e, const TDetCollectionItem& det, int n) {
  const TProd& p = det.Prod;
  // The list of declarations ends at the first one without nDi, as with NVE and Rastro, while the
  // export entries below are all written.
  for (std::size_t i = 0; i < p.DI.size() && !p.DI[i].nDi.empty(); ++i) GerarDI(e, p.DI[i], n, static_cast<int>(i) + 1);
  for (std::size_t i = 0; i < p.detExport.size(); ++i) {
    const TdetExportCollectionItem& exportacao = p.detExport[i];
    e.Secao(Numerada("detExport", n, static_cast<int>(i) + 1));
    e.Texto("nDraw", exportacao.nDraw);
    e.Texto("nRe", exportacao.nRE);
    e.Texto("chNFe", exportacao.chNFe);
    e.Moeda("qExport", exportacao.qExport);
  }
  // Only the percentage decides; a vIPIDevol without a pDevol stays in the Produto section alone.
  if (det.pDevol > Currency()) {
    e.Secao(Numerada("impostoDevol", n));
    e.Moeda("pDevol", det.pDevol);
    e.Moeda("vIPIDevol", det.vIPIDevol);
  }
}

// The chassis number marks the group as present; without it no other vehicle field is written.
void GerarVeiculo(EscritaIni& e, const TveicProd& v, int n) {
  if (v.chassi.empty()) return;
  e.Secao(Numerada("Veiculo", n));
  e.Texto("tpOP", TipoOperacaoToStr(v.tpOP));
  e.Texto("Chassi", v.chassi);
  e.Texto("cCor", v.cCor);
  e.Texto("xCor", v.xCor);
  e.Texto("pot", v.pot);
  e.Texto("Cilin", v.Cilin);
  e.Texto("pesoL", v.pesoL);
  e.Texto("pesoB", v.pesoB);
  e.Texto("nSerie", v.nSerie);
  e.Texto("tpComb", v.tpComb);
  e.Texto("nMotor", v.nMotor);
  e.Texto("CMT", v.CMT);
  e.Texto("dist", v.dist);
  e.Inteiro("anoMod", v.anoMod);
  e.Inteiro("anoFab", v.anoFab);
  e.Texto("tpPint", v.tpPint);
  e.Inteiro("tpVeic", v.tpVeic);
  e.Inteiro("espVeic", v.espVeic);
  e.Texto("VIN", v.VIN);
  e.Texto("condVeic", CondicaoVeiculoToStr(v.condVeic));
  e.Texto("cMod", v.cMod);
  e.Texto("cCorDENATRAN", v.cCorDENATRAN);
  e.Inteiro("lota", v.lota);
  e.Inteiro("tpRest", v.tpRest);
}

// Neither list has a stop rule: each entry gets a section, even one with empty fields, so the
// numbering matches the entries one to one.
void GerarMedicamentosEArmas(EscritaIni& e, const TProd& p, int n) {
  for (std::size_t i = 0; i < p.med.size(); ++i) {
    const TmedCollectionItem& med = p.med[i];
    e.Secao(Numerada("Medicamento", n, static_cast<int>(i) + 1));
    e.Texto("cProdANVISA", med.cProdANVISA);
    e.Texto("nLote", med.nLote);
    e.Moeda("qLote", med.qLote);
    e.Data("dFab", med.dFab);
    e.Data("dVal", med.dVal);
    e.Moeda("vPMC", med.vPMC);
  }
  for (std::size_t i = 0; i < p.arma.size(); ++i) {
    const TarmaCollectionItem& arma = p.arma[i];
    e.Secao(Numerada("Arma", n, static_cast<int>(i) + 1));
    e.Texto("tpArma", TipoArmaToStr(arma.tpArma));
    e.Texto("nSerie", arma.nSerie);
    e.Texto("nCano", arma.nCano);
    e.Texto("descr", arma.descr);
  }
}

// Runs only for an item that has passed the cProdANP test in GerarCombustivel. CIDE, encerrante
// and ICMSComb are then written even with zeros, while ICMSInter and ICMSCons need a base above
// zero.
void GerarCombustivelTributos(EscritaIni& e, const TComb& comb, int n) {
  e.Secao(Numerada("CIDE", n));
  e.Moeda("qBCprod", comb.CIDE.qBCProd);
  e.Moeda("vAliqProd", comb.CIDE.vAliqProd);
  e.Moeda("vCIDE", comb.CIDE.vCIDE);
  e.Secao(Numerada("encerrante", n));
  e.Inteiro("nBico", comb.encerrante.nBico);
  e.Inteiro("nBomba", comb.encerrante.nBomba);
  e.Inteiro("nTanque", comb.encerrante.nTanque);
  e.Moeda("vEncIni", comb.encerrante.vEncIni);
  e.Moeda("vEncFin", comb.encerrante.vEncFin);
  e.Secao(Numerada("ICMSComb", n));
  e.Moeda("vBCICMS", comb.ICMS.vBCICMS);
  e.Moeda("vICMS", comb.ICMS.vICMS);
  e.Moeda("vBCICMSST", comb.ICMS.vBCICMSST);
  e.Moeda("vICMSST", comb.ICMS.vICMSST);
  // The base alone decides: a vICMSSTDest without a base is not written. ICMSCons below works the
  // same way, so its UFCons also depends on the base.
  if (comb.ICMSInter.vBCICMSSTDest > Currency()) {
    e.Secao(Numerada("ICMSInter", n));
    e.Moeda("vBCICMSSTDest", comb.ICMSInter.vBCICMSSTDest);
    e.Moeda("vICMSSTDest", comb.ICMSInter.vICMSSTDest);
  }
  if (comb.ICMSCons.vBCICMSSTCons > Currency()) {
    e.Secao(Numerada("ICMSCons", n));
    e.Moeda("vBCICMSSTCons", comb.ICMSCons.vBCICMSSTCons);
    e.Moeda("vICMSSTCons", comb.ICMSCons.vICMSSTCons);
    e.Texto("UFCons", comb.ICMSCons.UFcons);
  }
}

// A product code of zero or less means the item is no fuel, which leaves out the tax sections
// further down as well.
void GerarCombustivel(EscritaIni& e, const TComb& comb, int n) {
  if (comb.cProdANP <= 0) return;
  e.Secao(Numerada("Combustivel", n));
  e.Inteiro("cProdANP", comb.cProdANP);
  e.Moeda("pMixGN", comb.pMixGN);
  e.Texto("descANP", comb.descANP);
  e.Moeda("pGLP", comb.pGLP);
  e.Moeda("pGNn", comb.pGNn);
  e.Moeda("pGNi", comb.pGNi);
  e.Moeda("vPart", comb.vPart);
  e.Texto("CODIF", comb.CODIF);
  e.Moeda("qTemp", comb.qTemp);
  e.Texto("UFCons", comb.UFcons);
  // Must come last, because it opens sections of its own and any key written after it would no
  // longer go into Combustivel.
  GerarCombustivelTributos(e, comb, n);
}

}  // namespace

// Writes all product sections of one item before GerarNFeIni goes on to its taxes. Produto has no
// condition, so each item has at least that section; the other helpers add theirs according to
// what the product holds.
void GerarItem(EscritaIni& e, const TDetCollectionItem& det, int n) {
  GerarProduto(e, det, n);
  GerarNveERastro(e, det.Prod, n);
  GerarImportacaoEExportacao(e, det, n);
  GerarVeiculo(e, det.Prod.veicProd, n);
  GerarMedicamentosEArmas(e, det.Prod, n);
  GerarCombustivel(e, det.Prod.comb, n);
}

}  // namespace kvt::nfe::ini
