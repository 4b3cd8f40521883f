/*
 * Asks the authority for the current state of one note by its access key and brings the matching
 * note of the list up to date. The key alone gives the model and state for the endpoint; the list
 * supplies the environment and the note to update. TratarResposta first makes sure the answer is
 * about that key, then picks the protocol to report, cancellation before authorisation, and hands
 * over to AtualizarNota. That method reuses ProtocoloNaNota and may join the authorised document
 * and its events into one NFeDFe file.
 */
#include "nfe/services/calls/consulta_protocolo.h"

#include "core/text/format.h"
#include "core/text/textos.h"
#include "nfe/model/codes/chave_acesso.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/reader/leitura.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/transport/transporte_https.h"

namespace kvt::nfe {
namespace {

constexpr const char* kCancelamento = "110111";

// A procEventoNFe of the answer, read for what the consultation reports.
class TLeituraEvento : public TRespostaNFe {
 public:
  TEventoConsultado evento;

  // Reads the authority's reply (retEvento), not the event as it was sent. The groups must be
  // entered from the outside in, and false is returned when the root or a group is absent.
  bool LerXml() {
    return LerProtegido([this](leitura::Leitura& l) {
      if (!resposta::Raiz(l, "procEventoNFe")) return false;
      if (!l.Grupo(2, "retEvento") || !l.Grupo(3, "infEvento")) return false;
      evento.tpEvento = l.TextoCodificado("tpEvento", esquema_mensagens::kTpEvento);
      evento.nSeqEvento = l.Inteiro("nSeqEvento");
      evento.cStat = l.Inteiro("cStat");
      evento.xMotivo = l.Texto("xMotivo");
      evento.nProt = l.Texto("nProt");
      evento.dhRegEvento = l.DataHora("dhRegEvento", evento.dhRegEventoFuso);
      return true;
    });
  }
};

// The content of the document's root element (its children).
std::string ConteudoDaRaiz(const std::string& xml, const std::string& raiz) {
  // Plain text search: from the end of the first start tag to the last closing tag. For raiz
  // "nfeProc", <nfeProc versao="4.00"><NFe/></nfeProc> gives <NFe/>. A missing tag or an empty
  // root gives an empty string.
  const auto inicio = xml.find("<" + raiz);
  if (inicio == std::string::npos) return {};
  const auto de = xml.find('>', inicio);
  const auto ate = xml.rfind("</" + raiz + ">");
  if (de == std::string::npos || ate == std::string::npos || ate <= de) return {};
  return xml.substr(de + 1, ate - de - 1);
}

}  // namespace

TNFeConsulta::TNFeConsulta(TKVTDFe& AOwner, TNotasFiscais& ANotasFiscais) : TNFeServicoNotas(AOwner, ANotasFiscais) {
  TNFeConsulta::Clear();
}

// FNFeChave is kept, so the same key can be asked again after a Clear.
void TNFeConsulta::Clear() {
  Perfil(stNFeConsulta, LayNfeConsulta, "ped-sit", "sit");
  FverAplic.clear();
  FcStat = 0;
  FXMotivo.clear();
  FProtocolo.clear();
  FDhRecbto = {};
  Fversao.clear();
  FRetNFeDFe.clear();
  FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  FprotNFe = TProcNFe();
  FretCancNFe = std::make_unique<TRetCancNFe>();
  FprocEventoNFe.clear();
}

// Stores digits only, and assigns last: an invalid key raises and leaves the previous one in
// force.
void TNFeConsulta::SetNFeChave(const std::string& valor) {
  if (valor == FNFeChave) return;
  const std::string digitos = core::SomenteNumeros(valor, false);
  if (!ValidarChaveAcesso(digitos)) throw EKVTNFeException("Chave \"" + valor + "\" inválida.");
  FNFeChave = digitos;
}

// The key is checked again because it may never have been set, and the model and state below are
// cut out of it.
void TNFeConsulta::DefinirURL() {
  if (!ValidarChaveAcesso(FNFeChave)) throw EKVTNFeException("Chave \"" + FNFeChave + "\" inválida.");
  bool ok = false;
  const std::string modeloChave = ExtrairModeloChave(FNFeChave);
  const TnfeModeloDF modelo = StrToModeloDF(ok, modeloChave);
  // Another document's key (a CT-e's 57) has no place in the NF-e service.
  if (!ok)
    throw EKVTNFeException("Chave \"" + FNFeChave + "\" inválida: modelo " + modeloChave + " não é NF-e nem NFC-e.");
  // The state that issued the note answers for it, whichever state is configured.
  FcUF = ExtrairUFChave(FNFeChave);
  FTpAmb =
      FNotasFiscais.Count() == 0 ? FPConfiguracoesNFe.WebServices().Ambiente() : FNotasFiscais[0].NFe.Ide.tpAmb.Valor();
  LerURL(modelo, FcUF, FTpAmb, VersaoDFToDbl(FPConfiguracoesNFe.Geral().VersaoDF()));
}

void TNFeConsulta::DefinirServicoEAction() {
  EscolherServico("NFeConsultaProtocolo4", "/nfeConsultaNF", "NfeConsulta", "", "NfeConsulta2");
}

void TNFeConsulta::DefinirDadosMsg() {
  TConsSitNFe pedido;
  pedido.tpAmb = FTpAmb;
  pedido.chNFe = FNFeChave;
  FPDadosMsg = Gerar(pedido, "consSitNFe");
}

std::string TNFeConsulta::MontarCUFSoap() { return "<cUF>" + std::to_string(FcUF) + "</cUF>"; }

std::string TNFeConsulta::MontarPrefixoArquivo() { return core::Trim(FNFeChave); }

bool TNFeConsulta::TratarResposta() {
  FPRetWS = PrimeiraResposta({"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"});
  ExigirResposta();
  TRetConsSitNFe r;
  r.Leitor.SetArquivo(FPRetWS);
  LerResposta(r, r.LerXml());
  // Done before any field is stored, so an answer about another document changes neither this
  // object nor the note.
  ExigirMesmaChave({r.chNfe, r.protNFe.chNFe, r.retCancNFe.chNFE});
  Fversao = r.versao;
  FTpAmb = r.tpAmb;
  FverAplic = r.verAplic;
  FcStat = r.cStat;
  FXMotivo = r.xMotivo;
  FcUF = r.cUF;
  FPMsg = FXMotivo;
  bool cancelada = false;

  // A cancellation supplies the reported protocol and date. The events further down are read later
  // and override it, and among several cancellation events the last one wins.
  if (r.retCancNFe.cStat > 0) {
    FretCancNFe->versao = r.retCancNFe.versao;
    FretCancNFe->tpAmb = r.retCancNFe.tpAmb;
    FretCancNFe->verAplic = r.retCancNFe.verAplic;
    FretCancNFe->cStat = r.retCancNFe.cStat;
    FretCancNFe->xMotivo = r.retCancNFe.xMotivo;
    FretCancNFe->cUF = r.retCancNFe.cUF;
    FretCancNFe->chNFE = r.retCancNFe.chNFE;
    FretCancNFe->dhRecbto = r.retCancNFe.dhRecbto;
    FretCancNFe->dhRecbtoFuso = r.retCancNFe.dhRecbtoFuso;
    FretCancNFe->nProt = r.retCancNFe.nProt;
    cancelada = true;
    FProtocolo = r.retCancNFe.nProt;
    FDhRecbto = r.retCancNFe.dhRecbto;
    FPMsg = r.xMotivo;
  }

  FprotNFe.Assign(r.protNFe);

  // Events are replaced with each answer, not added to those of the previous one.
  FprocEventoNFe.clear();
  for (const std::string& xml : r.procEventoNFe) {
    TLeituraEvento leitura;
    leitura.Leitor.SetArquivo(xml);
    LerResposta(leitura, leitura.LerXml());
    leitura.evento.XML = xml;
    FprocEventoNFe.push_back(leitura.evento);
    const TEventoConsultado& e = FprocEventoNFe.back();
    if (e.tpEvento == kCancelamento) {
      cancelada = true;
      FProtocolo = e.nProt;
      FDhRecbto = e.dhRegEvento;
      FPMsg = e.xMotivo;
    }
  }

  // The authorisation protocol is reported only when neither a cancellation reply nor a
  // cancellation event was found.
  if (!cancelada && !r.protNFe.nProt.empty()) {
    FProtocolo = r.protNFe.nProt;
    FDhRecbto = r.protNFe.dhRecbto;
    FPMsg = r.protNFe.xMotivo;
  }

  // A cancelled note counts as success too: the consultation did find the document.
  const bool sucesso = CstatProcessado(FcStat) || CstatCancelada(FcStat);
  AtualizarNota(r, cancelada, sucesso);
  return sucesso;
}

void TNFeConsulta::ExigirMesmaChave(std::initializer_list<std::string_view> chaves) const {
  for (const std::string_view chave : chaves) {
    // Empty keys pass, since an answer need not carry all three. The exception marks the outcome
    // as uncertain rather than failed.
    const std::string digitos = core::SomenteNumeros(chave, false);
    // An answer about another document says nothing of the one asked for.
    if (!digitos.empty() && digitos != FNFeChave) {
      throw EKVTDFeResultadoIncerto("Resposta da consulta é da chave " + digitos + ", não da chave consultada " +
                                    FNFeChave + ".");
    }
  }
}

// Does nothing when the key is not in the list, so a consultation by key alone works without any
// note loaded.
void TNFeConsulta::AtualizarNota(const TRetConsSitNFe& r, bool /*cancelada*/, bool sucesso) {
  NotaFiscal* nota = FNotasFiscais.PorChave(FNFeChave);
  if (nota == nullptr) return;
  const bool canceladaNaAutoridade = CstatCancelada(FcStat);
  bool atualizou = false;
  // For a cancelled note the protocol is written only if AtualizarXMLCancelado allows it; its
  // status below is updated in either case.
  if (!r.XMLprotNFe.empty() && (!canceladaNaAutoridade || FPConfiguracoesNFe.Geral().AtualizarXMLCancelado())) {
    // The authorisation protocol the answer carries (a cancelled note's
    // too): the note keeps its authorised document and protocol number.
    TProcNFe protocolo;
    protocolo.Assign(r.protNFe);
    ProtocoloNaNota(*nota, protocolo, r.XMLprotNFe, r.protNFe.Versao.empty() ? FPVersaoServico : r.protNFe.Versao);
    atualizou = true;
  }
  // Must follow ProtocoloNaNota, which stored the protocol's status: a note authorised with 100
  // and since cancelled ends with the answer's 101.
  nota->NFe.procNFe.cStat = FcStat;
  if (canceladaNaAutoridade) nota->Msg = FPMsg;

  FRetNFeDFe.clear();
  // Needs an nfeProc in the note, either there before or just built by ProtocoloNaNota; a bare
  // signed note gets no joined document.
  if (!FprocEventoNFe.empty() && nota->XMLOriginal().find("<nfeProc") != std::string::npos) {
    std::string eventos;
    for (const TEventoConsultado& e : FprocEventoNFe) eventos += e.XML;
    FRetNFeDFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFeDFe><procNFe versao=\"" + Fversao + "\">" +
                 ConteudoDaRaiz(nota->XMLOriginal(), "nfeProc") + "</procNFe><procEventoNFe versao=\"" + Fversao + "\">" +
                 eventos + "</procEventoNFe></NFeDFe>";
  }

  TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
  // Saved only if this answer also renewed the note's protocol; otherwise the joined text stays in
  // FRetNFeDFe alone.
  if (sucesso && atualizou && arquivos.Salvar() && !FRetNFeDFe.empty()) {
    const TNFe& nfe = nota->NFe;
    const std::string pasta = arquivos.GetPathNFe(arquivos.EmissaoPathNFe() ? nfe.Ide.dEmi : FPDFeOwner.Agora(),
                                                  nfe.Emit.CNPJCPF, nfe.Ide.modelo);
    FPDFeOwner.GravarArquivo(FNFeChave + "-NFeDFe.xml", FRetNFeDFe, pasta);
  }
}

std::string TNFeConsulta::MontarMsgLog() {
  return core::Format(
      "Versão Layout: %s \r\nIdentificador: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s "
      "\r\nStatus Descrição: %s \r\nUF: %s \r\nChave Acesso: %s \r\nRecebimento: %s \r\nProtocolo: %s \r\nDigest "
      "Value: %s \r\n",
      Fversao, FNFeChave, TipoAmbienteToStr(FTpAmb), FverAplic, std::to_string(FcStat), FXMotivo, CodigoUFToUF(FcUF),
      FNFeChave, DataHora(FDhRecbto, true), FProtocolo, FprotNFe.digVal);
}

}  // namespace kvt::nfe
