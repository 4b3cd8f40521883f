// The INI sections after the items: totals, transport, billing, payment,
// additional information, export, purchase, sugar cane, protocol and the
// NFC-e supplement.
#include "nfe/model/codes/conversao.h"
#include "nfe/writer/ini/escrita_ini.h"

namespace kvt::nfe::ini {
namespace {

// Runs f once per entry with both counts it needs: i from 0 to pick the entry, n from 1 to name
// the section. For two entries the calls are f(0, 1) and f(1, 2); for an empty list f is not
// called, so no section appears.
template <typename F>
void ParaCada(std::size_t quantos, F&& f) {
  for (std::size_t i = 0; i < quantos; ++i) f(i, static_cast<int>(i) + 1);
}

// Copies the totals held by the note; nothing is added up from the items here, so a caller that
// changes items has to bring the totals up to date first.
void GerarTotal(EscritaIni& e, const TICMSTot& t) {
  e.Secao("Total");
  e.Moeda("vBC", t.vBC);
  e.Moeda("vICMS", t.vICMS);
  e.Moeda("vICMSDeson", t.vICMSDeson);
  e.Moeda("vFCP", t.vFCP);
  e.Moeda("vICMSUFDest", t.vICMSUFDest);
  e.Moeda("vICMSUFRemet", t.vICMSUFRemet);
  e.Moeda("vFCPUFDest", t.vFCPUFDest);
  e.Moeda("vBCST", t.vBCST);
  e.Moeda("vST", t.vST);
  e.Moeda("vFCPST", t.vFCPST);
  e.Moeda("vFCPSTRet", t.vFCPSTRet);
  e.Moeda("vProd", t.vProd);
  e.Moeda("vFrete", t.vFrete);
  e.Moeda("vSeg", t.vSeg);
  e.Moeda("vDesc", t.vDesc);
  e.Moeda("vII", t.vII);
  e.Moeda("vIPI", t.vIPI);
  e.Moeda("vIPIDevol", t.vIPIDevol);
  e.Moeda("vPIS", t.vPIS);
  e.Moeda("vCOFINS", t.vCOFINS);
  e.Moeda("vOutro", t.vOutro);
  e.Moeda("vNF", t.vNF);
  e.Moeda("vTotTrib", t.vTotTrib);
}

// Takes the whole TTotal because its two sections come from sibling groups. Both are written
// without a test, so a note without services still carries them with zeros.
void GerarServicosERetencoes(EscritaIni& e, const TTotal& total) {
  const TISSQNtot& iss = total.ISSQNtot;
  e.Secao("ISSQNtot");
  e.Moeda("vServ", iss.vServ);
  e.Moeda("vBC", iss.vBC);
  e.Moeda("vISS", iss.vISS);
  e.Moeda("vPIS", iss.vPIS);
  e.Moeda("vCOFINS", iss.vCOFINS);
  e.DataHora("dCompet", iss.dCompet);
  e.Moeda("vDeducao", iss.vDeducao);
  e.Moeda("vOutro", iss.vOutro);
  e.Moeda("vDescIncond", iss.vDescIncond);
  e.Moeda("vDescCond", iss.vDescCond);
  e.Moeda("vISSRet", iss.vISSRet);
  e.Texto("cRegTrib", RegTribISSQNToStr(iss.cRegTrib));
  const TretTrib& ret = total.retTrib;
  e.Secao("retTrib");
  e.Moeda("vRetPIS", ret.vRetPIS);
  e.Moeda("vRetCOFINS", ret.vRetCOFINS);
  e.Moeda("vRetCSLL", ret.vRetCSLL);
  e.Moeda("vBCIRRF", ret.vBCIRRF);
  e.Moeda("vIRRF", ret.vIRRF);
  e.Moeda("vBCRetPrev", ret.vBCRetPrev);
  e.Moeda("vRetPrev", ret.vRetPrev);
}

// Flattens four groups into one section: the freight mode, the carrier, the retained ICMS and the
// vehicle. As the groups lose their own names, their keys must differ from one another.
void GerarTransportador(EscritaIni& e, const TTransp& t) {
  e.Secao("Transportador");
  e.Texto("modFrete", ModalidadeFreteToStr(t.modFrete));
  e.Texto("CNPJCPF", t.Transporta.CNPJCPF);
  e.Texto("xNome", t.Transporta.xNome);
  e.Texto("IE", t.Transporta.IE);
  e.Texto("xEnder", t.Transporta.xEnder);
  e.Texto("xMun", t.Transporta.xMun);
  e.Texto("UF", t.Transporta.UF);
  e.Moeda("vServ", t.retTransp.vServ);
  e.Moeda("vBCRet", t.retTransp.vBCRet);
  e.Moeda("pICMSRet", t.retTransp.pICMSRet);
  e.Moeda("vICMSRet", t.retTransp.vICMSRet);
  e.Texto("CFOP", t.retTransp.CFOP);
  e.Inteiro("cMunFG", t.retTransp.cMunFG);
  e.Texto("Placa", t.veicTransp.placa);
  // The carrier's state already uses the key UF in this section, so the vehicle's state gets a
  // name of its own.
  e.Texto("UFPlaca", t.veicTransp.UF);
  e.Texto("RNTC", t.veicTransp.RNTC);
  e.Texto("vagao", t.vagao);
  e.Texto("balsa", t.balsa);
}

// Trailers and volumes are numbered separately, each from 1, and neither has a section when its
// list is empty.
void GerarReboquesEVolumes(EscritaIni& e, const TTransp& t) {
  ParaCada(t.Reboque.size(), [&](std::size_t i, int n) {
    e.Secao(Numerada("Reboque", n));
    e.Texto("placa", t.Reboque[i].placa);
    e.Texto("UF", t.Reboque[i].UF);
    e.Texto("RNTC", t.Reboque[i].RNTC);
  });
  ParaCada(t.Vol.size(), [&](std::size_t i, int n) {
    const TVolCollectionItem& vol = t.Vol[i];
    e.Secao(Numerada("Volume", n));
    e.Inteiro("qVol", vol.qVol);
    e.Texto("esp", vol.esp);
    e.Texto("marca", vol.marca);
    e.Texto("nVol", vol.nVol);
    e.Moeda("pesoL", vol.pesoL);
    e.Moeda("pesoB", vol.pesoB);
    // Each seal opens a section, which ends the Volume one, so the volume's keys have to come
    // before this loop. The name carries both numbers: the second seal of volume 3 is numbered 3,
    // 2.
    ParaCada(vol.Lacres.size(), [&](std::size_t j, int m) {
      e.Secao(Numerada("Lacre", n, m));
      e.Texto("nLacre", vol.Lacres[j].nLacre);
    });
  });
}

// Fatura is written even when the note has no invoice data, whereas Duplicata appears once per
// entry.
void GerarCobranca(EscritaIni& e, const TCobr& cobr) {
  e.Secao("Fatura");
  e.Texto("nFat", cobr.Fat.nFat);
  e.Moeda("vOrig", cobr.Fat.vOrig);
  e.Moeda("vDesc", cobr.Fat.vDesc);
  e.Moeda("vLiq", cobr.Fat.vLiq);
  ParaCada(cobr.Dup.size(), [&](std::size_t i, int n) {
    e.Secao(Numerada("Duplicata", n));
    e.Texto("nDup", cobr.Dup[i].nDup);
    e.Data("dVenc", cobr.Dup[i].dVenc);
    e.Moeda("vDup", cobr.Dup[i].vDup);
  });
}

// Takes the collection and not just its items, because the change given back, vTroco, is held once
// for all payments.
void GerarPagamentos(EscritaIni& e, const TpagCollection& pag) {
  ParaCada(pag.Items.size(), [&](std::size_t i, int n) {
    const TpagCollectionItem& p = pag.Items[i];
    e.Secao(Numerada("pag", n));
    e.Texto("tPag", FormaPagamentoToStr(p.tPag));
    e.Moeda("vPag", p.vPag);
    e.Texto("indPag", IndicadorPagamentoToStr(p.indPag));
    e.Texto("tpIntegra", tpIntegraToStr(p.tpIntegra));
    e.Texto("CNPJ", p.CNPJ);
    e.Texto("tBand", BandeiraCartaoToStr(p.tBand));
    e.Texto("cAut", p.cAut);
    // The single vTroco goes into the last payment's section: with three payments only pag number
    // 3 has the key. Without payments there is no section to hold it, and it is not written.
    if (i + 1 == pag.Items.size()) e.Moeda("vTroco", pag.vTroco);
  });
}

// Shared by the two lists of remarks, which have the same fields; the section name passed in is
// all that separates them in the text.
void GerarObservacoes(EscritaIni& e, std::string_view nome, const TobsContCollection& lista) {
  ParaCada(lista.size(), [&](std::size_t i, int n) {
    e.Secao(Numerada(nome, n));
    e.Texto("xCampo", lista[i].xCampo);
    e.Texto("xTexto", lista[i].xTexto);
  });
}

void GerarInformacoesAdicionais(EscritaIni& e, const TInfAdic& inf) {
  e.Secao("DadosAdicionais");
  e.Texto("infAdFisco", inf.infAdFisco);
  e.Texto("infCpl", inf.infCpl);
  // The section is called InfAdic although it holds obsCont entries; the general texts are in
  // DadosAdicionais above.
  GerarObservacoes(e, "InfAdic", inf.obsCont);
  GerarObservacoes(e, "ObsFisco", inf.obsFisco);
  ParaCada(inf.procRef.size(), [&](std::size_t i, int n) {
    e.Secao(Numerada("procRef", n));
    e.Texto("nProc", inf.procRef[i].nProc);
    e.Texto("indProc", IndicadorProcessoToStr(inf.procRef[i].indProc));
  });
}

void GerarExportaECompra(EscritaIni& e, const TNFe& nfe) {
  const TExporta& exporta = nfe.exporta;
  // Either state field opens the section. A note with just xLocEmbarq or another place filled does
  // not get one.
  if (!exporta.UFembarq.empty() || !exporta.UFSaidaPais.empty()) {
    e.Secao("Exporta");
    e.Texto("UFembarq", exporta.UFembarq);
    e.Texto("xLocEmbarq", exporta.xLocEmbarq);
    e.Texto("UFSaidaPais", exporta.UFSaidaPais);
    e.Texto("xLocExporta", exporta.xLocExporta);
    e.Texto("xLocDespacho", exporta.xLocDespacho);
  }
  const TCompra& compra = nfe.compra;
  // Here each of the three fields counts, so a purchase with only a contract is kept.
  if (!compra.xNEmp.empty() || !compra.xPed.empty() || !compra.xCont.empty()) {
    e.Secao("Compra");
    e.Texto("xNEmp", compra.xNEmp);
    e.Texto("xPed", compra.xPed);
    e.Texto("xCont", compra.xCont);
  }
}

// Written for every note, even one without sugar cane data. Quantities go through Real and money
// through Moeda, a split that the forDia and deduc lists keep.
void GerarCana(EscritaIni& e, const TCana& cana) {
  e.Secao("cana");
  e.Texto("safra", cana.safra);
  e.Texto("ref", cana.ref);
  e.Real("qTotMes", cana.qTotMes);
  e.Real("qTotAnt", cana.qTotAnt);
  e.Real("qTotGer", cana.qTotGer);
  e.Moeda("vFor", cana.vFor);
  e.Moeda("vTotDed", cana.vTotDed);
  e.Moeda("vLiqFor", cana.vLiqFor);
  // Opens new sections, so the totals above have to be complete by now. The section is spelled
  // forDia, unlike the field.
  ParaCada(cana.fordia.size(), [&](std::size_t i, int n) {
    e.Secao(Numerada("forDia", n));
    e.Inteiro("dia", cana.fordia[i].dia);
    e.Real("qtde", cana.fordia[i].qtde);
  });
  ParaCada(cana.deduc.size(), [&](std::size_t i, int n) {
    e.Secao(Numerada("deduc", n));
    e.Texto("xDed", cana.deduc[i].xDed);
    e.Moeda("vDed", cana.deduc[i].vDed);
  });
}

// The protocol section has no condition: a note not yet authorised has it too, with whatever the
// fields hold. Only the time offset is left out when empty.
void GerarProtocoloESuplemento(EscritaIni& e, const TNFe& nfe) {
  const TProcNFe& proc = nfe.procNFe;
  e.Secao("procNFe");
  e.Texto("tpAmb", TipoAmbienteToStr(proc.tpAmb));
  e.Texto("verAplic", proc.verAplic);
  e.Texto("chNFe", proc.chNFe);
  e.DataHora("dhRecbto", proc.dhRecbto);
  e.TextoSeHouver("dhRecbtoFuso", proc.dhRecbtoFuso);
  e.Texto("nProt", proc.nProt);
  e.Texto("digVal", proc.digVal);
  e.Inteiro("cStat", proc.cStat);
  e.Texto("xMotivo", proc.xMotivo);
  // Returns early when both supplement texts are empty, so anything written after this line would
  // be missing from such notes. One filled text is enough to write both keys.
  if (nfe.infNFeSupl.qrCode.empty() && nfe.infNFeSupl.urlChave.empty()) return;
  e.Secao("infNFeSupl");
  e.Texto("qrCode", nfe.infNFeSupl.qrCode);
  e.Texto("urlChave", nfe.infNFeSupl.urlChave);
}

}  // namespace

// Fixes the order of the sections after the items. Each helper starts with its own Secao call
// before its first key, so nothing here adds to the section left open by the last item.
void GerarRodape(EscritaIni& e, const TNFe& nfe) {
  GerarTotal(e, nfe.Total.ICMSTot);
  GerarServicosERetencoes(e, nfe.Total);
  GerarTransportador(e, nfe.Transp);
  GerarReboquesEVolumes(e, nfe.Transp);
  GerarCobranca(e, nfe.Cobr);
  GerarPagamentos(e, nfe.pag);
  GerarInformacoesAdicionais(e, nfe.InfAdic);
  GerarExportaECompra(e, nfe);
  GerarCana(e, nfe.cana);
  GerarProtocoloESuplemento(e, nfe);
}

}  // namespace kvt::nfe::ini
