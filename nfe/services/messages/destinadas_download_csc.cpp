/*
 * Covers three exchanges: listing the notes addressed to a company, downloading authorised notes,
 * and managing the NFC-e security code. Each request opens its root, writes its fields, adds
 * alerts for checks the field writer does not make, and closes the root. Each answer is read
 * inside LerProtegido, where a wrong root gives false and repeated groups become items of a
 * vector. The download does the most work: a note can arrive compressed whole, compressed in two
 * pieces or as plain XML, and each form ends up in procNFe with its issue date in dhEmi.
 */
#include "nfe/services/messages/destinadas_download_csc.h"

#include "core/text/ascii.h"
#include "core/text/textos.h"
#include "nfe/model/document/nfe.h"
#include "nfe/model/text/texto_auxiliar.h"
#include "nfe/model/validators/validators.h"
#include "nfe/model/xml/trecho_xml.h"
#include "nfe/services/endpoints/servicos_web_nfe.h"
#include "nfe/services/messages/documentos_compactados.h"

namespace kvt::nfe {
namespace {

using namespace nfeRetConsNFeDest;

void LerResumoNota(leitura::Leitura& l, TresNFe& r) {
  // Serves both resNFe and resCanc, which carry the same fields. The NSU is an attribute of the
  // group, so that group must be the current one when this is called.
  r.NSU = resposta::NSUAtributo(l, "NSU");
  r.chNFe = l.Texto("chNFe");
  r.CNPJCPF = l.CNPJCPF();
  r.xNome = l.Texto("xNome");
  r.IE = l.Texto("IE");
  r.dEmi = l.Data("dEmi");
  l.Codigo("tpNF", &StrToTipoNFe, r.tpNF);
  r.vNF = l.Real("vNF");
  r.digVal = l.Texto("digVal");
  r.dhRecbto = l.DataHora("dhRecbto", r.dhRecbtoFuso);
  l.Codigo("cSitNFe", &StrToSituacaoDFe, r.cSitNFe);
  l.Codigo("cSitConf", &StrToSituacaoManifDest, r.cSitConf);
}

// The element `nome` of a decompressed document, as the document holds it
// (a signed note must travel byte for byte as it was signed).
std::string ElementoOriginal(leitura::Leitura& l, const std::string& documento, std::string_view nome) {
  std::optional<std::string> elemento = TextoOriginal(documento, nome);
  // The dereference below relies on Invalido not returning.
  if (!elemento) l.Invalido(nome, "elemento ausente no documento compactado");
  return std::move(*elemento);
}

// What the download keeps of a compressed note, from one parse of it:
// dhEmi (dEmi, a date, in the layouts before 3.10) and the layout version
// as the note writes it ("4.00").
struct DadosDaNota {
  core::DateTime dhEmi;
  std::string versao;
};

// dhEmi of the first ide inside the current group, as group `nivel`.
core::DateTime Emissao(leitura::Leitura& l, int nivel, std::string& fuso) {
  // A note without ide yields an empty date and leaves fuso untouched.
  if (!l.Grupo(nivel, "ide")) return {};
  const core::DateTime dhEmi = l.DataHora("dhEmi", fuso);
  // A serial of 0 means dhEmi gave no date, so the older dEmi is tried.
  return dhEmi.Serial() != 0 ? dhEmi : l.Data("dEmi");
}

DadosDaNota LerDadosDaNota(const std::string& documento, std::string& fuso) {
  // The unpacked note gets a reader of its own, so the reader of the answer keeps its place in the
  // list of entries.
  TLeitor leitor;
  leitor.SetArquivo(documento);
  // Leitura's constructor takes a note; this one is const and built once, and the values read go
  // into dados instead.
  static const TNFe nota;
  leitura::Leitura l(leitor, nota);
  DadosDaNota dados;
  // Keeps the first four characters, and a shorter attribute is kept whole. Without infNFe the
  // version stays empty, which VersaoValida then rejects.
  if (l.Grupo(1, "infNFe")) dados.versao = l.Leitor().AtributoGrupo("versao").substr(0, 4);
  dados.dhEmi = Emissao(l, 1, fuso);
  return dados;
}

// A layout version fit for the wrapper the note goes into.
const std::string& VersaoValida(leitura::Leitura& l, const std::string& versao) {
  // The length is tested first, so that index 1 exists. "4.00" passes with the three digits 400,
  // "4,00" and "10.0" fail on the second character, and "4.0" fails on length. As only digits and
  // one point get through, the text can be put into the wrapper's attribute without escaping.
  const bool valida = versao.size() == 4 && versao[1] == '.' && core::SomenteNumeros(versao, false).size() == 3;
  if (!valida) l.Invalido("versao", versao);
  return versao;
}

}  // namespace

// ---- Notes addressed to a company -------------------------------------------

bool TConsNFeDest::GerarXML() {
  AbrirRaiz("consNFeDest", Versao);
  Gerador.wCampo(tcStr, "IP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  Gerador.wCampo(tcStr, "IP04", "xServ", 18, 18, 1, "CONSULTAR NFE DEST", "Descrição do serviço");
  // Punctuation is dropped before writing, so a formatted CNPJ is sent and checked as bare digits.
  const std::string cnpj = core::SomenteNumeros(CNPJ, false);
  Gerador.wCampo(tcStr, "IP05", "CNPJ", 14, 14, 1, cnpj, "CNPJ(MF)");
  // The writer checks the length; this adds an alert when ValidarCNPJ does not accept the number.
  if (!ValidarCNPJ(cnpj)) Gerador.wAlerta("IP05", "CNPJ", "CNPJ(MF)", kConteudoInvalido);
  Gerador.wCampo(tcStr, "IP06", "indNFe", 1, 1, 1, IndicadorNFeToStr(indNFe), "Indicador de NF-e consultada");
  Gerador.wCampo(tcStr, "IP07", "indEmi", 1, 1, 1, IndicadorEmissorToStr(indEmi), "Indicador do Emissor da NF-e");
  const std::string nsu(core::TrimView(ultNSU));
  // With no NSU yet, "0" is sent.
  Gerador.wCampo(tcStr, "IP08", "ultNSU", 1, 15, 1, nsu.empty() ? "0" : nsu, "Último NSU recebido pela Empresa");
  // A refused NSU has already been written; the alert is what tells the caller.
  if (!NSUComZeros(nsu)) {
    Gerador.wAlerta("IP08", "ultNSU", "Último NSU recebido pela Empresa", kConteudoInvalido);
  }
  return FecharRaiz("consNFeDest");
}

std::string TConsNFeDest::ObterNomeArquivo() const { return NomeComMomento("-con-nfe-dest.xml"); }

bool TRetConsNFeDest::LerXml() {
  // Kept before any parsing, so the raw answer is available even when the root is not the expected
  // one.
  XML = Leitor.Arquivo();
  return LerProtegido([this](leitura::Leitura& l) {
    if (!resposta::Raiz(l, "retConsNFeDest")) return false;
    resposta::LerCabecalho(l, *this);
    dhResp = l.DataHora("dhResp", dhRespFuso);
    l.Codigo("indCont", &StrToIndicadorContinuacao, indCont);
    ultNSU = resposta::NSU(l, "ultNSU");
    bool algum = false;
    for (int i = 1; l.Item(2, "ret", i); ++i) {
      algum = true;
      TRetCollectionItem& item = ret.emplace_back();
      // The three kinds are tested one by one and not as alternatives, and each has its own member
      // in the item; those not found keep their initial values.
      if (l.Grupo(3, "resNFe")) LerResumoNota(l, item.resNFe);
      if (l.Grupo(3, "resCanc")) LerResumoNota(l, item.resCanc);
      if (l.Grupo(3, "resCCe")) {
        TresCCe& c = item.resCCe;
        c.NSU = resposta::NSUAtributo(l, "NSU");
        c.chNFe = l.Texto("chNFe");
        c.dhEvento = l.DataHora("dhEvento", c.dhEventoFuso);
        l.Codigo("tpEvento", &StrToTpEvento, c.tpEvento, esquema_mensagens::kTpEvento);
        c.nSeqEvento = l.Inteiro("nSeqEvento");
        c.descEvento = l.Texto("descEvento");
        c.xCorrecao = l.Texto("xCorrecao");
        l.Codigo("tpNF", &StrToTipoNFe, c.tpNF);
        c.dhRecbto = l.DataHora("dhRecbto", c.dhRecbtoFuso);
      }
    }
    // An answer with no ret group still adds one blank item, so callers can look at an item after
    // a successful read.
    if (!algum) ret.emplace_back();
    return true;
  });
}

// ---- Download of authorised notes -------------------------------------------

bool TDownloadNFe::GerarXML() {
  AbrirRaiz("downloadNFe", Versao);
  Gerador.wCampo(tcStr, "JP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  Gerador.wCampo(tcStr, "JP04", "xServ", 12, 12, 1, "DOWNLOAD NFE", "Descrição do serviço");
  const std::string cnpj = core::SomenteNumeros(CNPJ, false);
  Gerador.wCampo(tcStr, "JP05", "CNPJ", 14, 14, 1, cnpj, "CNPJ(MF)");
  if (!ValidarCNPJ(cnpj)) Gerador.wAlerta("JP05", "CNPJ", "CNPJ(MF)", kConteudoInvalido);
  // Every key is written, even beyond the limit: eleven keys give eleven fields and one alert, and
  // none gives just the alert for the minimum.
  for (const std::string& chave : Chaves) Gerador.wCampo(tcStr, "JP06", "chNFe", 44, 44, 1, chave);
  if (Chaves.size() > 10) {
    Gerador.wAlerta("JP06", "chNFe", "Numero do item",
                    "Número de ocorrências maior que o máximo permitido - Máximo 10");
  } else if (Chaves.empty()) {
    Gerador.wAlerta("JP06", "chNFe", "Numero do item", "Número de ocorrências menor que o mínimo permitido - Mínimo 1");
  }
  return FecharRaiz("downloadNFe");
}

std::string TDownloadNFe::ObterNomeArquivo() const { return NomeComMomento("-ped-down-nfe.xml"); }

bool TRetDownloadNFe::LerXMLFromFile(const std::filesystem::path& caminhoArquivo) {
  Leitor.CarregarArquivo(caminhoArquivo);
  return LerXml();
}

bool TRetDownloadNFe::LerXml() {
  XML = Leitor.Arquivo();
  return LerProtegido([this](leitura::Leitura& l) {
    if (!resposta::Raiz(l, "retDownloadNFe")) return false;
    resposta::LerCabecalho(l, *this);
    dhResp = l.DataHora("dhResp", dhRespFuso);
    // One unpacker serves all entries of the answer.
    DescompactadorResposta descompactador;
    for (int i = 1; l.Item(2, "retNFe", i); ++i) {
      TRetNFeCollectionItem& item = retNFe.emplace_back();
      item.chNFe = l.Texto("chNFe");
      item.cStat = l.Inteiro("cStat");
      item.xMotivo = l.Texto("xMotivo");
      // The forms are tried in this order and only the first one found is used. An entry with none
      // of them keeps just its key, status and reason, and procNFe stays empty.
      if (l.Grupo(3, "procNFeZip")) {
        // The authorised document compressed whole.
        item.NFeZip = descompactador.DecodificarBase64(l.Texto("procNFeZip"));
        // NFeZip holds the unpacked text by now, despite its name. It is parsed for the date only:
        // the version is not needed, because this document brings its own nfeProc wrapper.
        item.dhEmi = LerDadosDaNota(item.NFeZip, item.dhEmiFuso).dhEmi;
        item.procNFe = ElementoOriginal(l, item.NFeZip, "nfeProc");
      } else if (l.Grupo(3, "procNFeGrupoZip")) {
        // The note and its protocol compressed apart: joined into the
        // authorised document, each as the authority sent it.
        item.NFeZip = descompactador.DecodificarBase64(l.Texto("NFeZip"));
        item.ProtNFeZip = descompactador.DecodificarBase64(l.Texto("protNFeZip"));
        // Here the version matters as well, since the wrapper built below must state it.
        const DadosDaNota nota = LerDadosDaNota(item.NFeZip, item.dhEmiFuso);
        item.dhEmi = nota.dhEmi;
        // The wrapper is joined as plain text, with the note first and the protocol after it. Both
        // pieces are cut from the unpacked texts and not written anew, which would change the
        // signed bytes.
        item.procNFe = "<nfeProc versao=\"" + VersaoValida(l, nota.versao) + "\" xmlns=\"" +
                       std::string(kNamespaceNFe) + "\">" + ElementoOriginal(l, item.NFeZip, "NFe") +
                       ElementoOriginal(l, item.ProtNFeZip, "protNFe") + "</nfeProc>";
      } else if (l.Grupo(3, "procNFe")) {
        // Read where it stands: the answer is parsed already.
        item.dhEmi = Emissao(l, 4, item.dhEmiFuso);
        if (l.Grupo(4, "nfeProc")) item.procNFe = l.Leitor().GrupoAutonomo();
      }
    }
    return true;
  });
}

// ---- NFC-e security code ----------------------------------------------------

bool TAdmCSCNFCe::GerarXML() {
  AbrirRaiz("admCscNFCe", Versao);
  Gerador.wCampo(tcStr, "AP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  Gerador.wCampo(tcStr, "AP04", "indOp", 1, 1, 1, IndOperacaoToStr(indOP), "Indicador de Operação");
  Gerador.wCampo(tcStr, "AP05", "raizCNPJ", 8, 8, 1, raizCNPJ, "Raiz do CNPJ");
  // Only a revocation names an existing code, so the other operations send no dadosCsc group.
  if (indOP == ioRevogaCSC) {
    Gerador.wGrupo("dadosCsc");
    // Padded to the six characters the field requires: 1 is written as "000001".
    Gerador.wCampo(tcStr, "AP07", "idCsc", 6, 6, 1, InteiroParaTextoZeros(idCsc, 6), "Identificador do CSC");
    // Marks where the alerts of the next field begin, so that only those are searched for the
    // code. An empty code is skipped, as an empty text is found in every string and the replacing
    // would not end.
    const std::size_t alertasAntes = Gerador.ListaDeAlertas.size();
    Gerador.wCampo(tcStr, "AP08", "codigoCsc", 16, 16, 1, codigoCsc, "Código do CSC");
    // The code is a secret: an alert on it names the field, never its text.
    for (std::size_t i = alertasAntes; i < Gerador.ListaDeAlertas.size() && !codigoCsc.empty(); ++i) {
      std::string& alerta = Gerador.ListaDeAlertas[i];
      for (std::size_t pos; (pos = alerta.find(codigoCsc)) != std::string::npos;)
        alerta.replace(pos, codigoCsc.size(), "***");
    }
    Gerador.wGrupo("/dadosCsc");
  }
  return FecharRaiz("admCscNFCe");
}

std::string TAdmCSCNFCe::ObterNomeArquivo() const { return NomeComMomento("-ped-csc.xml"); }

bool TRetAdmCSCNFCe::LerXml() {
  return LerProtegido([this](leitura::Leitura& l) {
    if (!resposta::Raiz(l, "retAdmCscNFCe")) return false;
    versao = resposta::Versao(l);
    tpAmb = resposta::TpAmb(l);
    l.Codigo("indOp", &StrToIndOperacao, indOP);
    cStat = l.Inteiro("cStat");
    xMotivo = l.Texto("xMotivo");
    bool algum = false;
    for (int i = 1; l.Item(2, "dadosCsc", i); ++i) {
      algum = true;
      TRetdadosCscCollectionItem& item = dadosCsc.emplace_back();
      item.idCsc = l.Inteiro("idCsc");
      item.codigoCsc = l.Texto("codigoCsc");
    }
    // As with the list of notes, an answer without codes gets one blank item.
    if (!algum) dadosCsc.emplace_back();
    return true;
  });
}

}  // namespace kvt::nfe
