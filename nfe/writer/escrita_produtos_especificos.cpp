// The specific-product groups inside prod: new vehicle, medicines,
// weapons and fuel.

#include "nfe/model/codes/estados.h"
#include "nfe/writer/escrita.h"

namespace kvt::nfe::escrita {
namespace {

// The chassis number decides whether the item is a vehicle. Once it is filled every field below is
// passed as required, so a half-filled model goes to the writer with its gaps.
void GerarVeicProd(Contexto& e, const TveicProd& v) {
  if (!Preenchido(v.chassi)) return;
  TGerador& g = e.g;
  const bool desde2 = e.Desde(2.0);
  g.wGrupo("veicProd", "J01");
  g.wCampo(tcStr, "J02", "tpOp", 1, 1, 1, TipoOperacaoToStr(v.tpOP), "Tipo da operação");
  g.wCampo(tcStr, "J03", "chassi", 17, 17, 1, v.chassi, "Número do chassi");
  g.wCampo(tcStr, "J04", "cCor", 4, 4, 1, v.cCor, "Cor do Veículo");
  g.wCampo(tcStr, "J05", "xCor", 1, 40, 1, v.xCor, "Descrição da Cor");
  g.wCampo(tcStr, "J06", "pot", 1, 4, 1, v.pot, "Potência Motor");
  // Only the tag changes with the layout: the same value under J07 is "CM3" before 2.00 and
  // "cilin" from it on. J13 changes in the same way from "CMKG" to "CMT".
  g.wCampo(tcStr, "J07", desde2 ? "cilin" : "CM3", 4, 4, 1, v.Cilin, "Cilindradas");
  g.wCampo(tcStr, "J08", "pesoL", 0, 9, 1, v.pesoL, "Peso Líquido (em kg)");
  g.wCampo(tcStr, "J09", "pesoB", 0, 9, 1, v.pesoB, "Peso Bruto (em kg)");
  g.wCampo(tcStr, "J10", "nSerie", 0, 9, 1, v.nSerie, "Número de série");
  g.wCampo(tcStr, "J11", "tpComb", 2, 2, 1, v.tpComb, "Tipo de combustível");
  g.wCampo(tcStr, "J12", "nMotor", 0, 21, 1, v.nMotor, "Número de Motor");
  g.wCampo(tcStr, "J13", desde2 ? "CMT" : "CMKG", 9, 9, 1, v.CMT, "Capacidade Máxima de Tração");
  g.wCampo(tcStr, "J14", "dist", 0, 4, 1, v.dist, "Distância entre os eixos");
  g.wCampo(tcInt, "J16", "anoMod", 0, 4, 1, v.anoMod, "Ano do Modelo de Fabricação");
  g.wCampo(tcInt, "J17", "anoFab", 0, 4, 1, v.anoFab, "Ano de Fabricação");
  g.wCampo(tcStr, "J18", "tpPint", 0, 1, 1, v.tpPint, "Tipo de Pintura");
  g.wCampo(tcInt, "J19", "tpVeic", 0, 2, 1, v.tpVeic, "Tipo de Veículo");
  g.wCampo(tcInt, "J20", "espVeic", 0, 1, 1, v.espVeic, "Espécie de veículo");
  g.wCampo(tcStr, "J21", "VIN", 0, 1, 1, v.VIN, "Condição do VIN");
  g.wCampo(tcStr, "J22", "condVeic", 0, 1, 1, CondicaoVeiculoToStr(v.condVeic), "Condições do Veículo");
  g.wCampo(tcStr, "J23", "cMod", 0, 6, 1, v.cMod, "Modelo do Veículo");
  // These three fields are left out of layouts before 2.00, even if the model fills them.
  if (desde2) {
    g.wCampo(tcStr, "J24", "cCorDENATRAN", 0, 2, 1, v.cCorDENATRAN, "Código da Cor DENATRAN");
    g.wCampo(tcInt, "J25", "lota", 1, 3, 1, v.lota, "Indicador de lotação");
    g.wCampo(tcInt, "J26", "tpRest", 1, 1, 1, v.tpRest, "Restrição");
  }
  g.wGrupo("/veicProd");
}

// From 4.0 a medicine is described by its ANVISA code and an optional exemption reason; before
// that by lot, quantity and dates. vPMC is common to both. Values of the form not in use are
// ignored.
void GerarMed(Contexto& e, const TmedCollection& meds) {
  TGerador& g = e.g;
  const bool desde4 = e.Desde(4.0);
  for (const TmedCollectionItem& m : meds) {
    g.wGrupo("med", "K01");
    if (desde4) {
      g.wCampo(tcStr, "K01a", "cProdANVISA", 6, 13, 1, m.cProdANVISA, "Código de Produto da ANVISA");
      g.wCampo(tcStr, "K01b", "xMotivoIsencao", 1, 255, 0, m.xMotivoIsencao, "Motivo da isenção da ANVISA");
    } else {
      g.wCampo(tcStr, "K02", "nLote", 1, 20, 1, m.nLote, "Número do Lote do medicamento");
      g.wCampo(tcDe3, "K03", "qLote", 0, 11, 1, m.qLote, "Quantidade de produto no Lote do medicamento");
      g.wCampo(tcDat, "K04", "dFab", 10, 10, 1, Data(m.dFab), "Data de fabricação");
      g.wCampo(tcDat, "K05", "dVal", 10, 10, 1, Data(m.dVal), "Data de validade");
    }
    g.wCampo(tcDe2, "K06", "vPMC", 0, 15, 1, m.vPMC, "Preço Máximo ao Consumidor");
    g.wGrupo("/med");
  }
  // The limit falls from 500 to 1 with layout 4.0. Two medicines in a 4.0 item are both written,
  // and the count of 2 is then checked against 1.
  e.AlertaOcorrencias(meds.size(), desde4 ? 1 : 500, "K01", "med", "Numero do item");
}

// An item without weapons writes no group, since the loop does not run. Otherwise each weapon has
// its own group, and the limit of 500 is checked once they are all out.
void GerarArma(Contexto& e, const TarmaCollection& armas) {
  TGerador& g = e.g;
  for (const TarmaCollectionItem& a : armas) {
    g.wGrupo("arma", "L01");
    g.wCampo(tcStr, "L02", "tpArma", 1, 1, 1, TipoArmaToStr(a.tpArma), "Indicador do tipo de arma de fogo");
    g.wCampo(tcStr, "L03", "nSerie", 1, 15, 1, a.nSerie, "Número de série");
    g.wCampo(tcStr, "L04", "nCano", 1, 15, 1, a.nCano, "Numero de série do cano");
    g.wCampo(tcStr, "L05", "descr", 1, 256, 1, a.descr, "Descrição completa");
    g.wGrupo("/arma");
  }
  e.AlertaOcorrencias(armas.size(), 500, "L01", "arma", "Numero do item");
}

void GerarCIDE(Contexto& e, const TCIDE& cide) {
  // GerarComb calls this for every fuel item in both of its branches, so the test here is what
  // keeps an all-zero CIDE out.
  if (!Positivo(cide.qBCProd) && !Positivo(cide.vAliqProd) && !Positivo(cide.vCIDE)) return;
  TGerador& g = e.g;
  g.wGrupo("CIDE", "L105");
  g.wCampo(tcDe4, "L106", "qBCProd", 1, 16, 1, cide.qBCProd, "BC da CIDE");
  g.wCampo(tcDe4, "L107", "vAliqProd", 1, 15, 1, cide.vAliqProd, "Valor da alíquota (em reais)");
  g.wCampo(tcDe2, "L108", "vCIDE", 1, 15, 1, cide.vCIDE, "Valor da CIDE");
  g.wGrupo("/CIDE");
}

// Does not test for presence itself: GerarComb calls it only when nBico is above 0. In an older
// layout the group is still written, with the alert beside it.
void GerarEncerrante(Contexto& e, const Tencerrante& enc) {
  TGerador& g = e.g;
  g.wGrupo("encerrante", "LA11");
  // Pump meter readings entered the layout with 3.10; older schemas
  // refuse the group.
  if (!e.Desde(3.1)) g.wAlerta("LA11", "encerrante", "Informações do grupo de encerrante", kConteudoInvalido);
  g.wCampo(tcInt, "LA12", "nBico", 1, 3, 1, enc.nBico, "Número de identificação do bico");
  g.wCampo(tcInt, "LA13", "nBomba", 1, 3, 0, enc.nBomba, "Número de identificação da bomba");
  g.wCampo(tcInt, "LA14", "nTanque", 1, 3, 1, enc.nTanque, "Número de identificação do tanque");
  g.wCampo(tcDe3, "LA15", "vEncIni", 1, 15, 1, enc.vEncIni, "Valor do Encerrante no início do abastecimento");
  g.wCampo(tcDe3, "LA16", "vEncFin", 1, 15, 1, enc.vEncFin, "Valor do Encerrante no final do abastecimento");
  g.wGrupo("/encerrante");
}

// Has no test of its own, unlike GerarICMSInter and GerarICMSCons. GerarComb reaches it when any
// of eight amounts is positive, so it can go out with zeros, for instance when only vICMSSTCons is
// filled.
void GerarICMSComb(Contexto& e, const TICMSComb& icms) {
  TGerador& g = e.g;
  g.wGrupo("ICMSComb", "L109");
  g.wCampo(tcDe2, "L110", "vBCICMS", 1, 15, 1, icms.vBCICMS, "BC do ICMS");
  g.wCampo(tcDe2, "L111", "vICMS", 1, 15, 1, icms.vICMS, "Valor do ICMS");
  g.wCampo(tcDe2, "L112", "vBCICMSST", 1, 15, 1, icms.vBCICMSST, "BC do ICMS ST retido");
  g.wCampo(tcDe2, "L113", "vICMSST", 1, 15, 1, icms.vICMSST, "Valor do ICMS Substituição Tributaria");
  g.wGrupo("/ICMSComb");
}

void GerarICMSInter(Contexto& e, const TICMSInter& inter) {
  // Either amount is enough to write the group, and the other then goes out beside it even if it
  // is zero.
  if (!Positivo(inter.vBCICMSSTDest) && !Positivo(inter.vICMSSTDest)) return;
  TGerador& g = e.g;
  g.wGrupo("ICMSInter", "L114");
  g.wCampo(tcDe2, "L115", "vBCICMSSTDest", 1, 15, 1, inter.vBCICMSSTDest, "BC do ICMS ST da UF de destino");
  g.wCampo(tcDe2, "L116", "vICMSSTDest", 1, 15, 1, inter.vICMSSTDest,
           "Valor do ICMS Substituição Tributaria da UF de Destino");
  g.wGrupo("/ICMSInter");
}

// Shared by GerarComb and GerarICMSCons, which place the state of consumption in different groups
// under the same id L120.
void AlertarUFCons(Contexto& e, const std::string& uf) {
  if (!ValidarUF(uf)) e.g.wAlerta("L120", "UFcons", "Sigla da UF de consumo", kConteudoInvalido);
}

void GerarICMSCons(Contexto& e, const TICMSCons& cons) {
  // A filled state opens the group even with both amounts at zero.
  if (!Positivo(cons.vBCICMSSTCons) && !Positivo(cons.vICMSSTCons) && !Preenchido(cons.UFcons)) return;
  TGerador& g = e.g;
  g.wGrupo("ICMSCons", "L117");
  g.wCampo(tcDe2, "L118", "vBCICMSSTCons", 1, 15, 1, cons.vBCICMSSTCons, "Valor do ICMS ST da UF de consumo");
  g.wCampo(tcDe2, "L119", "vICMSSTCons", 1, 15, 1, cons.vICMSSTCons,
           "Valor do ICMS Substituição Tributaria da UF de Consumo");
  g.wCampo(tcStr, "L120", "UFCons", 2, 2, 1, cons.UFcons, "Sigla da UF de consumo");
  AlertarUFCons(e, cons.UFcons);
  g.wGrupo("/ICMSCons");
}

// Before 2.00 a fuel item with ICMS amounts carries the ICMS groups of
// the fuel instead of the state of consumption.
bool SemICMSDoCombustivel(const TComb& c) {
  // Lists the amounts of all three ICMS groups; UFcons is left out and does not influence the
  // answer. A single positive one, such as vICMS 12.00, makes the result false. An amount added to
  // those groups has to be added here too, or GerarComb could pass over it.
  const core::Currency valores[] = {c.ICMS.vBCICMS,          c.ICMS.vICMS,          c.ICMS.vBCICMSST,
                                    c.ICMS.vICMSST,          c.ICMSInter.vBCICMSSTDest, c.ICMSInter.vICMSSTDest,
                                    c.ICMSCons.vBCICMSSTCons, c.ICMSCons.vICMSSTCons};
  for (core::Currency v : valores) {
    if (Positivo(v)) return false;
  }
  return true;
}

void CampoPercentualGLP(Contexto& e, std::string_view id, std::string_view tag, core::Currency valor,
                        std::string_view descricao) {
  // The field holds at most 7 characters. With four decimals 99.9999 just fits, but 100.0000 would
  // take 8, so exactly 100 is written with two decimals as 100.00.
  const bool cem = valor == core::Currency::FromInteger(100);
  e.g.wCampo(cem ? tcDe2 : tcDe4, id, tag, 1, 7, 0, valor, descricao);
}

// The biofuel share and the origins of the fuel.
void GerarOrigemCombustivel(Contexto& e, const TComb& c) {
  TGerador& g = e.g;
  // pBio stands directly in comb and not inside origComb, so it is written once, before the
  // origins.
  g.wCampo(tcDe4, "LA17", "pBio", 1, 8, 0, c.pBio, "Percentual do índice de mistura do Biodiesel");
  for (const TorigCombCollectionItem& origem : c.origComb) {
    g.wGrupo("origComb", "LA18");
    g.wCampo(tcStr, "LA19", "indImport", 1, 1, 1, origem.indImport, "Indicador de importação");
    g.wCampo(tcInt, "LA20", "cUFOrig", 2, 2, 1, origem.cUFOrig, "UF de origem do produtor ou do importador");
    // The limit is 8 characters here, enough for 100.0000, so the share needs no switch of
    // decimals as in CampoPercentualGLP.
    g.wCampo(tcDe4, "LA21", "pOrig", 1, 8, 1, origem.pOrig, "Percentual originário para a UF");
    g.wGrupo("/origComb");
  }
  e.AlertaOcorrencias(c.origComb.size(), 30, "LA18", "origComb", "Grupo de origem do combustível");
}

void GerarComb(Contexto& e, const TComb& c) {
  // The ANP code marks the item as fuel. With a code of 0 or below nothing else in the model's
  // comb is looked at.
  if (c.cProdANP <= 0) return;
  TGerador& g = e.g;
  g.wGrupo("comb", "L01");
  g.wCampo(tcInt, "L102", "cProdANP", 9, 9, 1, c.cProdANP, "Código do produto ANP");
  // The two forms exclude each other: pMixGN exists only before 4.0, while the ANP description,
  // the three gas percentages and vPart exist only from 4.0.
  if (!e.Desde(4.0)) {
    g.wCampo(tcDe4, "L102a", "pMixGN", 0, 6, 0, c.pMixGN, "Percentual de Gás Natural");
  } else {
    g.wCampo(tcStr, "LA03", "descANP", 2, 95, 1, c.descANP, "Descrição do produto conforme ANP");
    CampoPercentualGLP(e, "LA03a", "pGLP", c.pGLP, "Percentual do GLP derivado do petróleo no produto GLP");
    CampoPercentualGLP(e, "LA03b", "pGNn", c.pGNn, "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
    CampoPercentualGLP(e, "LA03c", "pGNi", c.pGNi, "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
    g.wCampo(tcDe2, "LA03d", "vPart", 1, 15, 0, c.vPart, "Valor de partida");
  }
  // The field is passed as required, so this test is what keeps an absent CODIF from being written
  // as an empty tag.
  if (Preenchido(c.CODIF)) {
    g.wCampo(tcEsp, "L103", "CODIF", 0, 21, 1, c.CODIF, "Código de autorização / registro do CODIF");
  }
  // Compares with zero instead of using Positivo, so a negative quantity is written too. As with
  // CODIF, the field is required once it is reached.
  if (c.qTemp != core::Currency()) {
    g.wCampo(tcDe4, "L104", "qTemp", 1, 16, 1, c.qTemp, "Quantidade de combustível faturada à temperatura ambiente.");
  }
  // From 2.00 this branch is always taken, and ICMS amounts in the fuel model are not written.
  // Before 2.00 it is taken only when all eight amounts are without a positive value; otherwise
  // the state goes inside ICMSCons.
  if (e.Desde(2.0) || SemICMSDoCombustivel(c)) {
    g.wCampo(tcStr, "L120", "UFCons", 2, 2, 1, c.UFcons, "Sigla da UF de consumo");
    AlertarUFCons(e, c.UFcons);
    GerarCIDE(e, c.CIDE);
    // The pump reading is tied to the nozzle number, with 0 meaning none. It belongs to this
    // branch only, so an older note with fuel ICMS amounts does not carry it.
    if (c.encerrante.nBico > 0) GerarEncerrante(e, c.encerrante);
  } else {
    GerarCIDE(e, c.CIDE);
    GerarICMSComb(e, c.ICMS);
    GerarICMSInter(e, c.ICMSInter);
    GerarICMSCons(e, c.ICMSCons);
  }
  if (e.Desde(4.0)) GerarOrigemCombustivel(e, c);
  g.wGrupo("/comb");
}

}  // namespace

// The calls follow the order of the ids, J, K and L. Each writer decides for itself from its part
// of the model, so an ordinary product passes through all four and writes nothing.
void GerarProdutosEspecificos(Contexto& e, const TProd& prod) {
  GerarVeicProd(e, prod.veicProd);
  GerarMed(e, prod.med);
  GerarArma(e, prod.arma);
  GerarComb(e, prod.comb);
}

}  // namespace kvt::nfe::escrita
