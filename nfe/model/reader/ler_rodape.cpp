// The groups after the items, inside infNFe (level 2): totals, transport,
// billing, payment, additional information, export, purchase and sugar
// cane.

#include "nfe/model/codes/documento.h"
#include "nfe/model/codes/impostos.h"
#include "nfe/model/reader/esquema_codigos.h"
#include "nfe/model/reader/leitura.h"

namespace kvt::nfe::leitura {
namespace {

// Reads what follows the items into the model, group by group, with LerRodape calling the helpers
// in turn on one shared Leitura. The helpers select their own level 3 group under infNFe and then
// go down from there, so they depend on infNFe being selected and on the layout version being
// known, not on each other's results. Total and transport must be present, and so must payment
// from layout 4.00; the remaining groups may be absent, and their part of the model then stays as
// it was.
void LerTotal(Leitura& l, TTotal& total) {
  l.GrupoObrigatorio(3, "total");
  l.GrupoObrigatorio(4, "ICMSTot");
  TICMSTot& icms = total.ICMSTot;
  icms.vBC = l.Moeda("vBC");
  icms.vICMS = l.Moeda("vICMS");
  icms.vICMSDeson = l.Moeda("vICMSDeson");
  icms.vFCPUFDest = l.Moeda("vFCPUFDest");
  icms.vICMSUFDest = l.Moeda("vICMSUFDest");
  icms.vICMSUFRemet = l.Moeda("vICMSUFRemet");
  icms.vFCP = l.Moeda("vFCP");
  icms.vBCST = l.Moeda("vBCST");
  icms.vST = l.Moeda("vST");
  icms.vFCPST = l.Moeda("vFCPST");
  icms.vFCPSTRet = l.Moeda("vFCPSTRet");
  icms.qBCMono = l.Moeda("qBCMono");
  icms.vICMSMono = l.Moeda("vICMSMono");
  icms.qBCMonoReten = l.Moeda("qBCMonoReten");
  icms.vICMSMonoReten = l.Moeda("vICMSMonoReten");
  icms.qBCMonoRet = l.Moeda("qBCMonoRet");
  icms.vICMSMonoRet = l.Moeda("vICMSMonoRet");
  icms.vProd = l.Moeda("vProd");
  icms.vFrete = l.Moeda("vFrete");
  icms.vSeg = l.Moeda("vSeg");
  icms.vDesc = l.Moeda("vDesc");
  icms.vII = l.Moeda("vII");
  icms.vIPI = l.Moeda("vIPI");
  icms.vIPIDevol = l.Moeda("vIPIDevol");
  icms.vPIS = l.Moeda("vPIS");
  icms.vCOFINS = l.Moeda("vCOFINS");
  icms.vOutro = l.Moeda("vOutro");
  icms.vNF = l.Moeda("vNF");
  icms.vTotTrib = l.Moeda("vTotTrib");

  // vBC, vPIS, vCOFINS and vOutro are tag names in ICMSTot as well, so these reads must stay
  // behind the selection of ISSQNtot, and the ICMSTot reads ahead of it.
  if (l.Grupo(4, "ISSQNtot")) {
    TISSQNtot& iss = total.ISSQNtot;
    iss.vServ = l.Moeda("vServ");
    iss.vBC = l.Moeda("vBC");
    iss.vISS = l.Moeda("vISS");
    iss.vPIS = l.Moeda("vPIS");
    iss.vCOFINS = l.Moeda("vCOFINS");
    // Older layouts skip these fields, which then keep their initial values.
    if (l.DesdeVersao3()) {
      iss.dCompet = l.Data("dCompet");
      iss.vDeducao = l.Moeda("vDeducao");
      iss.vOutro = l.Moeda("vOutro");
      iss.vDescIncond = l.Moeda("vDescIncond");
      iss.vDescCond = l.Moeda("vDescCond");
      iss.vISSRet = l.Moeda("vISSRet");
      l.Codigo("cRegTrib", StrToRegTribISSQN, iss.cRegTrib, esquema::kCRegTrib);
    }
  }

  if (l.Grupo(4, "retTrib")) {
    TretTrib& ret = total.retTrib;
    ret.vRetPIS = l.Moeda("vRetPIS");
    ret.vRetCOFINS = l.Moeda("vRetCOFINS");
    ret.vRetCSLL = l.Moeda("vRetCSLL");
    ret.vBCIRRF = l.Moeda("vBCIRRF");
    ret.vIRRF = l.Moeda("vIRRF");
    ret.vBCRetPrev = l.Moeda("vBCRetPrev");
    ret.vRetPrev = l.Moeda("vRetPrev");
  }
}

// The transp group is mandatory even when nothing is carried; everything below level 3 is
// optional. vagao and balsa are children of transp itself and are read before a level 4 group is
// selected.
void LerTransp(Leitura& l, TTransp& transp) {
  l.GrupoObrigatorio(3, "transp");
  l.Codigo("modFrete", StrToModalidadeFrete, transp.modFrete, esquema::kModFrete);
  transp.vagao = l.Texto("vagao");
  transp.balsa = l.Texto("balsa");

  if (l.Grupo(4, "transporta")) {
    TTransporta& transportador = transp.Transporta;
    transportador.CNPJCPF = l.CNPJCPF();
    transportador.xNome = l.Texto("xNome");
    transportador.IE = l.Texto("IE");
    transportador.xEnder = l.Texto("xEnder");
    transportador.xMun = l.Texto("xMun");
    transportador.UF = l.Texto("UF");
  }
  if (l.Grupo(4, "retTransp")) {
    TretTransp& retencao = transp.retTransp;
    retencao.vServ = l.Moeda("vServ");
    retencao.vBCRet = l.Moeda("vBCRet");
    retencao.pICMSRet = l.Moeda("pICMSRet");
    retencao.vICMSRet = l.Moeda("vICMSRet");
    retencao.CFOP = l.Texto("CFOP");
    // The one tag of this group read as mandatory: once retTransp is present, its municipality
    // code must be there too.
    retencao.cMunFG = l.InteiroObrigatorio("cMunFG");
  }
  if (l.Grupo(4, "veicTransp")) {
    transp.veicTransp.placa = l.Texto("placa");
    transp.veicTransp.UF = l.Texto("UF");
    transp.veicTransp.RNTC = l.Texto("RNTC");
  }
  // Values go in by position, so the order placa, UF, RNTC must match the members of the trailer
  // type.
  for (int i = 1; l.Item(4, "reboque", i); ++i) {
    transp.Reboque.push_back({l.Texto("placa"), l.Texto("UF"), l.Texto("RNTC")});
  }
  for (int i = 1; l.Item(4, "vol", i); ++i) {
    TVolCollectionItem& volume = transp.Vol.emplace_back();
    volume.qVol = l.Inteiro("qVol");
    volume.esp = l.Texto("esp");
    volume.marca = l.Texto("marca");
    volume.nVol = l.Texto("nVol");
    volume.pesoL = l.Moeda("pesoL");
    volume.pesoB = l.Moeda("pesoB");
    // The seals are one level below the selected vol, and j restarts at 1 for each volume: volumes
    // with two seals and one seal give j = 1, 2 and then j = 1. The volume's own tags are read
    // first because this loop moves the selection.
    for (int j = 1; l.Item(5, "lacres", j); ++j) volume.Lacres.push_back({l.Texto("nLacre")});
  }
}

// The invoice and its instalments are independent: a cobr with dup but no fat still fills Dup.
void LerCobr(Leitura& l, TCobr& cobr) {
  if (!l.Grupo(3, "cobr")) return;
  if (l.Grupo(4, "fat")) {
    cobr.Fat.nFat = l.Texto("nFat");
    cobr.Fat.vOrig = l.Moeda("vOrig");
    cobr.Fat.vDesc = l.Moeda("vDesc");
    cobr.Fat.vLiq = l.Moeda("vLiq");
  }
  for (int i = 1; l.Item(4, "dup", i); ++i) {
    TDupCollectionItem& duplicata = cobr.Dup.emplace_back();
    duplicata.nDup = l.Texto("nDup");
    duplicata.dVenc = l.Data("dVenc");
    duplicata.vDup = l.Moeda("vDup");
  }
}

// Reads one payment from the element already selected. nivel is the depth of that element, which
// differs by layout, and card is looked up one level deeper: 5 for a detPag at level 4, 4 for an
// old pag at level 3.
void LerPagamento(Leitura& l, int nivel, TpagCollectionItem& pagamento) {
  l.Codigo("indPag", StrToIndicadorPagamento, pagamento.indPag, esquema::kIndPagDetPag);
  l.Codigo("tPag", StrToFormaPagamento, pagamento.tPag, esquema::kTPag);
  pagamento.xPag = l.Texto("xPag");
  pagamento.vPag = l.Moeda("vPag");
  pagamento.dPag = l.Data("dPag");
  pagamento.CNPJPag = l.Texto("CNPJPag");
  pagamento.UFPag = l.Texto("UFPag");
  if (l.Grupo(nivel + 1, "card")) {
    // The card data has no object of its own and lands in the payment, so CNPJ here comes from the
    // card group, while CNPJPag above comes from the payment element.
    l.Codigo("tpIntegra", StrTotpIntegra, pagamento.tpIntegra, esquema::kTpIntegra);
    pagamento.CNPJ = l.Texto("CNPJ");
    l.Codigo("tBand", StrToBandeiraCartao, pagamento.tBand, esquema::kTBand);
    pagamento.cAut = l.Texto("cAut");
    pagamento.CNPJReceb = l.Texto("CNPJReceb");
    pagamento.idTermPag = l.Texto("idTermPag");
  }
}

// Payments exist from layout 3.00: one pag element per payment up to 3.10,
// one pag holding a detPag per payment and the change from 4.00.
void LerPag(Leitura& l, TpagCollection& pag) {
  if (!l.DesdeVersao3()) return;
  if (l.DesdeVersao4()) {
    l.GrupoObrigatorio(3, "pag");
    // The change belongs to pag, not to a payment, so it is read before the loop selects the first
    // detPag.
    pag.vTroco = l.Moeda("vTroco");
    for (int i = 1; l.Item(4, "detPag", i); ++i) LerPagamento(l, 4, pag.Add());
  } else {
    // Here pag itself repeats, and its absence is accepted: the collection just stays empty.
    for (int i = 1; l.Item(3, "pag", i); ++i) LerPagamento(l, 3, pag.Add());
  }
}

void LerInfAdic(Leitura& l, TInfAdic& info) {
  if (!l.Grupo(3, "infAdic")) return;
  info.infAdFisco = l.Texto("infAdFisco");
  info.infCpl = l.Texto("infCpl");
  // Braced values are evaluated left to right, and both reads address the obsCont selected by this
  // pass of the loop.
  for (int i = 1; l.Item(4, "obsCont", i); ++i) info.obsCont.push_back({l.Atributo("xCampo"), l.Texto("xTexto")});
  for (int i = 1; l.Item(4, "obsFisco", i); ++i) info.obsFisco.push_back({l.Atributo("xCampo"), l.Texto("xTexto")});
  for (int i = 1; l.Item(4, "procRef", i); ++i) {
    TprocRefCollectionItem& processo = info.procRef.emplace_back();
    processo.nProc = l.Texto("nProc");
    l.Codigo("indProc", StrToIndicadorProcesso, processo.indProc, esquema::kIndProc);
    processo.tpAto = l.TextoCodificado("tpAto", esquema::kTpAto);
  }
}

// The season and the totals are children of cana and are read before the loops select forDia and
// deduc.
void LerCana(Leitura& l, TCana& cana) {
  if (!l.Grupo(3, "cana")) return;
  cana.safra = l.Texto("safra");
  cana.ref = l.Texto("ref");
  cana.qTotMes = l.Real("qTotMes");
  cana.qTotAnt = l.Real("qTotAnt");
  cana.qTotGer = l.Real("qTotGer");
  cana.vFor = l.Moeda("vFor");
  cana.vTotDed = l.Moeda("vTotDed");
  cana.vLiqFor = l.Moeda("vLiqFor");
  for (int i = 1; l.Item(4, "forDia", i); ++i) {
    TForDiaCollectionItem& dia = cana.fordia.emplace_back();
    // The day number is an attribute of forDia, while the quantity is a child tag, hence the two
    // kinds of read.
    dia.dia = l.AtributoInteiro("dia");
    dia.qtde = l.Real("qtde");
  }
  for (int i = 1; l.Item(4, "deduc", i); ++i) cana.deduc.push_back({l.Texto("xDed"), l.Moeda("vDed")});
}

}  // namespace

// Expects LerXml to have selected infNFe and stored the version, which LerPag and LerTotal test.
// Short groups are read in place, the longer ones by their helpers.
void LerRodape(Leitura& l, TNFe& nfe) {
  LerTotal(l, nfe.Total);
  LerTransp(l, nfe.Transp);
  LerCobr(l, nfe.Cobr);
  LerPag(l, nfe.pag);
  if (l.Grupo(3, "infIntermed")) nfe.infIntermed = {l.Texto("CNPJ"), l.Texto("idCadIntTran")};
  LerInfAdic(l, nfe.InfAdic);
  if (l.Grupo(3, "exporta")) {
    // Layout 2.00 names the place of shipment with UFEmbarq and xLocEmbarq, and later layouts use
    // the other three tags. All five are read without a version test.
    nfe.exporta.UFembarq = l.Texto("UFEmbarq");
    nfe.exporta.xLocEmbarq = l.Texto("xLocEmbarq");
    nfe.exporta.UFSaidaPais = l.Texto("UFSaidaPais");
    nfe.exporta.xLocExporta = l.Texto("xLocExporta");
    nfe.exporta.xLocDespacho = l.Texto("xLocDespacho");
  }
  if (l.Grupo(3, "compra")) {
    nfe.compra.xNEmp = l.Texto("xNEmp");
    nfe.compra.xPed = l.Texto("xPed");
    nfe.compra.xCont = l.Texto("xCont");
  }
  LerCana(l, nfe.cana);
  if (l.Grupo(3, "infRespTec")) {
    // Six texts matched by position: swapping two of them would still compile and put the values
    // in the wrong fields.
    nfe.infRespTec = {l.Texto("CNPJ"),  l.Texto("xContato"), l.Texto("email"),
                      l.Texto("fone"),  l.Texto("idCSRT"),   l.Texto("hashCSRT")};
  }
  if (l.Grupo(3, "infSolicNFF")) nfe.infSolicNFF.xSolic = l.Texto("xSolic");
}

}  // namespace kvt::nfe::leitura
