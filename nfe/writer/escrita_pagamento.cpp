// Billing (cobr with fat and dup) and payment (pag).

#include "nfe/writer/escrita.h"

namespace kvt::nfe::escrita {
namespace {

void GerarFat(Contexto& e) {
  const TFat& f = e.nfe.Cobr.Fat;
  if (!Preenchido(f.nFat) && !Positivo(f.vOrig) && !Positivo(f.vDesc) && !Positivo(f.vLiq)) return;
  // The option counts only together with layout 4.0, and the result covers the four fields alike.
  // With the option on and a 3.10 note occ is 0, so the fields stay optional.
  const int occ = e.opcoes.CamposFatObrigatorios && e.Desde(4.0) ? 1 : 0;
  TGerador& g = e.g;
  g.wGrupo("fat", "Y02");
  g.wCampo(tcStr, "Y03", "nFat", 1, 60, occ, f.nFat, "Número da fatura");
  g.wCampo(tcDe2, "Y04", "vOrig", 1, 15, occ, f.vOrig, "Valor Original da Fatura");
  g.wCampo(tcDe2, "Y05", "vDesc", 1, 15, occ, f.vDesc, "Valor do desconto");
  g.wCampo(tcDe2, "Y06", "vLiq", 1, 15, occ, f.vLiq, "Valor Líquido da Fatura");
  g.wGrupo("/fat");
}

// Writes only the content of one payment and leaves the enclosing group to GerarPag, because that
// group is detPag from 4.0 and pag before it.
void GerarDetPag(Contexto& e, const TpagCollectionItem& p) {
  TGerador& g = e.g;
  if (e.Desde(4.0)) {
    g.wCampo(tcStr, "YA01b", "indPag", 1, 1, 0, IndicadorPagamentoToStr(p.indPag), "Indicador da forma de pagamento");
  }
  g.wCampo(tcStr, "YA02", "tPag", 2, 2, 1, FormaPagamentoToStr(p.tPag), "Forma de Pagamento");
  if (e.Desde(4.0)) g.wCampo(tcStr, "YA02a", "xPag", 2, 60, 0, p.xPag, "Descrição do Meio de Pagamento");
  g.wCampo(tcDe2, "YA03", "vPag", 1, 15, 1, p.vPag, "Valor do Pagamento");
  if (e.Desde(4.0)) {
    g.wCampo(tcDat, "YA03a", "dPag", 10, 10, 0, Data(p.dPag), "Data do Pagamento");
    // The transactor's CNPJ and state go together.
    if (Preenchido(p.CNPJPag)) {
      // Both fields are required here, so the test on CNPJPag has to stay around them. A UFPag
      // that comes without the CNPJ is not written.
      g.wCampo(tcStr, "YA03b", "CNPJPag", 14, 14, 1, p.CNPJPag, "CNPJ transacional do pagamento");
      g.wCampo(tcStr, "YA03c", "UFPag", 2, 2, 1, p.UFPag, "UF do CNPJ do estabelecimento onde o pagamento foi processado");
    }
  }
  // Any means of payment may carry the card group (payment institutions,
  // instant payments), so it is written whenever the model fills it.
  if (p.CNPJ.empty() && p.tpIntegra == tiNaoInformado && p.cAut.empty() && p.CNPJReceb.empty() &&
      p.idTermPag.empty()) {
    // Leaves the payment without a card group, as for cash with none of the five fields filled.
    // tBand is not tested, so a card brand alone does not open the group.
    return;
  }
  g.wGrupo("card", "YA04");
  g.wCampo(tcStr, "YA04a", "tpIntegra", 1, 1, 1, tpIntegraToStr(p.tpIntegra), "Tipo de Integração para pagamento");
  if (!p.CNPJ.empty()) {
    g.wCampo(tcStr, "YA05", "CNPJ", 14, 14, 0, p.CNPJ, "CNPJ(MF)");
    g.wCampo(tcStr, "YA06", "tBand", 2, 2, 0, BandeiraCartaoToStr(p.tBand), "Bandeira da Operadora de Cartão");
    g.wCampo(tcStr, "YA07", "cAut", 1, 128, 0, p.cAut, "Número da Autorização");
  }
  if (e.Desde(4.0)) {
    g.wCampo(tcStr, "YA07a", "CNPJReceb", 14, 14, 0, p.CNPJReceb, "CNPJ do beneficiário do pagamento");
    g.wCampo(tcStr, "YA07b", "idTermPag", 1, 40, 0, p.idTermPag, "Identificador do terminal de pagamento");
  }
  g.wGrupo("/card");
}

}  // namespace

// The test repeats the one in GerarFat and adds the duplicates. Keep the two in step: if this one
// let through a case that GerarFat refuses, an empty cobr could be written. With duplicates alone,
// cobr holds dup groups and no fat.
void GerarCobr(Contexto& e) {
  const TCobr& c = e.nfe.Cobr;
  if (!Preenchido(c.Fat.nFat) && !Positivo(c.Fat.vOrig) && !Positivo(c.Fat.vDesc) && !Positivo(c.Fat.vLiq) &&
      c.Dup.empty()) {
    return;
  }
  TGerador& g = e.g;
  // Here the layout version alone decides, while GerarFat also asks for CamposFatObrigatorios.
  // vDup is required in either layout.
  const int occ = e.Desde(4.0) ? 1 : 0;
  g.wGrupo("cobr", "Y01");
  GerarFat(e);
  for (const TDupCollectionItem& d : c.Dup) {
    g.wGrupo("dup", "Y07");
    g.wCampo(tcStr, "Y08", "nDup", 1, 60, occ, d.nDup, "Número da duplicata");
    g.wCampo(tcDat, "Y09", "dVenc", 10, 10, occ, Data(d.dVenc), "Data de vencimento");
    g.wCampo(tcDe2, "Y10", "vDup", 1, 15, 1, d.vDup, "Valor da duplicata");
    g.wGrupo("/dup");
  }
  // The count is checked after the loop, so 121 duplicates are all written before the limit of 120
  // is looked at.
  e.AlertaOcorrencias(c.Dup.size(), 120, "Y07", "dup", "Numero do item");
  g.wGrupo("/cobr");
}

// The nesting depends on the layout. Two payments give one pag with two detPag from 4.0, and two
// separate pag groups before it.
void GerarPag(Contexto& e) {
  const TpagCollection& pag = e.nfe.pag;
  TGerador& g = e.g;
  if (e.Desde(4.0)) {
    g.wGrupo("pag", "YA01");
    // The layout needs at least one detPag; an empty pag is written as the
    // model holds it, and named.
    if (pag.Items.empty()) g.wAlerta("YA01a", "detPag", "Grupo Detalhamento do Pagamento", kNenhumValor);
    for (const TpagCollectionItem& p : pag.Items) {
      g.wGrupo("detPag", "YA01a");
      GerarDetPag(e, p);
      g.wGrupo("/detPag");
    }
    // The change belongs to the whole pag and not to one payment, so it comes after the loop. The
    // older form does not write it.
    g.wCampo(tcDe2, "YA09", "vTroco", 1, 15, 0, pag.vTroco, "Valor do Pagamento");
    g.wGrupo("/pag");
  } else {
    for (const TpagCollectionItem& p : pag.Items) {
      g.wGrupo("pag", "YA01");
      GerarDetPag(e, p);
      g.wGrupo("/pag");
    }
  }
  e.AlertaOcorrencias(pag.Items.size(), 100, "YA01", "pag", "");
}

}  // namespace kvt::nfe::escrita
