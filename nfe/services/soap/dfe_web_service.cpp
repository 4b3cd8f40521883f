/*
 * Runs one SOAP exchange as a fixed sequence of overridable steps that pass their results through
 * the FP* strings. DefinirDadosMsg leaves the message in FPDadosMsg, MontarEnvelopeSoap wraps it
 * into FPEnvelopeSoap, and TransmitirDados sends that and keeps the answer both raw (FPRetornoWS)
 * and parsed (FPLeituraRetorno). TratarResposta then has to fill FPRetWS, usually through
 * SepararResposta. The order matters because each step reads what the one before it wrote. Steps
 * that only a concrete service can define raise an error here.
 */
#include "nfe/services/soap/dfe_web_service.h"

#include <cstdio>

#include "core/text/ascii.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/soap/envelope_soap.h"
#include "nfe/services/transport/transporte_https.h"

namespace kvt::nfe {
namespace {

constexpr const char* kSemResposta = "Erro ao obter resposta do webservice.";

// Folds ASCII letters only, without the locale, so the bytes of accented UTF-8 letters pass
// unchanged and the length stays the same.
std::string Minusculas(std::string_view texto) {
  std::string saida(texto);
  for (char& c : saida) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return saida;
}

// A plain text search for the opening of the tag, so a longer name such as <SignatureValue matches
// too.
bool TemAssinatura(std::string_view texto) { return Minusculas(texto).find("<signature") != std::string::npos; }

// Pads to two digits, so 7 becomes "07"; this keeps the file prefixes at a fixed width.
std::string DoisDigitos(int n) {
  char texto[8];
  std::snprintf(texto, sizeof texto, "%02d", n);
  return texto;
}

}  // namespace

TDFeWebService::TDFeWebService(TKVTDFe& AOwner) : FPConfiguracoes(AOwner.Configuracoes()), FPDFeOwner(AOwner) {
  // Virtual dispatch cannot reach a derived Clear while the base is being built, so a derived
  // class must initialise its own fields.
  TDFeWebService::Clear();
}

// Leaves the URL, action, envelope and parsed answer alone: later steps of the exchange overwrite
// them, and until then they still hold the values of the previous run.
void TDFeWebService::Clear() {
  FPDadosMsg.clear();
  FPRetornoWS.clear();
  FPRetWS.clear();
  FPMsg.clear();
}

void TDFeWebService::CopiarOpcoesGerador(TGeradorOpcoes& Opcoes) const {
  const TGeralConfNFe& geral = FPConfiguracoes.Geral();
  Opcoes.FormatoAlerta = geral.FormatoAlerta();
  Opcoes.RetirarAcentos = geral.RetirarAcentos();
  Opcoes.RetirarEspacos = geral.RetirarEspacos();
  Opcoes.IdentarXML = geral.IdentarXML();
  // The line break option comes from the web service settings, unlike the four above, which come
  // from the general ones.
  Opcoes.QuebraLinha = FPConfiguracoes.WebServices().QuebradeLinha();
}

// PrepararServico runs before the outer try, so EncerrarServico is not called when preparation
// raises. From there on it runs exactly once, on success or failure.
bool TDFeWebService::Executar() {
  RegistrarLog("Inicio " + NomeClasse());
  PrepararServico();
  bool resultado = false;
  try {
    DefinirDadosMsg();
    MontarEnvelopeSoap();
    GravarEnvio();
    // Only failures from sending onwards are reworded by MontarMsgErro; an error in building the
    // message or the envelope leaves as it was raised.
    try {
      TransmitirDados();
      resultado = TratarResposta();
      RegistrarLog(MontarMsgLog(), true);
      // Must follow TratarResposta, because FPRetWS is still empty when TransmitirDados returns. A
      // false result is no error, so that answer is logged and saved as well.
      GravarResposta();
    } catch (const std::exception& e) {
      DispararExcecao(MontarMsgErro(e), &e);
    }
  } catch (...) {
    EncerrarServico();
    throw;
  }
  EncerrarServico();
  return resultado;
}

void TDFeWebService::RegistrarLog(const std::string& Msg, bool /*Exibir*/) {
  // MontarMsgLog returns an empty text unless overridden, and such a service then logs no answer.
  if (Msg.empty()) return;
  bool tratado = false;
  FPDFeOwner.FazerLog(Msg, tratado);
}

// Declared [[noreturn]], so GerarException has to raise on each call. The methods below that
// return a value rely on this to end without a return statement.
void TDFeWebService::DispararExcecao(const std::string& Msg, const std::exception* E) {
  FPDFeOwner.GerarException(Msg, E);
}

void TDFeWebService::PrepararServico() {
  Clear();
  DefinirURL();
  if (FPURL.empty()) DispararExcecao("URL não definida para: " + NomeClasse());
  DefinirServicoEAction();
  if (FPServico.empty()) DispararExcecao("Servico não definido para: " + NomeClasse());
  if (FPSoapAction.empty()) DispararExcecao("SoapAction não definido para: " + NomeClasse());
  // An empty action counts as undefined above, so a service that really sends none sets "*", which
  // becomes empty only after the check.
  if (FPSoapAction == "*") FPSoapAction.clear();
}

void TDFeWebService::DefinirServicoEAction() {
  FPServico.clear();
  FPSoapAction.clear();
  DispararExcecao("DefinirServicoEAction não implementado para: " + NomeClasse());
}

void TDFeWebService::DefinirURL() { DispararExcecao("DefinirURL não implementado para: " + NomeClasse()); }

void TDFeWebService::DefinirDadosMsg() {
  FPDadosMsg.clear();
  DispararExcecao("DefinirDadosMsg não implementado para: " + NomeClasse());
}

bool TDFeWebService::TratarResposta() { DispararExcecao("TratarResposta não implementado para: " + NomeClasse()); }

std::string TDFeWebService::GerarVersaoDadosSoap() {
  DispararExcecao("GerarVersaoDadosSoap não implementado para: " + NomeClasse());
}

std::string TDFeWebService::MontarCUFSoap() {
  return "<cUF>" + std::to_string(FPConfiguracoes.WebServices().UFCodigo()) + "</cUF>";
}

// The version part raises by default, so a service that keeps FPHeaderElement filled must override
// GerarVersaoDadosSoap.
std::string TDFeWebService::MontarCabecalhoSoap() { return MontarCUFSoap() + GerarVersaoDadosSoap(); }

void TDFeWebService::AssinarDadosMsg(const std::string& ConteudoXML, const std::string& docElement,
                                     const std::string& infElement, const std::string& MsgErro,
                                     const std::string& SignatureNode, const std::string& SelectionNamespaces,
                                     const std::string& IdSignature) {
  try {
    FPDadosMsg =
        FPDFeOwner.SSL().Assinar(ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
  } catch (const std::exception& e) {
    // Drops whatever message was there, so that no unsigned or earlier text can be taken for the
    // signed one.
    FPDadosMsg.clear();
    DispararExcecao(MsgErro.empty() ? std::string(e.what()) : MsgErro + "\r\n" + e.what());
  }
}

std::string TDFeWebService::MontarURLWsdl() const { return FPDFeOwner.GetNameSpaceURI() + "/wsdl/"; }

// Reads the clock once so that all parts agree: 7 March 2024, 09:05:02 gives "20240307090502", and
// names sort by time.
std::string TDFeWebService::MontarPrefixoArquivo() {
  const core::DateTime agora = FPDFeOwner.Agora();
  const core::DateParts d = agora.Date();
  const core::TimeParts t = agora.Time();
  return std::to_string(d.year) + DoisDigitos(d.month) + DoisDigitos(d.day) + DoisDigitos(t.hour) +
         DoisDigitos(t.minute) + DoisDigitos(t.second);
}

// FPSoapVersion is the prefix of the envelope's own tags, so FPSoapEnvelopeAtributtes must declare
// that same prefix; change the two together.
void TDFeWebService::MontarEnvelopeSoap() {
  // The message goes inside our envelope as it stands: it must be XML that
  // can stand there, so that nothing in it can close our elements or add
  // its own.
  if (const std::string motivo = MotivoFragmentoXmlInvalido(FPDadosMsg); !motivo.empty()) {
    DispararExcecao("Mensagem do serviço " + NomeClasse() + " não é XML válido: " + motivo);
  }
  const std::string& p = FPSoapVersion;
  std::string envelope = "<" + p + ":Envelope " + FPSoapEnvelopeAtributtes + ">";
  // An empty FPHeaderElement leaves out the whole Header, and the cUF and version methods are then
  // not called.
  if (!FPHeaderElement.empty()) {
    envelope += "<" + p + ":Header><" + FPHeaderElement + " xmlns=\"" + FPServico + "\">" + MontarCabecalhoSoap() +
                "</" + FPHeaderElement + "></" + p + ":Header>";
  }
  envelope += "<" + p + ":Body><" + FPBodyElement + " xmlns=\"" + FPServico + "\">";
  envelope += FPDadosMsg;
  envelope += "</" + FPBodyElement + "></" + p + ":Body></" + p + ":Envelope>";
  FPEnvelopeSoap = std::move(envelope);
}

void TDFeWebService::Gravar(const std::string& nome, const std::string& conteudo) {
  FPDFeOwner.GravarArquivo(nome, conteudo, {}, false);
}

// Two independent settings: the general one saves the bare message, the web service one the
// envelope. It runs before sending, so a request whose transmission fails is already saved,
// without the XML declaration that TransmitirDados may add.
void TDFeWebService::GravarEnvio() {
  if (FPArqEnv.empty()) return;
  const std::string prefixo = MontarPrefixoArquivo();
  if (FPConfiguracoes.Geral().Salvar()) Gravar(prefixo + "-" + FPArqEnv + ".xml", FPDadosMsg);
  if (FPConfiguracoes.WebServices().Salvar()) Gravar(prefixo + "-" + FPArqEnv + "-soap.xml", FPEnvelopeSoap);
}

void TDFeWebService::GravarResposta() {
  if (FPArqResp.empty()) return;
  // The clock is read again here, so the answer's prefix can be later than that of its request.
  const std::string prefixo = MontarPrefixoArquivo();
  if (FPConfiguracoes.Geral().Salvar()) Gravar(prefixo + "-" + FPArqResp + ".xml", FPRetWS);
  if (FPConfiguracoes.WebServices().Salvar()) Gravar(prefixo + "-" + FPArqResp + "-soap.xml", FPRetornoWS);
}

void TDFeWebService::TransmitirDados() {
  FPRetWS.clear();
  FPRetornoWS.clear();

  const TCertificadosConf& certificados = FPConfiguracoes.Certificados();
  const bool configurado =
      !certificados.NumeroSerie().empty() || !certificados.DadosPFX().empty() || !certificados.ArquivoPFX().empty();
  // The expiry date is asked of the SSL layer only when a certificate is configured and the check
  // is switched on. This also applies when OnTransmit does the sending.
  if (configurado && certificados.VerificarValidade()) {
    const core::DateTime vencimento = FPDFeOwner.SSL().CertDataVenc();
    if (vencimento < FPDFeOwner.Agora()) {
      const core::DateParts d = vencimento.Date();
      throw EKVTDFeException("Data de Validade do Certificado já expirou: " + DoisDigitos(d.day) + "/" +
                             DoisDigitos(d.month) + "/" + std::to_string(d.year));
    }
  }

  // The text is UTF-8 already; it only lacks the declaration. A signed
  // envelope goes out byte for byte as signed.
  if ((FPMimeType.empty() || Minusculas(FPMimeType).find("xml") != std::string::npos) &&
      !TemAssinatura(FPEnvelopeSoap) &&
      Minusculas(std::string_view(FPEnvelopeSoap).substr(0, 50)).find("encoding=\"utf-8\"") == std::string::npos) {
    // Done before the loop, so each attempt sends the same text and EnvelopeSoap() returns it with
    // the declaration.
    FPEnvelopeSoap.insert(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  }

  // The counter holds the retries already made. With kMaxRetentativas at 3, failures at 0, 1 and 2
  // may go round again and the one at 3 is rethrown, so at most four requests go out.
  for (int retentativas = 0;; ++retentativas) {
    FPRetWS.clear();
    FPRetornoWS.clear();
    FPLeituraRetorno = LeituraSoap();
    int codigoHttp = 0;
    int codigoInterno = 0;
    try {
      // When set, this handler replaces the built-in transport completely. A nonzero internal code
      // becomes a plain EKVTDFeException, which counts as a certain failure and may be retried.
      if (FPDFeOwner.OnTransmit) {
        FPDFeOwner.OnTransmit(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType, FPRetornoWS, codigoHttp, codigoInterno);
        if (codigoInterno != 0) throw EKVTDFeException("Erro ao Transmitir");
      } else {
        TDFeSSL& ssl = FPDFeOwner.SSL();
        try {
          FPRetornoWS = ssl.Enviar(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType);
        } catch (...) {
          // Copied before rethrowing so that the handler below can give both codes to
          // OnTransmitError.
          codigoHttp = ssl.HTTPResultCode();
          codigoInterno = ssl.InternalErrorCode();
          throw;
        }
      }
      break;
    } catch (const std::exception& e) {
      // Without an OnTransmitError handler this stays false, so nothing is retried by default.
      bool retentar = false;
      bool tratado = false;
      if (FPDFeOwner.OnTransmitError) {
        FPDFeOwner.OnTransmitError(codigoHttp, codigoInterno, FPURL, FPEnvelopeSoap, FPSoapAction, retentar, tratado);
      }
      // Sending again is safe only when the first request never arrived.
      const bool certa = dynamic_cast<const EKVTDFeResultadoIncerto*>(&e) == nullptr;
      // The bare throw keeps the exception's dynamic type, which callers need to tell an uncertain
      // result from a certain one.
      if (!(retentar && certa && retentativas < kMaxRetentativas)) throw;
      RegistrarLog("Nova tentativa de " + NomeClasse() + ": " + e.what());
    }
  }

  // Read outside the loop, so a Fault or an answer that is no envelope cannot trigger another
  // send.
  FPLeituraRetorno = LerEnvelopeSoap(FPRetornoWS);
  const LeituraSoap& leitura = FPLeituraRetorno;
  if (!leitura.envelope) throw EKVTDFeResultadoIncerto(std::string(kSemResposta) + "\r\n" + leitura.motivo);
  if (leitura.falha) {
    const std::string texto = std::string(kSemResposta) + "\r\n" + *leitura.falha;
    // Certain only when the Fault says the request was refused as it stands.
    if (leitura.falhaDoRemetente) throw EKVTDFeException(texto);
    throw EKVTDFeResultadoIncerto(texto);
  }
}

void TDFeWebService::ExigirResposta() {
  if (!FPRetWS.empty()) return;
  std::string texto = kSemResposta;
  if (!FPRetornoWS.empty()) texto += "\r\n" + FPRetornoWS;
  throw EKVTDFeResultadoIncerto(texto);
}

// A missing element gives an empty string and raises nothing; a service that stores it in FPRetWS
// can then call ExigirResposta to refuse it.
std::string TDFeWebService::SepararResposta(const std::string& NomeElemento) const {
  // An answer put in place by hand is read from its text.
  if (FPLeituraRetorno.documento) return ConteudoDoElementoSoap(FPLeituraRetorno, NomeElemento);
  return ConteudoDoElementoSoap(FPRetornoWS, NomeElemento);
}

}  // namespace kvt::nfe
