// The groups after payment: infAdic, exporta, compra and cana.

#include "core/text/ascii.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/text/utf8.h"
#include "nfe/writer/escrita.h"

namespace kvt::nfe::escrita {
namespace {

// The literals fill CamposObservacao by position: tag, group id, attribute id, text id,
// description, trimming flag. The first five share one type, so two of them swapped would still
// compile.
constexpr CamposObservacao kObsCont{"obsCont", "Z04", "Z05", "Z06", "Observações de interesse do contribuite", false};
constexpr CamposObservacao kObsFisco{"obsFisco", "Z07", "Z08", "Z09", "Observações de interesse do fisco", true};

void GerarObservacoes(Contexto& e, const CamposObservacao& c, const TobsContCollection& itens) {
  // Alerts once for the whole list and then writes it in full: 12 entries give one alert and 12
  // groups.
  e.AlertaOcorrencias(itens.size(), 10, c.idGrupo, c.grupo, c.descricao);
  for (const TobsContCollectionItem& obs : itens) GerarObservacao(e, c, obs);
}

}  // namespace

void GerarObservacao(Contexto& e, const CamposObservacao& c, const TobsContCollectionItem& obs) {
  TGerador& g = e.g;
  // Both checks below use the trimmed name, even for obsCont, whose attribute keeps its spaces: "
  // abc " counts as 3 characters there. The name travels as an attribute and not through wCampo,
  // so its length and presence have to be tested by hand.
  const std::string nome = core::Trim(obs.xCampo);
  // The attribute value is escaped by the text writer.
  g.wGrupo(c.grupo, c.idGrupo, true, {{"xCampo", c.aparaNome ? nome : obs.xCampo}});
  // Counted in characters, since an accented letter takes more than one byte in UTF-8; 20 pass and
  // 21 alert.
  if (ContarCaracteres(nome) > 20) {
    g.wAlerta(c.idCampo, "xCampo", "Identificação do Campo", kMaiorQueMaximo);
  } else if (nome.empty()) {
    g.wAlerta(c.idCampo, "xCampo", "Identificação do Campo", kNenhumValor);
  }
  g.wCampo(tcStr, c.idTexto, "xTexto", 1, 60, 1, obs.xTexto, "Conteúdo do Campo");
  g.wGrupo("/" + std::string(c.grupo));
}

void GerarInfAdic(Contexto& e) {
  const TInfAdic& inf = e.nfe.InfAdic;
  // One filled text or one list entry is enough to open the group; without this test a note with
  // nothing to say would carry an empty infAdic.
  if (!Preenchido(inf.infAdFisco) && !Preenchido(inf.infCpl) && inf.obsCont.empty() && inf.obsFisco.empty() &&
      inf.procRef.empty()) {
    return;
  }
  TGerador& g = e.g;
  g.wGrupo("infAdic", "Z01");
  g.wCampo(tcStr, "Z02", "infAdFisco", 1, 2000, 0, inf.infAdFisco, "Informações adicionais de interesse do Fisco");
  g.wCampo(tcStr, "Z03", "infCpl", 1, 5000, 0, inf.infCpl, "Informações complementares de interesse do contribuinte");
  GerarObservacoes(e, kObsCont, inf.obsCont);
  GerarObservacoes(e, kObsFisco, inf.obsFisco);
  for (const TprocRefCollectionItem& p : inf.procRef) {
    g.wGrupo("procRef", "Z10");
    g.wCampo(tcStr, "Z11", "nProc", 1, 60, 1, p.nProc, "Identificador do processo ou ato concessório");
    g.wCampo(tcStr, "Z12", "indProc", 1, 1, 1, IndicadorProcessoToStr(p.indProc), "Indicador da origem do processo");
    // Before 4.00 a tpAto kept in the model is left out without an alert.
    if (e.Desde(4.0)) g.wCampo(tcStr, "Z13", "tpAto", 2, 2, 0, p.tpAto, "Tipo do ato concessório");
    g.wGrupo("/procRef");
  }
  g.wGrupo("/infAdic");
}

void GerarInfIntermed(Contexto& e) {
  const TinfIntermed& i = e.nfe.infIntermed;
  // Either field alone opens the group, and then both are passed as required, so a half-filled
  // pair reaches the generator's checks instead of vanishing.
  if (!e.Desde(4.0) || (!Preenchido(i.CNPJ) && !Preenchido(i.idCadIntTran))) return;
  TGerador& g = e.g;
  g.wGrupo("infIntermed", "YB01");
  g.wCampo(tcStr, "YB02", "CNPJ", 14, 14, 1, i.CNPJ, "CNPJ do Intermediador da Transação");
  g.wCampo(tcStr, "YB03", "idCadIntTran", 2, 60, 1, i.idCadIntTran, "Identificador cadastrado no intermediador");
  g.wGrupo("/infIntermed");
}

void GerarInfRespTec(Contexto& e) {
  const TinfRespTec& r = e.nfe.infRespTec;
  // The CNPJ or the contact name opens the group; an e-mail, phone or CSRT alone does not.
  if (!e.Desde(4.0) || (!Preenchido(r.CNPJ) && !Preenchido(r.xContato))) return;
  TGerador& g = e.g;
  g.wGrupo("infRespTec", "ZD01");
  g.wCampo(tcStr, "ZD02", "CNPJ", 14, 14, 1, r.CNPJ, "CNPJ da pessoa jurídica responsável pelo sistema");
  g.wCampo(tcStr, "ZD04", "xContato", 2, 60, 1, r.xContato, "Nome da pessoa a ser contatada");
  g.wCampo(tcStr, "ZD05", "email", 6, 60, 1, r.email, "E-mail da pessoa jurídica a ser contatada");
  // The length limits apply to the bare digits: "(11) 3333-4444" goes in as "1133334444", length
  // 10.
  g.wCampo(tcStr, "ZD06", "fone", 6, 14, 1, Digitos(r.fone), "Telefone da pessoa jurídica a ser contatada");
  // The identifier decides for the pair: with it the hash is required, without it a hash in the
  // model is not written.
  if (Preenchido(r.idCSRT)) {
    g.wCampo(tcStr, "ZD08", "idCSRT", 2, 2, 1, r.idCSRT, "Identificador do CSRT");
    g.wCampo(tcStr, "ZD09", "hashCSRT", 28, 28, 1, r.hashCSRT, "Hash do CSRT");
  }
  g.wGrupo("/infRespTec");
}

void GerarInfSolicNFF(Contexto& e) {
  const TinfSolicNFF& solicitacao = e.nfe.infSolicNFF;
  if (!e.Desde(4.0) || !Preenchido(solicitacao.xSolic)) return;
  e.g.wGrupo("infSolicNFF", "ZG01");
  e.g.wCampo(tcStr, "ZG02", "xSolic", 2, 5000, 1, solicitacao.xSolic, "Solicitação do pedido de emissão da NFF");
  e.g.wGrupo("/infSolicNFF");
}

void GerarExporta(Contexto& e) {
  const TExporta& x = e.nfe.exporta;
  TGerador& g = e.g;
  constexpr std::string_view kDescUF = "Sigla da UF onde ocorrerá o embarque dos produtos";
  constexpr std::string_view kDescLocal = "Local onde ocorrerá o embarque dos produtos";
  // The same two ids, ZA02 and ZA03, carry different tags on each side of 3.10, and the model
  // keeps separate members for them. A model with just UFembarq and xLocEmbarq filled therefore
  // yields no exporta group from 3.10 on.
  if (e.Desde(3.1)) {
    if (!Preenchido(x.UFSaidaPais) && !Preenchido(x.xLocExporta)) return;
    g.wGrupo("exporta", "ZA01");
    g.wCampo(tcStr, "ZA02", "UFSaidaPais", 2, 2, 1, x.UFSaidaPais, kDescUF);
    // The limits 2 to 2 speak of length alone, so whether the text is a state needs its own test.
    // The field has been written by then; the alert does not take it back.
    if (!ValidarUF(x.UFSaidaPais)) g.wAlerta("ZA02", "UFSaidaPais", kDescUF, kConteudoInvalido);
    g.wCampo(tcStr, "ZA03", "xLocExporta", 1, 60, 1, x.xLocExporta, kDescLocal);
    g.wCampo(tcStr, "ZA04", "xLocDespacho", 1, 60, 0, x.xLocDespacho, "Local de Despacho");
  } else {
    if (!Preenchido(x.UFembarq) && !Preenchido(x.xLocEmbarq)) return;
    g.wGrupo("exporta", "ZA01");
    g.wCampo(tcStr, "ZA02", "UFEmbarq", 2, 2, 1, x.UFembarq, kDescUF);
    if (!ValidarUF(x.UFembarq)) g.wAlerta("ZA02", "UFEmbarq", kDescUF, kConteudoInvalido);
    g.wCampo(tcStr, "ZA03", "xLocEmbarq", 1, 60, 1, x.xLocEmbarq, kDescLocal);
  }
  g.wGrupo("/exporta");
}

void GerarCompra(Contexto& e) {
  const TCompra& c = e.nfe.compra;
  // The three fields are optional inside the group, so this test is what keeps an empty compra out
  // of the document.
  if (!Preenchido(c.xNEmp) && !Preenchido(c.xPed) && !Preenchido(c.xCont)) return;
  TGerador& g = e.g;
  g.wGrupo("compra", "ZB01");
  g.wCampo(tcStr, "ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de Empenho");
  g.wCampo(tcStr, "ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido");
  g.wCampo(tcStr, "ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato");
  g.wGrupo("/compra");
}

void GerarCana(Contexto& e) {
  const TCana& c = e.nfe.cana;
  // Totals do not open the group: a model holding qTotMes but no harvest, reference, daily supply
  // or deduction writes nothing. Once the group is open, the totals are passed as required, zero
  // or not.
  if (!Preenchido(c.safra) && !Preenchido(c.ref) && c.fordia.empty() && c.deduc.empty()) return;
  TGerador& g = e.g;
  g.wGrupo("cana", "ZC01");
  g.wCampo(tcStr, "ZC02", "safra", 4, 9, 0, c.safra, "Identificação da safra");
  g.wCampo(tcStr, "ZC03", "ref", 4, 9, 0, c.ref, "Mês e ano de referência");
  e.AlertaOcorrencias(c.fordia.size(), 31, "ZC04", "forDia", "Grupo de Fornecimento diário de cana");
  for (const TForDiaCollectionItem& dia : c.fordia) {
    // The day is an attribute without padding, so day 5 gives dia="5". Days go out in the order of
    // the list.
    g.wGrupo("forDia", "ZC04", true, {{"dia", std::to_string(dia.dia)}});
    g.wCampo(tcDe10, "ZC06", "qtde", 11, 21, 1, dia.qtde, "Quantidade");
    g.wGrupo("/forDia");
  }
  g.wCampo(tcDe10, "ZC07", "qTotMes", 1, 21, 1, c.qTotMes, "Quantidade Total do Mês");
  g.wCampo(tcDe10, "ZC08", "qTotAnt", 1, 21, 1, c.qTotAnt, "Quantidade Total Anterior");
  g.wCampo(tcDe10, "ZC09", "qTotGer", 1, 21, 1, c.qTotGer, "Quantidade Total Geral");
  e.AlertaOcorrencias(c.deduc.size(), 10, "ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições");
  for (const TDeducCollectionItem& d : c.deduc) {
    g.wGrupo("deduc", "ZC10");
    g.wCampo(tcStr, "ZC11", "xDed", 1, 60, 1, d.xDed, "Descrição da Dedução");
    g.wCampo(tcDe2, "ZC12", "vDed", 1, 15, 1, d.vDed, "Valor da Dedução");
    g.wGrupo("/deduc");
  }
  // Nothing is added up here: vTotDed is not summed from the deductions, nor vLiqFor taken as vFor
  // less vTotDed. Whoever fills the model must keep the three consistent with the lists above.
  g.wCampo(tcDe2, "ZC13", "vFor", 1, 15, 1, c.vFor, "Valor dos Fornecimentos");
  g.wCampo(tcDe2, "ZC14", "vTotDed", 1, 15, 1, c.vTotDed, "Valor Total da Dedução");
  g.wCampo(tcDe2, "ZC15", "vLiqFor", 1, 15, 1, c.vLiqFor, "Valor Líquido dos Fornecimentos");
  g.wGrupo("/cana");
}

}  // namespace kvt::nfe::escrita
