/*
 * Sends a batch of events on notes (corrections, cancellations, recipient statements and others)
 * and brings each result back to the caller's list. DefinirURL checks the batch and picks the
 * address from its first event; DefinirDadosMsg copies the events into FLote, generates, signs and
 * validates the XML; TratarResposta matches the reply with the signed text and stores the proofs.
 * FEvento is the caller's batch and FLote the copy actually sent, and the two are paired by index,
 * so the caller's list must keep its order between building and reading.
 */
#include "nfe/services/calls/evento.h"

#include <filesystem>
#include <set>

#include "core/text/format.h"
#include "core/text/textos.h"
#include "nfe/model/codes/chave_acesso.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/text/texto_xml.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/endpoints/versao_servico.h"

namespace kvt::nfe {
namespace {

constexpr int kLoteProcessado = 128;
// The event layouts of NF-e 4.00 are all of version 1.00.
constexpr double kVersaoEvento = 1.00;

// The schema of a batch of events of that type, beside the generic one;
// nullptr for a type without its own.
const char* SchemaDoTipo(TnfeTpEvento tipo) {
  switch (tipo) {
    case teCCe: return "envCCe";
    case teCancelamento: return "envEventoCancNFe";
    case teEPECNFe: return "envEPEC";
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
    // Four types share this schema, which is why ValidarLote remembers the names it has already
    // used.
    case teManifDestOperNaoRealizada: return "envConfRecebto";
    default: return nullptr;
  }
}

// The types the state's own authority receives; the rest go to the
// national environment.
bool DoEstado(TnfeTpEvento tipo) {
  // A type missing from this list is sent to "AN" by DefinirURL, so a new type that the states
  // receive has to be added here.
  switch (tipo) {
    case teCCe:
    case teCancelamento:
    case tePedProrrog1:
    case tePedProrrog2:
    case teCanPedProrrog1:
    case teCanPedProrrog2: return true;
    default: return false;
  }
}

// The copy of an event that goes into the batch: what its type sends.
TInfEvento CopiaParaEnvio(const TInfEvento& origem, TnfeTipoAmbiente tpAmb) {
  // Starts from an empty event and fills the common fields, then the details its type needs.
  // Details set for another type are left behind, and a new type without a case below would go out
  // with its details at their defaults. The id is not copied; it comes back from FLote once the
  // XML is generated.
  TInfEvento ev;
  // The batch has one environment, so the one passed in replaces whatever the event itself holds.
  ev.tpAmb = tpAmb;
  ev.SetcOrgao(origem.cOrgao());
  ev.CNPJ = origem.CNPJ;
  ev.chNFe = origem.chNFe;
  ev.dhEvento = origem.dhEvento;
  ev.tpEvento = origem.tpEvento;
  ev.nSeqEvento = origem.nSeqEvento;
  ev.versaoEvento = origem.versaoEvento;
  const TDetEvento& de = origem.detEvento;
  TDetEvento& para = ev.detEvento;
  switch (origem.tpEvento) {
    case teCCe:
      para.xCorrecao = de.xCorrecao;
      para.SetxCondUso(de.xCondUso());
      break;
    case teCancelamento:
      para.nProt = de.nProt;
      para.xJust = de.xJust;
      break;
    case teManifDestOperNaoRealizada: para.xJust = de.xJust; break;
    case teEPECNFe:
      para.cOrgaoAutor = de.cOrgaoAutor;
      para.tpAutor = de.tpAutor;
      para.verAplic = de.verAplic;
      para.dhEmi = de.dhEmi;
      para.tpNF = de.tpNF;
      para.IE = de.IE;
      para.dest = de.dest;
      para.vNF = de.vNF;
      para.vICMS = de.vICMS;
      para.vST = de.vST;
      break;
    case tePedProrrog1:
    case tePedProrrog2:
      para.nProt = de.nProt;
      para.itemPedido = de.itemPedido;
      break;
    case teCanPedProrrog1:
    case teCanPedProrrog2:
      para.idPedidoCancelado = de.idPedidoCancelado;
      para.nProt = de.nProt;
      break;
    // The other recipient statements need no more than the common fields above.
    default: break;
  }
  return ev;
}

}  // namespace

// Decides which events keep their proof: TratarResposta clears the XML of a result with any other
// status, and so no file is written for it.
bool CstatEventoRegistrado(int cStat) { return cStat == 135 || cStat == 136 || cStat == 155; }

TNFeEnvEvento::TNFeEnvEvento(TKVTDFe& AOwner, TEventoNFe& AEvento) : TNFeWebService(AOwner), FEvento(AEvento) {
  TNFeEnvEvento::Clear();
}

// Leaves the caller's events and FidLote alone. The environment set here is provisional:
// DefinirURL replaces it with the first event's, and TratarResposta with the one in the reply.
void TNFeEnvEvento::Clear() {
  Perfil(stNFeEvento, LayNFeEvento, "ped-eve", "eve");
  FcStat = 0;
  FxMotivo.clear();
  FCNPJ.clear();
  FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  FEventoRetorno = std::make_unique<TRetEventoNFe>();
  FLote = TEventoNFe();
}

// Stops at the first fault, before an address is chosen or anything is signed, so one bad key
// holds back the whole batch. A batch of exactly kMaximoEventos events still passes.
void TNFeEnvEvento::ConferirLote() const {
  if (FEvento.Evento.empty()) throw EKVTNFeException("Nenhum Evento adicionado ao Lote");
  if (FEvento.Evento.size() > kMaximoEventos) {
    throw EKVTNFeException("Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
                           std::to_string(FEvento.Evento.size()));
  }
  for (const TInfEventoCollectionItem& item : FEvento.Evento) {
    const std::string& chave = item.InfEvento.chNFe;
    if (!ValidarChaveAcesso(chave)) throw EKVTNFeException("Chave \"" + chave + "\" inválida.");
    bool ok = false;
    // The converted model is not needed; only ok matters, telling whether the model is one the
    // NF-e service knows.
    StrToModeloDF(ok, ExtrairModeloChave(chave));
    // Another document's key (a CT-e's 57) has no place in the NF-e service.
    if (!ok) {
      throw EKVTNFeException("Chave \"" + chave + "\" inválida: modelo " + ExtrairModeloChave(chave) +
                             " não é NF-e nem NFC-e.");
    }
  }
}

// The first event speaks for the whole batch: its CNPJ names the folder, and its environment, type
// and key choose the address. Events meant for different authorities therefore need separate
// batches.
void TNFeEnvEvento::DefinirURL() {
  ConferirLote();
  const TInfEvento& primeiro = FEvento.Evento.front().InfEvento;
  FPLayout = LayNFeEvento;
  FCNPJ = core::SomenteNumeros(primeiro.CNPJ, false);
  FTpAmb = primeiro.tpAmb;
  bool ok = false;
  const TnfeModeloDF modelo = StrToModeloDF(ok, ExtrairModeloChave(primeiro.chNFe));
  // The state is taken from the key, not from the settings, so an event goes to the authority of
  // the note it concerns.
  std::string estado = ChaveEstado(ExtrairUFChave(primeiro.chNFe));
  const TGeralConfNFe& geral = FPConfiguracoesNFe.Geral();
  // This test must precede the DoEstado one: EPEC is not among the state's types, so without it
  // such an event would go to "AN". Here the layout changes but the state of the key is kept.
  if (primeiro.tpEvento == teEPECNFe && FPConfiguracoesNFe.WebServices().UFCodigo() == 35 &&
      geral.ModeloDF() == moNFCe) {
    FPLayout = LayNFCeEPEC;
  } else if (!DoEstado(primeiro.tpEvento)) {
    FPLayout = LayNFeEventoAN;
    estado = "AN";
  }
  LerURL(modelo, estado, FTpAmb, VersaoDFToDbl(geral.VersaoDF()));
  // The URL table names the service's layout (4.00); the events travel in
  // their own, which the schema folder settles when it holds their schema.
  double versao = kVersaoEvento;
  const std::filesystem::path pasta = FPConfiguracoesNFe.Arquivos().PathSchemas();
  std::error_code erro;
  // With the error_code overload, a missing or unreadable folder gives false instead of an
  // exception, and the version stays 1.00.
  if (!pasta.empty() && std::filesystem::is_directory(pasta, erro)) {
    std::string arquivo;
    double achada = kVersaoEvento;
    FPDFeOwner.LocalizarArquivoSchema("envEvento", achada, arquivo);
    // The version found counts only when a schema file came with it; otherwise achada is ignored.
    if (!arquivo.empty()) versao = achada;
  }
  // Set after LerURL so that the events' own version is the one DefinirDadosMsg writes into the
  // batch.
  FPVersaoServico = VersaoParaTexto(versao);
}

void TNFeEnvEvento::DefinirServicoEAction() {
  if (FPConfiguracoesNFe.Geral().VersaoDF() >= ve400) {
    DefinirServico("NFeRecepcaoEvento4", "/nfeRecepcaoEvento");
  } else {
    DefinirServico("RecepcaoEvento", "");
  }
}

// Gives the correction text as the batch carries it: the same clean-up options are applied, then
// the XML escapes are undone to make it readable. Accents are kept when textosComoLidos is set,
// even if the options remove them. Before the batch is built, the caller's own text is returned,
// and an index beyond that list too makes at() throw.
std::string TNFeEnvEvento::CorrecaoEnviada(std::size_t indice) const {
  if (indice >= FLote.Evento.size()) return FEvento.Evento.at(indice).InfEvento.detEvento.xCorrecao;
  const TDetEvento& det = FLote.Evento[indice].InfEvento.detEvento;
  const TGeradorOpcoes& opcoes = FLote.Gerador.Opcoes;
  return DecodificarTextoXML(
      TratarTextoXML(opcoes.RetirarEspacos, det.xCorrecao, opcoes.RetirarAcentos && !det.textosComoLidos));
}

void TNFeEnvEvento::DefinirDadosMsg() {
  // Rebuilt from nothing on each call, so a repeated send does not add the events twice.
  FLote = TEventoNFe();
  FLote.idLote = FidLote;
  FLote.Versao = FPVersaoServico;
  FLote.FusoHorario = FPConfiguracoesNFe.WebServices().TimeZoneConf();
  for (const TInfEventoCollectionItem& item : FEvento.Evento) {
    FLote.Evento.emplace_back().InfEvento = CopiaParaEnvio(item.InfEvento, FTpAmb);
  }
  CopiarOpcoesGerador(FLote.Gerador.Opcoes);
  const bool semAlertas = FLote.GerarXML();
  // The ids are copied back before the alerts are examined, so the caller's events have them even
  // when this method throws. GravarProva later names its files by them.
  for (std::size_t i = 0; i < FLote.Evento.size(); ++i) FEvento.Evento[i].InfEvento.id = FLote.Evento[i].InfEvento.id;
  // An alert from the generator is treated as an error, which keeps a doubtful batch from being
  // signed.
  if (!semAlertas) throw EKVTNFeException(FLote.Gerador.MensagemDosAlertas());
  std::string assinado;
  try {
    assinado = FPDFeOwner.SSL().AssinarCada(FLote.Gerador.ArquivoFormatoXML, "evento", "infEvento");
  } catch (const std::exception& e) {
    // Emptied so that the text of an earlier batch does not remain after a failed signature.
    FPDadosMsg.clear();
    DispararExcecao(std::string("Falha ao assinar o Envio de Evento \r\n") + e.what());
  }
  // The schemas ask for the signatures: the batch is checked signed.
  ValidarLote(assinado);
  // Stored only once signed and validated; TratarResposta needs this exact text to build the
  // proofs.
  FPDadosMsg = std::move(assinado);
}

// Checks the signed batch against the generic schema and then once for each specific schema its
// types call for. Two corrections and one recipient statement make three checks: envEvento, envCCe
// and envConfRecebto.
void TNFeEnvEvento::ValidarLote(const std::string& assinado) {
  ValidarPedido(assinado, "envEvento");
  std::set<std::string> vistos;
  for (const TInfEventoCollectionItem& item : FLote.Evento) {
    const TInfEvento& ev = item.InfEvento;
    // An NFC-e's EPEC has its own layout, which the NF-e schema of EPEC
    // does not describe.
    if (ev.tpEvento == teEPECNFe && ExtrairModeloChave(ev.chNFe) == "65") continue;
    const char* schema = SchemaDoTipo(ev.tpEvento);
    if (schema != nullptr && vistos.insert(schema).second) ValidarPedido(assinado, schema);
  }
}

std::string TNFeEnvEvento::MontarPrefixoArquivo() { return std::to_string(FidLote); }

std::string TNFeEnvEvento::PastaEvento(TnfeTpEvento tipo, const std::string& cnpj) {
  return FPConfiguracoesNFe.Arquivos().GetPathEvento(tipo, core::SomenteNumeros(cnpj, false));
}

void TNFeEnvEvento::GravarArquivoDoLote(const std::string& sufixo, const std::string& conteudo) {
  // The folder follows the first event's type even if the batch mixes types; an empty batch falls
  // back to teNaoMapeado.
  const TnfeTpEvento tipo = FEvento.Evento.empty() ? teNaoMapeado : FEvento.Evento.front().InfEvento.tpEvento;
  FPDFeOwner.GravarArquivo(MontarPrefixoArquivo() + "-" + sufixo, conteudo, PastaEvento(tipo, FCNPJ), false);
}

// Two settings act separately: Geral governs the plain message and WebServices the SOAP envelope,
// so either file can exist without the other. Both names begin with the batch number.
void TNFeEnvEvento::GravarEnvio() {
  if (FPConfiguracoesNFe.Geral().Salvar()) GravarArquivoDoLote(FPArqEnv + ".xml", FPDadosMsg);
  if (FPConfiguracoesNFe.WebServices().Salvar()) GravarArquivoDoLote(FPArqEnv + "-soap.xml", FPEnvelopeSoap);
}

void TNFeEnvEvento::GravarResposta() {
  if (FPConfiguracoesNFe.Geral().Salvar()) GravarArquivoDoLote(FPArqResp + ".xml", FPRetWS);
  if (FPConfiguracoesNFe.WebServices().Salvar()) GravarArquivoDoLote(FPArqResp + "-soap.xml", FPRetornoWS);
}

// Writes the proof of one event and records its path in the result. Without XML or with saving
// off, NomeArquivo is left as it was. The name is the digits of the event's id, so the id must
// already have been copied back by DefinirDadosMsg.
void TNFeEnvEvento::GravarProva(const TInfEvento& evento, TRetInfEvento& resultado) {
  if (resultado.XML.empty() || !FPConfiguracoesNFe.Arquivos().Salvar()) return;
  const std::string nome = core::SomenteNumeros(evento.id, false) + "-procEventoNFe.xml";
  resultado.NomeArquivo =
      FPDFeOwner.GravarArquivo(nome, resultado.XML, PastaEvento(evento.tpEvento, evento.CNPJ)).string();
}

bool TNFeEnvEvento::TratarResposta() {
  FEvento.idLote = FidLote;
  FPRetWS = PrimeiraResposta({"nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult", "nfeResultMsg"});
  ExigirResposta();
  FEventoRetorno = std::make_unique<TRetEventoNFe>();
  FEventoRetorno->Leitor.SetArquivo(FPRetWS);
  LerResposta(*FEventoRetorno, FEventoRetorno->LerXml());
  FcStat = FEventoRetorno->cStat;
  FxMotivo = FEventoRetorno->xMotivo;
  FPMsg = FxMotivo;
  FTpAmb = FEventoRetorno->tpAmb;
  // Any other batch status ends here, before the caller's events are touched: their RetInfEvento
  // keeps what it held.
  if (FcStat != kLoteProcessado) return false;

  // The proofs pair each evento as signed with its own result.
  FLote.AplicarRetorno(FPDadosMsg, *FEventoRetorno);
  // Bounded by both lists, in case the caller's changed size after the batch was built.
  for (std::size_t i = 0; i < FEvento.Evento.size() && i < FLote.Evento.size(); ++i) {
    TInfEventoCollectionItem& item = FEvento.Evento[i];
    item.RetInfEvento = FLote.Evento[i].RetInfEvento;
    // A rejected event keeps its status and reason but loses its XML, so it cannot be taken for a
    // proof of registration.
    if (!CstatEventoRegistrado(item.RetInfEvento.cStat)) item.RetInfEvento.XML.clear();
    GravarProva(item.InfEvento, item.RetInfEvento);
  }
  // True means that the batch was processed, not that its events were registered; the caller has
  // to look at the cStat of each one.
  return true;
}

std::string TNFeEnvEvento::MontarMsgLog() {
  const TRetEventoNFe& r = *FEventoRetorno;
  std::string texto = core::Format(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s "
      "\r\n",
      r.versao, TipoAmbienteToStr(r.tpAmb), r.verAplic, std::to_string(r.cStat), r.xMotivo);
  // Shows the registration time of the first event only, and nothing when the reply holds no
  // event.
  if (!r.retEvento.empty()) texto += "Recebimento: " + DataHora(r.retEvento.front().dhRegEvento) + " \r\n";
  return texto;
}

}  // namespace kvt::nfe
