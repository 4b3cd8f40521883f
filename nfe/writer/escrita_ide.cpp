// The identification group ide and the documents it refers to.

#include "nfe/model/codes/chave_acesso.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/codes/validacoes.h"
#include "nfe/model/text/data_hora.h"
#include "nfe/model/text/texto_auxiliar.h"
#include "nfe/writer/escrita.h"

namespace kvt::nfe::escrita {
namespace {

void GerarRefNF(Contexto& e, const TRefNF& ref) {
  TGerador& g = e.g;
  g.wGrupo("refNF", "B14");
  g.wCampo(tcInt, "B15", "cUF", 2, 2, 1, ref.cUF, "Código do UF (Unidade da Federação)");
  if (!ValidarCodigoUF(ref.cUF)) g.wAlerta("B15", "cUF", "Código do UF (Unidade da Federação)", kConteudoInvalido);
  g.wCampo(tcEsp, "B16", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês");
  if (!ValidarAnoMes(ref.AAMM)) g.wAlerta("B16", "AAMM", "Ano e Mês", "Periodo inválido");
  g.wCampoCNPJCPF("B17", "B17", ref.CNPJ, true, true);
  g.wCampo(tcInt, "B18", "mod", 2, 2, 1, ref.modelo, "Modelo");
  if (!ValidarModeloNFReferenciada(ref.modelo, e.versao)) {
    g.wAlerta("B18", "mod", "Modelo", "Modelo de documento inválido");
  }
  g.wCampo(tcInt, "B19", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal");
  g.wCampo(tcInt, "B20", "nNF", 1, 9, 1, ref.nNF, "Número do Documento Fiscal");
  g.wGrupo("/refNF");
}

// Same shape as GerarRefNF, plus the IE. The issuer field gets two ids because CNPJCPF may hold
// either kind of number; refNF passes B17 twice since it holds a CNPJ.
void GerarRefNFP(Contexto& e, const TRefNFP& ref) {
  TGerador& g = e.g;
  g.wGrupo("refNFP", "B20a");
  g.wCampo(tcInt, "B20b", "cUF", 2, 2, 1, ref.cUF, "Código do UF (Unidade da Federação)");
  if (!ValidarCodigoUF(ref.cUF)) g.wAlerta("B20b", "cUF", "Código do UF (Unidade da Federação)", kConteudoInvalido);
  g.wCampo(tcEsp, "B20c", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês");
  if (!ValidarAnoMes(ref.AAMM)) g.wAlerta("B20c", "AAMM", "Ano e Mês", "Periodo inválido");
  g.wCampoCNPJCPF("B20d", "B20e", ref.CNPJCPF, true, true);
  g.wCampo(tcStr, "B20f", "IE", 1, 14, 1, ref.IE, "Inscrição Estadual");
  g.wCampo(tcInt, "B20f", "mod", 2, 2, 1, ref.modelo, "Modelo");
  g.wCampo(tcInt, "B20g", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal");
  g.wCampo(tcInt, "B20h", "nNF", 1, 9, 1, ref.nNF, "Número do Documento Fiscal");
  g.wGrupo("/refNFP");
}

// Called when nCOO is not empty: the counter is text here, so its presence is tested by emptiness
// and not by being above zero as with the nNF of the other references.
void GerarRefECF(Contexto& e, const TRefECF& ref) {
  TGerador& g = e.g;
  g.wGrupo("refECF", "B20j");
  g.wCampo(tcStr, "B20k", "mod", 2, 2, 1, ECFModRefToStr(ref.modelo), "Modelo");
  g.wCampo(tcInt, "B20l", "nECF", 3, 3, 1, ref.nECF, "Número de ordem seqüencial do ECF");
  g.wCampo(tcInt, "B20m", "nCOO", 6, 6, 1, ref.nCOO, "Número do Contador de Ordem de Operação - COO");
  g.wGrupo("/refECF");
}

void GerarNFref(Contexto& e) {
  TGerador& g = e.g;
  const TNFrefCollection& refs = e.nfe.Ide.NFref;
  for (const TNFrefCollectionItem& ref : refs) {
    g.wGrupo("NFref", "B12a");
    // Each NFref refers to one document; the layout refuses two in one.
    const int documentos = !ref.refNFe.empty() + !ref.refNFeSig.empty() + (ref.RefNF.nNF > 0) +
                           (ref.RefNFP.nNF > 0) + !ref.refCTe.empty() + !ref.RefECF.nCOO.empty();
    if (documentos > 1) g.wAlerta("B12a", "NFref", "Quantidade de Documento Fiscal", kConteudoInvalido);
    if (!ref.refNFe.empty()) {
      // The field receives the digits of the key, while the check below is handed the text as the
      // model holds it.
      g.wCampo(tcEsp, "B13", "refNFe", 44, 44, 1, Digitos(ref.refNFe), "Chave de acesso das NF-e referenciadas");
      if (!ValidarChaveAcesso(ref.refNFe)) {
        g.wAlerta("B13", "refNFe", "Chave de acesso das NF-e referenciadas", kConteudoInvalido);
      }
    }
    if (!ref.refNFeSig.empty() && e.Desde(4.0)) {
      // The key keeps its check digit but not its numeric code, which is zeroed.
      g.wCampo(tcEsp, "B13a", "refNFeSig", 44, 44, 1, Digitos(ref.refNFeSig),
               "Chave de acesso das NF-e referenciadas com código numérico zerado");
    }
    // A number above zero is what marks RefNF and RefNFP as present. An item with the other fields
    // filled but nNF = 0 is neither counted nor written.
    if (ref.RefNF.nNF > 0) GerarRefNF(e, ref.RefNF);
    if (ref.RefNFP.nNF > 0) GerarRefNFP(e, ref.RefNFP);
    if (!ref.refCTe.empty()) {
      g.wCampo(tcEsp, "B20i", "refCTe", 44, 44, 1, Digitos(ref.refCTe), "Chave de acesso do CT-e referenciado");
      if (!ValidarChaveAcesso(ref.refCTe)) {
        g.wAlerta("B20i", "refCTe", "Chave de acesso do CT-e referenciado", kConteudoInvalido);
      }
    }
    if (!ref.RefECF.nCOO.empty()) GerarRefECF(e, ref.RefECF);
    g.wGrupo("/NFref");
  }
  // The limit of 500 is checked on the whole collection once the groups are out, so a longer list
  // is reported and not cut.
  e.AlertaOcorrencias(refs.size(), 500, "B12a", "NFref", "Quantidade de Documento Fiscal");
}

void GerarDatas(Contexto& e) {
  TGerador& g = e.g;
  const TIde& ide = e.nfe.Ide;
  // A note without its emission date would still get a well-formed date
  // (30/12/1899) and a key with the wrong month.
  if (ide.dEmi.Serial() <= 0) g.wAlerta("B09", e.Desde(3.0) ? "dhEmi" : "dEmi", "Data de emissão", kNenhumValor);
  // From 3.00 date, time and offset go in one text of 25 characters, as in
  // 2024-05-10T14:30:00-03:00. The return at the end of this block keeps the older separate date
  // and time fields out of the same note.
  if (e.Desde(3.0)) {
    g.wCampo(tcStr, "B09", "dhEmi", 25, 25, 1, e.DataHoraComFuso(ide.dEmi, ide.dEmiFuso), "Data de emissão");
    // Serial 0 stands for no date. The exit or entry date is written for model 55 alone in these
    // versions, so other models leave it out even when the model holds one.
    if (ide.modelo == 55 && ide.dSaiEnt.Serial() != 0) {
      g.wCampo(tcStr, "B10", "dhSaiEnt", 25, 25, 0, e.DataHoraComFuso(ide.dSaiEnt, ide.dSaiEntFuso),
               "Data de saída ou entrada da mercadoria/produto");
    }
    return;
  }
  g.wCampo(tcDat, "B09", "dEmi", 10, 10, 1, Data(ide.dEmi), "Data de emissão");
  g.wCampo(tcDat, "B10", "dSaiEnt", 10, 10, 0, Data(ide.dSaiEnt), "Data de saída ou entrada da mercadoria/produto");
  // The time hangs on the date: without dSaiEnt the hour is left out, whatever hSaiEnt holds.
  if (ide.dSaiEnt.Serial() > 0) {
    g.wCampo(tcHor, "B10a", "hSaiEnt", 8, 8, 0, Data(ide.hSaiEnt), "Hora de saída ou entrada da mercadoria/produto");
  }
}

void GerarContingencia(Contexto& e) {
  const TIde& ide = e.nfe.Ide;
  // Contingency counts as absent when both the date and the reason are missing. If one of them is
  // filled, both fields are written as required.
  if (ide.dhCont.Serial() <= 0 && ide.xJust.empty()) return;
  if (e.Desde(3.0)) {
    e.g.wCampo(tcStr, "B28", "dhCont", 25, 25, 1, e.DataHoraComFuso(ide.dhCont, ide.dhContFuso),
               "Data e Hora de entrada em contingencia");
  } else {
    // Before 3.00 the text has no offset, hence 19 characters, as in 2024-05-10T14:30:00, and
    // dhContFuso is not used.
    e.g.wCampo(tcStr, "B28", "dhCont", 19, 19, 1, DataHoraParaTextoISO(ide.dhCont),
               "Data e Hora de entrada em contingencia");
  }
  e.g.wCampo(tcStr, "B29", "xJust", 1, 256, 1, ide.xJust, "Justificativa de entrada em contingencia");
}

}  // namespace

void GerarIde(Contexto& e) {
  TGerador& g = e.g;
  const TIde& ide = e.nfe.Ide;
  g.wGrupo("ide", "B01");
  g.wCampo(tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, "Código do UF (Unidade da Federação)");
  if (!ValidarCodigoUF(ide.cUF)) g.wAlerta("B02", "cUF", "Código do UF (Unidade da Federação)", kConteudoInvalido);
  // The numeric code is read out of the access key in infNFe.ID, so the ID must be set before this
  // runs. Zeros on the left restore the fixed width: 1234 becomes 00001234.
  g.wCampo(tcStr, "B03", "cNF", 8, 8, 1, InteiroParaTextoZeros(ExtrairCodigoNumericoChave(e.nfe.infNFe.ID), 8),
           "Número da Nota Fiscal Eletrônica");
  g.wCampo(tcStr, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação");
  // The payment indicator belongs to the layouts before 4.00.
  if (!e.Desde(4.0)) {
    g.wCampo(tcStr, "B05", "indPag", 1, 1, 1, IndicadorPagamentoToStr(ide.indPag), "Indicador da forma de pagamento");
  }
  g.wCampo(tcInt, "B06", "mod", 2, 2, 1, ide.modelo, "Modelo");
  g.wCampo(tcInt, "B07", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal");
  g.wCampo(tcInt, "B08", "nNF", 1, 9, 1, ide.nNF, "Número do Documento Fiscal");
  GerarDatas(e);
  g.wCampo(tcStr, "B11", "tpNF", 1, 1, 1, TipoNFeToStr(ide.tpNF), "Tipo do Documento Fiscal");
  if (e.Desde(3.0)) {
    g.wCampo(tcStr, "B11a", "idDest", 1, 1, 1, DestinoOperacaoToStr(ide.idDest), "Destino da Operação");
  }
  g.wCampo(tcInt, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG");
  if (!ValidarCodigoMunicipio(ide.cMunFG)) g.wAlerta("B12", "cMunFG", "Código do Município FG", kConteudoInvalido);
  // The references have two places: here, before tpImp, up to the 2.x layouts, and at the end of
  // the group from 3.00. The two conditions are opposites, so one of the two calls runs for a
  // given version.
  if (!e.Desde(3.0)) GerarNFref(e);
  g.wCampo(tcStr, "B21", "tpImp", 1, 1, 1, TipoImpressaoToStr(ide.tpImp),
           "Formato de Impressão do Documento Auxiliar");
  g.wCampo(tcStr, "B22", "tpEmis", 1, 1, 1, TipoEmissaoToStr(ide.tpEmis), "Forma de Emissão do DF-e");
  // The digit comes from the model and is not worked out here, so it has to agree with the key
  // that supplied cNF above.
  g.wCampo(tcInt, "B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
  g.wCampo(tcStr, "B24", "tpAmb", 1, 1, 1, TipoAmbienteToStr(ide.tpAmb), "Identificação do Ambiente");
  g.wCampo(tcStr, "B25", "finNFe", 1, 1, 1, FinalidadeNFeToStr(ide.finNFe), "Finalidade de emissão da NFe");
  if (e.Desde(3.0)) {
    g.wCampo(tcStr, "B25a", "indFinal", 1, 1, 1, ConsumidorFinalToStr(ide.indFinal),
             "Indicador de Operação com Consumidor Final");
    g.wCampo(tcStr, "B25b", "indPres", 1, 1, 1, PresencaCompradorToStr(ide.indPres),
             "Indicador de Presença do Consumidor Final");
  }
  if (e.Desde(4.0)) {
    g.wCampo(tcStr, "B25c", "indIntermed", 1, 1, 0, ide.indIntermed,
             "Indicador de intermediador/marketplace");
  }
  g.wCampo(tcStr, "B26", "procEmi", 1, 1, 1, ProcessoEmissaoToStr(ide.procEmi), "Processo de emissão do DF-e");
  g.wCampo(tcStr, "B27", "verProc", 1, 20, 1, ide.verProc, "Versão do Processo de emissão do DF-e");
  GerarContingencia(e);
  if (e.Desde(3.0)) GerarNFref(e);
  g.wGrupo("/ide");
}

}  // namespace kvt::nfe::escrita
