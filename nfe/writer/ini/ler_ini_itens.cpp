// Reading a note's INI text: the items, their products and details.
#include "nfe/model/codes/conversao.h"
#include "nfe/writer/ini/leitura_ini.h"
#include "nfe/writer/ini/nomes_ini.h"

namespace kvt::nfe::ini {
namespace {

// Reads the numbered items of a note into nfe.Det, one product section per item followed by its
// detail sections. LerItem opens the item, and LerProduto must run first because it reads the
// product section that is still current; the later readers each move to sections of their own.
// Nested entries are addressed by the numbers of their parents, such as item, import declaration
// and addition. A list reader appends its entry only after its identifying key is found, so the
// probe that ends a list adds nothing.
void LerProduto(const LeituraIni& l, TDetCollectionItem& det) {
  TProd& p = det.Prod;
  det.infAdProd = l.Texto({"infAdProd"});
  p.cProd = l.Texto({"cProd", "Codigo"});
  // Assigned only when a key exists, so that the model's initial value survives otherwise.
  // cEANTrib below is stricter and also ignores a key with an empty value.
  if (l.Presente("cEAN") || l.Presente("EAN")) p.cEAN = l.Texto({"cEAN", "EAN"});
  p.xProd = l.Texto({"xProd", "Descricao"});
  p.NCM = l.Texto({"NCM"});
  p.CEST = l.Texto({"CEST"});
  l.Codigo({"indEscala"}, StrToIndEscala, p.indEscala);
  p.CNPJFab = l.Texto({"CNPJFab"});
  p.cBenef = l.Texto({"cBenef"});
  p.EXTIPI = l.Texto({"EXTIPI"});
  p.CFOP = l.Texto({"CFOP"});
  p.uCom = l.Texto({"uCom", "Unidade"});
  p.qCom = l.Moeda({"qCom", "Quantidade"});
  p.vUnCom = l.Real({"vUnCom", "ValorUnitario"});
  p.vProd = l.Moeda({"vProd", "ValorTotal"});
  if (!l.Texto({"cEANTrib"}).empty()) p.cEANTrib = l.Texto({"cEANTrib"});
  // The taxable unit, quantity and price fall back to the commercial ones, which must already be
  // read. With uCom=CX, qCom=10 and vUnCom=2.5 and no taxable keys, the result is CX, 10 and 2.5.
  // Each falls back alone, so a text that changes the unit should state all three.
  p.uTrib = l.Texto({"uTrib"}, p.uCom);
  p.qTrib = l.Moeda({"qTrib"}, p.qCom);
  p.vUnTrib = l.Real({"vUnTrib"}, p.vUnCom);
  p.vFrete = l.Moeda({"vFrete"});
  p.vSeg = l.Moeda({"vSeg"});
  p.vDesc = l.Moeda({"vDesc", "ValorDesconto"});
  p.vOutro = l.Moeda({"vOutro"});
  l.Codigo({"indTot"}, StrToIndicadorTotal, p.IndTot);
  p.xPed = l.Texto({"xPed"});
  p.nItemPed = l.Texto({"nItemPed"});
  p.nFCI = l.Texto({"nFCI"});
  p.nRECOPI = l.Texto({"nRECOPI"});
  det.pDevol = l.Moeda({"pDevol"});
  det.vIPIDevol = l.Moeda({"vIPIDevol"});
  // The total belongs to the tax group of the model but is a key of the product section, so it is
  // read while that section is current.
  det.Imposto.vTotTrib = l.Moeda({"vTotTrib"});
}

void LerNveERastro(LeituraIni& l, TProd& p, int n) {
  // The inner number starts again at 1 for each item, and the NVE and batch lists are counted
  // independently.
  LerLista(l, kMaximoEntradasIni, [&](int m) {
    l.Secao(Numerada("NVE", n, m));
    if (!l.Preenchida({"NVE"})) return false;
    p.NVE.push_back({l.Texto({"NVE"})});
    return true;
  });
  LerLista(l, kMaximoEntradasIni, [&](int m) {
    l.Secao(Numerada("rastro", n, m));
    if (!l.Preenchida({"nLote"})) return false;
    p.rastro.push_back(
        {l.Texto({"nLote"}), l.Moeda({"qLote"}), l.Data({"dFab"}), l.Data({"dVal"}), l.Texto({"cAgreg"})});
    return true;
  });
}

bool LerAdicao(LeituraIni& l, TDICollectionItem& di, int n, int m, int k) {
  l.SecaoOu(Numerada("LADI", n, m, k), Numerada("adi", n, m, k));
  // The number is first read as text because FIM, the end mark, would be refused as an integer. An
  // absent key takes the same path through the default.
  const std::string numero = l.Texto({"nAdicao", "NumeroAdicao"}, "FIM");
  if (numero == "FIM" || numero.empty()) return false;
  TAdiCollectionItem& adi = di.adi.emplace_back();
  adi.nAdicao = l.Inteiro({"nAdicao", "NumeroAdicao"});
  // Without a sequence of its own the addition takes its place in the list: the third one gets 3.
  adi.nSeqAdi = l.Inteiro({"nSeqAdi"}, k);
  adi.cFabricante = l.Texto({"cFabricante", "CodigoFabricante"});
  adi.vDescDI = l.Moeda({"vDescDI", "DescontoADI"});
  adi.nDraw = l.Texto({"nDraw"});
  return true;
}

bool LerDI(LeituraIni& l, TProd& p, int n, int m) {
  l.Secao(Numerada("DI", n, m));
  if (!l.Preenchida({"nDi", "NumeroDI"})) return false;
  // This reference stays valid while the additions are read, because they grow di.adi and not
  // p.DI.
  TDICollectionItem& di = p.DI.emplace_back();
  di.nDi = l.Texto({"nDi", "NumeroDI"});
  di.dDi = l.Data({"dDi", "DataRegistroDI"});
  di.xLocDesemb = l.Texto({"xLocDesemb", "LocalDesembaraco"});
  di.UFDesemb = l.Texto({"UFDesemb", "UFDesembaraco"});
  di.dDesemb = l.Data({"dDesemb", "DataDesembaraco"});
  l.Codigo({"tpViaTransp"}, StrToTipoViaTransp, di.tpViaTransp);
  di.vAFRMM = l.Moeda({"vAFRMM"});
  l.Codigo({"tpIntermedio"}, StrToTipoIntermedio, di.tpIntermedio);
  di.CNPJ = l.Texto({"CNPJ"});
  di.UFTerceiro = l.Texto({"UFTerceiro"});
  di.cExportador = l.Texto({"cExportador", "CodigoExportador"});
  // Must stay last: LerAdicao selects other sections, after which the keys of this declaration
  // could no longer be read.
  LerLista(l, kMaximoEntradasIni, [&](int k) { return LerAdicao(l, di, n, m, k); });
  return true;
}

void LerImportacaoEExportacao(LeituraIni& l, TDetCollectionItem& det, int n) {
  TProd& p = det.Prod;
  LerLista(l, kMaximoEntradasIni, [&](int m) { return LerDI(l, p, n, m); });
  LerLista(l, kMaximoEntradasIni, [&](int m) {
    l.Secao(Numerada("detExport", n, m));
    // Either key alone makes an export entry; the list ends when both are missing or empty.
    if (!l.Preenchida({"nRE"}) && !l.Preenchida({"nDraw"})) return false;
    p.detExport.push_back({l.Texto({"nDraw"}), l.Texto({"nRE"}), l.Texto({"chNFe"}), l.Moeda({"qExport"})});
    return true;
  });
  l.Secao(Numerada("impostoDevol", n));
  // LerProduto has already read these two values from the product section. When this section has
  // pDevol it replaces both, so a vIPIDevol given only in the product section becomes zero.
  if (l.Presente("pDevol")) {
    det.pDevol = l.Moeda({"pDevol"});
    det.vIPIDevol = l.Moeda({"vIPIDevol"});
  }
}

void LerVeiculo(LeituraIni& l, TveicProd& v, int n) {
  l.SecaoOu(Numerada("Veiculo", n), Numerada("veicProd", n));
  // The chassis key marks the item as a vehicle; without it the model's vehicle group is left
  // alone.
  if (!l.Presente("Chassi")) return;
  l.Codigo({"tpOP"}, StrToTipoOperacao, v.tpOP);
  v.chassi = l.Texto({"Chassi"});
  v.cCor = l.Texto({"cCor"});
  v.xCor = l.Texto({"xCor"});
  v.pot = l.Texto({"pot"});
  // Cilin and CM3 are two names for one value, and with both present CM3 is used. Most measures
  // here stay text and are stored without numeric conversion.
  v.Cilin = l.Texto({"Cilin", "CM3"});
  v.pesoL = l.Texto({"pesoL"});
  v.pesoB = l.Texto({"pesoB"});
  v.nSerie = l.Texto({"nSerie"});
  v.tpComb = l.Texto({"tpComb"});
  v.nMotor = l.Texto({"nMotor"});
  v.CMT = l.Texto({"CMT", "CMKG"});
  v.dist = l.Texto({"dist"});
  v.anoMod = l.Inteiro({"anoMod"});
  v.anoFab = l.Inteiro({"anoFab"});
  v.tpPint = l.Texto({"tpPint"});
  v.tpVeic = l.Inteiro({"tpVeic"});
  v.espVeic = l.Inteiro({"espVeic"});
  v.VIN = l.Texto({"VIN"});
  l.Codigo({"condVeic"}, StrToCondicaoVeiculo, v.condVeic);
  v.cMod = l.Texto({"cMod"});
  v.cCorDENATRAN = l.Texto({"cCorDENATRAN"});
  v.lota = l.Inteiro({"lota"});
  v.tpRest = l.Inteiro({"tpRest"});
}

void LerMedicamentosEArmas(LeituraIni& l, TProd& p, int n) {
  LerLista(l, kMaximoEntradasIni, [&](int m) {
    l.SecaoOu(Numerada("Medicamento", n, m), Numerada("med", n, m));
    if (!l.Preenchida({"cProdANVISA"}) && !l.Preenchida({"nLote"})) return false;
    // Filled by position; the closing empty braces give the last member its empty value, since no
    // key is read for it.
    p.med.push_back({l.Texto({"cProdANVISA"}),
                     l.Texto({"nLote"}),
                     l.Moeda({"qLote"}),
                     l.Data({"dFab"}),
                     l.Data({"dVal"}),
                     l.Moeda({"vPMC"}),
                     {}});
    return true;
  });
  LerLista(l, kMaximoEntradasIni, [&](int m) {
    l.Secao(Numerada("Arma", n, m));
    if (!l.Preenchida({"nSerie"})) return false;
    TarmaCollectionItem& arma = p.arma.emplace_back();
    l.Codigo({"tpArma"}, StrToTipoArma, arma.tpArma);
    arma.nSerie = l.Texto({"nSerie"});
    arma.nCano = l.Texto({"nCano"});
    arma.descr = l.Texto({"descr"});
    return true;
  });
}

void LerCombustivelTributos(LeituraIni& l, TComb& comb, int n) {
  l.Secao(Numerada("CIDE", n));
  // The CIDE, encerrante and ICMSComb groups are assigned without a test, so a missing section
  // writes zeros. The two groups after them are assigned only when their base key exists.
  comb.CIDE = {l.Moeda({"qBCprod"}), l.Moeda({"vAliqProd"}), l.Moeda({"vCIDE"})};
  l.Secao(Numerada("encerrante", n));
  comb.encerrante = {l.Inteiro({"nBico"}), l.Inteiro({"nBomba"}), l.Inteiro({"nTanque"}), l.Moeda({"vEncIni"}),
                     l.Moeda({"vEncFin"})};
  l.Secao(Numerada("ICMSComb", n));
  comb.ICMS = {l.Moeda({"vBCICMS"}), l.Moeda({"vICMS"}), l.Moeda({"vBCICMSST"}), l.Moeda({"vICMSST"})};
  l.Secao(Numerada("ICMSInter", n));
  if (l.Presente("vBCICMSSTDest")) comb.ICMSInter = {l.Moeda({"vBCICMSSTDest"}), l.Moeda({"vICMSSTDest"})};
  l.Secao(Numerada("ICMSCons", n));
  if (l.Presente("vBCICMSSTCons")) {
    comb.ICMSCons = {l.Moeda({"vBCICMSSTCons"}), l.Moeda({"vICMSSTCons"}), l.Texto({"UFCons"})};
  }
}

void LerCombustivel(LeituraIni& l, TComb& comb, int n) {
  l.SecaoOu(Numerada("Combustivel", n), Numerada("comb", n));
  // Without cProdANP neither the fuel keys nor the fuel tax sections of this item are read.
  if (!l.Presente("cProdANP")) return;
  comb.cProdANP = l.Inteiro({"cProdANP"});
  comb.pMixGN = l.Moeda({"pMixGN"});
  comb.descANP = l.Texto({"descANP"});
  comb.pGLP = l.Moeda({"pGLP"});
  comb.pGNn = l.Moeda({"pGNn"});
  comb.pGNi = l.Moeda({"pGNi"});
  comb.vPart = l.Moeda({"vPart"});
  comb.CODIF = l.Texto({"CODIF"});
  comb.qTemp = l.Moeda({"qTemp"});
  comb.UFcons = l.Texto({"UFCons"});
  // Comes after all the fuel keys, because it moves the reader through five other sections.
  LerCombustivelTributos(l, comb, n);
}

bool LerItem(LeituraIni& l, TNFe& nfe, int n) {
  l.SecaoOu(Numerada("Produto", n), Numerada("det", n));
  // A missing or empty product code reads as FIM, so it ends the items just as a literal FIM does.
  if (l.Texto({"cProd", "Codigo"}, "FIM") == "FIM") return false;
  // Nothing else is appended to nfe.Det during this call, so the reference holds through all the
  // readers below.
  TDetCollectionItem& det = nfe.Det.emplace_back();
  // Items are read from 1 without gaps, so the number always equals the item's position in
  // nfe.Det.
  det.Prod.nItem = n;
  LerProduto(l, det);
  LerNveERastro(l, det.Prod, n);
  LerImportacaoEExportacao(l, det, n);
  LerVeiculo(l, det.Prod.veicProd, n);
  LerMedicamentosEArmas(l, det.Prod, n);
  LerCombustivel(l, det.Prod.comb, n);
  LerImpostos(l, det, n);
  return true;
}

}  // namespace

// An item past the cap is read in full, taxes included, before LerLista refuses the text. A note
// with exactly kMaximoItensIni items passes, because the next probe finds no product and ends the
// list.
void LerItens(LeituraIni& l, TNFe& nfe) {
  LerLista(l, kMaximoItensIni, [&](int n) { return LerItem(l, nfe, n); });
}

}  // namespace kvt::nfe::ini
