#pragma once
// The base of every call to a tax authority's web service: the order of
// one exchange (prepare, build the message, wrap it in a SOAP 1.2 envelope,
// save the request, send, read the answer, save the answer, finish), the
// envelope itself, the certificate's validity before sending, and every
// failure turned into the component's error. A service says which endpoint,
// namespace, action and message, and how to read the answer, by overriding
// the Definir*/TratarResposta steps.
//
// A failure that may have reached the authority (transport/transporte_https.h),
// and a SOAP Fault that does not blame the request itself (Code Sender or
// Client), comes out as EKVTDFeResultadoIncerto and is never sent again
// here; a
// certain one may be retried when the component's OnTransmitError asks,
// at most kMaxRetentativas times.

#include <exception>
#include <string>

#include "nfe/model/xml/gerador.h"
#include "nfe/services/soap/envelope_soap.h"

namespace kvt::nfe {

class TKVTDFe;
class TConfiguracoesNFe;

class TDFeWebService {
 public:
  static constexpr int kMaxRetentativas = 3;

  explicit TDFeWebService(TKVTDFe& AOwner);
  virtual ~TDFeWebService() = default;
  TDFeWebService(const TDFeWebService&) = delete;
  TDFeWebService& operator=(const TDFeWebService&) = delete;

  // One exchange; true when the service's TratarResposta reports success.
  bool Executar();
  virtual void Clear();

  // The writer options that shape every request document, from the settings.
  void CopiarOpcoesGerador(TGeradorOpcoes& Opcoes) const;

  const std::string& DadosMsg() const { return FPDadosMsg; }
  const std::string& EnvelopeSoap() const { return FPEnvelopeSoap; }
  const std::string& RetornoWS() const { return FPRetornoWS; }
  const std::string& RetWS() const { return FPRetWS; }
  const std::string& Msg() const { return FPMsg; }
  const std::string& URL() const { return FPURL; }

 protected:
  // The name errors and logs give the service (its class name).
  virtual std::string NomeClasse() const { return "TDFeWebService"; }

  void RegistrarLog(const std::string& Msg, bool Exibir = false);
  [[noreturn]] void DispararExcecao(const std::string& Msg, const std::exception* E = nullptr);
  virtual void PrepararServico();
  virtual void DefinirServicoEAction();
  virtual void DefinirURL();
  virtual void DefinirDadosMsg();
  void MontarEnvelopeSoap();
  virtual void GravarEnvio();
  virtual void TransmitirDados();
  virtual bool TratarResposta();
  virtual void GravarResposta();
  virtual void EncerrarServico() {}
  // Raises (uncertain: the request was sent) when FPRetWS is empty.
  void ExigirResposta();
  // The content of the answer element of that local name under the SOAP
  // Body, as XML text; a Fault raises the authority's reason, and an answer
  // that is no SOAP envelope raises as uncertain.
  std::string SepararResposta(const std::string& NomeElemento) const;
  std::string MontarURLWsdl() const;
  // Signs the request (the element `infElement`, its signature placed in
  // `docElement`) through the facade, its AntesDeAssinar hook included, and
  // makes the signed text the message to send. A failure raises MsgErro,
  // when given, and the reason; nothing is sent.
  void AssinarDadosMsg(const std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                       const std::string& MsgErro = {}, const std::string& SignatureNode = {},
                       const std::string& SelectionNamespaces = {}, const std::string& IdSignature = {});
  virtual std::string MontarMsgLog() { return {}; }
  virtual std::string MontarMsgErro(const std::exception& /*E*/) { return {}; }
  std::string MontarCabecalhoSoap();
  virtual std::string GerarVersaoDadosSoap();
  virtual std::string MontarCUFSoap();
  virtual std::string MontarPrefixoArquivo();

  std::string FPSoapVersion = "soap12";
  std::string FPSoapEnvelopeAtributtes =
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";
  std::string FPHeaderElement = "nfeCabecMsg";
  std::string FPBodyElement = "nfeDadosMsg";
  std::string FPCabMsg;
  std::string FPDadosMsg;
  std::string FPEnvelopeSoap;
  std::string FPRetornoWS;
  // FPRetornoWS as parsed when the answer arrived, so that separating the
  // answer element parses nothing again.
  LeituraSoap FPLeituraRetorno;
  std::string FPRetWS;
  std::string FPMsg;
  std::string FPURL;
  std::string FPVersaoServico;
  TConfiguracoesNFe& FPConfiguracoes;
  TKVTDFe& FPDFeOwner;
  std::string FPArqEnv;
  std::string FPArqResp;
  std::string FPServico;
  std::string FPSoapAction;
  std::string FPMimeType;

 private:
  void Gravar(const std::string& nome, const std::string& conteudo);
};

}  // namespace kvt::nfe
