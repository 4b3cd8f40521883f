/*
 * Provides the steps NF-e calls share, from endpoint lookup and service naming to request checks
 * and answer reading, and a status query built on them. LerURL fills the address, service, action
 * and version fields that DefinirServico, Gerar and ValidarPedido read later, so the lookup must
 * precede them. PrepararServico saves the SSL type and header element that EncerrarServico puts
 * back, which makes the two a pair.
 */
#include "nfe/services/calls/nfe_web_service.h"

#include <filesystem>

#include "core/text/format.h"
#include "core/text/listas.h"
#include "core/types/regional.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/messages/status_recibo.h"
#include "nfe/services/transport/transporte_https.h"

namespace kvt::nfe {
namespace {

constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

}  // namespace

// The settings are held by reference to the owner's, so a change there is seen by the next step
// that reads them, and the owner must outlive the call object.
TNFeWebService::TNFeWebService(TKVTDFe& AOwner) : TDFeWebService(AOwner), FPConfiguracoesNFe(AOwner.Configuracoes()) {
  FPLayout = LayNfeStatusServico;
}

void TNFeWebService::Clear() {
  TDFeWebService::Clear();
  FPStatus = stIdle;
  // The SSL object is the component's, not this call's, so the setting is put back on at each
  // Clear.
  FPDFeOwner.SSL().SetUseCertificateHTTP(true);
}

void TNFeWebService::MudarStatus(TStatusKVTNFe status) {
  FPStatus = status;
  FPDFeOwner.SetStatus(status);
}

void TNFeWebService::PrepararServico() {
  // Both values are saved before the base preparation runs, so that EncerrarServico restores what
  // stood before the call.
  FOldSSLType = FPDFeOwner.SSL().SSLType();
  FOldHeaderElement = FPHeaderElement;
  try {
    TDFeWebService::PrepararServico();
  } catch (...) {
    // The component has not been told of the new status yet, so only this object's field goes back
    // to idle.
    FPStatus = stIdle;
    throw;
  }
  MudarStatus(FPStatus);
  // Only the working copy is emptied; FOldHeaderElement brings the header back for a later call in
  // an older layout.
  if (VersaoDoCabecalho() >= ve400) FPHeaderElement.clear();
}

void TNFeWebService::EncerrarServico() {
  FPDFeOwner.SSL().SetSSLType(FOldSSLType);
  FPHeaderElement = FOldHeaderElement;
  MudarStatus(stIdle);
}

TnfeVersaoDF TNFeWebService::VersaoDoCabecalho() const { return FPConfiguracoesNFe.Geral().VersaoDF(); }

std::string TNFeWebService::GerarVersaoDadosSoap() { return "<versaoDados>" + FPVersaoServico + "</versaoDados>"; }

std::string TNFeWebService::ChaveEstado(int cUF) const {
  switch (FPConfiguracoesNFe.Geral().FormaEmissao()) {
    case teSVCAN: return "SVC-AN";
    case teSVCRS: return "SVC-RS";
    default: return CodigoUFToUF(cUF);
  }
}

void TNFeWebService::LerURL(TnfeModeloDF modelo, int cUF, TnfeTipoAmbiente ambiente, double versao) {
  LerURL(modelo, ChaveEstado(cUF), ambiente, versao);
}

void TNFeWebService::LerURL(TnfeModeloDF modelo, const std::string& estado, TnfeTipoAmbiente ambiente, double versao) {
  // Cleared first so that values of an earlier lookup cannot pass for this one's.
  FPVersaoServico.clear();
  FPURL.clear();
  FPServico.clear();
  FPSoapAction.clear();
  FPDFeOwner.LerServicoDeParams(ModeloDFToPrefixo(modelo), estado, ambiente, LayOutToServico(FPLayout), versao, FPURL,
                                FPServico, FPSoapAction);
  FPVersaoServico = core::Format("%.2f", versao);
  // A decimal comma from the formatting becomes a point: "3,10" turns into "3.10", the form used
  // in the request's version and in schema file names.
  for (char& c : FPVersaoServico) {
    if (c == ',') c = '.';
  }
}

void TNFeWebService::DefinirURL() {
  const TWebServicesConf& ws = FPConfiguracoesNFe.WebServices();
  LerURL(FPConfiguracoesNFe.Geral().ModeloDF(), ws.UFCodigo(), ws.Ambiente(),
         VersaoDFToDbl(FPConfiguracoesNFe.Geral().VersaoDF()));
}

std::string TNFeWebService::Wsdl(const std::string& servico) const {
  const std::string base = MontarURLWsdl();
  // A base of just "/wsdl/" has no namespace in front, so the NF-e namespace is supplied.
  return (base == "/wsdl/" ? std::string(kNamespaceNFe) + "/wsdl/" : base) + servico;
}

// The namespace is settled before the action, which may be built on it. In layout 4.00 with both
// fields empty, "NFeStatusServico4" and "/nfeStatusServicoNF" give an action ending in
// "/wsdl/NFeStatusServico4/nfeStatusServicoNF". If the table gave only the namespace, the action
// is built on that one.
void TNFeWebService::DefinirServico(const std::string& servico, const std::string& acao) {
  if (VersaoDoCabecalho() < ve400) {
    FPServico.clear();
    FPSoapAction.clear();
  }
  if (FPServico.empty()) FPServico = Wsdl(servico);
  if (FPSoapAction.empty()) FPSoapAction = acao.empty() ? FPServico : FPServico + acao;
}

void TNFeWebService::EscolherServico(const char* servico4, const char* acao4, const char* servicoBahia,
                                     const char* acaoBahia, const char* servicoAntigo) {
  // The names follow the settings' version, whereas DefinirServico decides by VersaoDoCabecalho,
  // which a derived call may override.
  if (FPConfiguracoesNFe.Geral().VersaoDF() >= ve400) {
    DefinirServico(servico4, acao4);
  } else if (NomesDaBahia()) {
    DefinirServico(servicoBahia, acaoBahia);
  } else {
    DefinirServico(servicoAntigo, "");
  }
}

bool TNFeWebService::NomesDaBahia() const {
  const TGeralConfNFe& geral = FPConfiguracoesNFe.Geral();
  return FPConfiguracoesNFe.WebServices().UFCodigo() == 29 && geral.ModeloDF() == moNFe && geral.VersaoDF() == ve310 &&
         geral.FormaEmissao() == teNormal;
}

void TNFeWebService::Perfil(TStatusKVTNFe status, TLayOut layout, const char* arqEnv, const char* arqResp) {
  // The qualified call matters: a plain Clear() would dispatch to the derived Clear, which calls
  // Perfil again without end. It also has to come before the assignments, as it sets the status to
  // idle.
  TNFeWebService::Clear();
  FPStatus = status;
  FPLayout = layout;
  FPArqEnv = arqEnv;
  FPArqResp = arqResp;
}

// The answer element's name differs between service versions, so callers list the candidates; the
// result is empty when none has content.
std::string TNFeWebService::PrimeiraResposta(std::initializer_list<const char*> nomes) const {
  for (const char* nome : nomes) {
    std::string conteudo = SepararResposta(nome);
    if (!conteudo.empty()) return conteudo;
  }
  return {};
}

std::string TNFeWebService::PedidoAprovado(const TGerador& gerador, bool semAlertas, const std::string& raiz) {
  // Alerts are judged first, so a request with alerts never reaches the schema check.
  if (!semAlertas) throw EKVTNFeException(gerador.MensagemDosAlertas());
  ValidarPedido(gerador.ArquivoFormatoXML, raiz);
  return gerador.ArquivoFormatoXML;
}

void TNFeWebService::ValidarPedido(const std::string& xml, const std::string& raiz) {
  const std::filesystem::path pasta = FPConfiguracoesNFe.Arquivos().PathSchemas();
  // Without a schema folder, or without the file for this root and version, the request passes
  // unchecked. For "consStatServ" in version "4.00" the file sought is consStatServ_v4.00.xsd. The
  // error_code form makes a failed file lookup count as no file instead of throwing.
  if (!pasta.empty()) {
    const std::filesystem::path schema = pasta / (raiz + "_v" + FPVersaoServico + ".xsd");
    std::error_code erro;
    if (std::filesystem::is_regular_file(schema, erro)) {
      std::string queixas;
      if (!FPDFeOwner.SSL().Validar(xml, schema, queixas)) throw EKVTNFeException(queixas);
    }
  }
}

void TNFeWebService::LerResposta(TRespostaNFe& leitor, bool lida) const {
  // The caller has already run the reader and passes its result as `lida`; this only turns a
  // failure into the exception.
  if (!lida) throw EKVTDFeResultadoIncerto("Resposta do webservice ilegível: " + leitor.MsgErro);
}

std::string TNFeWebService::DataHora(core::DateTime valor, bool mesmoZerada) {
  // A serial of 0 stands for no date.
  if (valor.Serial() == 0 && !mesmoZerada) return {};
  const core::RegionalFormat formato;
  return formato.FormatDate(valor) + " " + formato.FormatTime(valor);
}

// ---- Status ----------------------------------------------------------------

void TNFeStatusServico::Clear() {
  Perfil(stNFeStatusServico, LayNfeStatusServico, "ped-sta", "sta");
  Fversao.clear();
  FverAplic.clear();
  FcStat = 0;
  FxMotivo.clear();
  FdhRecbto = {};
  FTMed = 0;
  FdhRetorno = {};
  FxObs.clear();
  // The configured environment and state stand in until an answer supplies its own.
  FtpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
}

void TNFeStatusServico::DefinirURL() { TNFeWebService::DefinirURL(); }

void TNFeStatusServico::DefinirServicoEAction() {
  EscolherServico("NFeStatusServico4", "/nfeStatusServicoNF", "NfeStatusServico", "/NfeStatusServicoNF",
                  "NfeStatusServico2");
}

void TNFeStatusServico::DefinirDadosMsg() {
  TConsStatServ pedido;
  pedido.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  pedido.cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  // This request is not signed, so Gerar's checked text is used as it is.
  FPDadosMsg = Gerar(pedido, "consStatServ");
}

bool TNFeStatusServico::TratarResposta() {
  FPRetWS = PrimeiraResposta({"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"});
  ExigirResposta();
  TRetConsStatServ retorno;
  retorno.Leitor.SetArquivo(FPRetWS);
  LerResposta(retorno, retorno.LerXml());
  Fversao = retorno.versao;
  FtpAmb = retorno.tpAmb;
  FverAplic = retorno.verAplic;
  FcStat = retorno.cStat;
  FxMotivo = retorno.xMotivo;
  FcUF = retorno.cUF;
  FTMed = retorno.tMed;
  FdhRecbto = retorno.dhRecbto;
  FdhRetorno = retorno.dhRetorno;
  FxObs = retorno.xObs;
  FPMsg = FxMotivo + "\r\n" + FxObs;
  TWebServicesConf& ws = FPConfiguracoesNFe.WebServices();
  // Writes to the component's shared settings, whatever the status returned. An FTMed of 3 sets
  // 3000; a negative one is taken as 0 before the cast, which would otherwise make it a huge
  // unsigned number.
  if (ws.AjustaAguardaConsultaRet()) ws.SetAguardarConsultaRet(static_cast<unsigned>(FTMed > 0 ? FTMed : 0) * 1000u);
  // Any status but 107 returns false, with the fields above already filled for the caller to read.
  return FcStat == 107;
}

std::string TNFeStatusServico::MontarMsgLog() {
  return core::Format(
      "Versão Layout: %s \r\nAmbiente: %s\r\nVersão Aplicativo: %s \r\nStatus Código: %s\r\nStatus Descrição: "
      "%s\r\nUF: %s\r\nRecebimento: %s\r\nTempo Médio: %s\r\nRetorno: %s\r\nObservação: %s\r\n",
      Fversao, TipoAmbienteToStr(FtpAmb), FverAplic, std::to_string(FcStat), FxMotivo, CodigoUFToUF(FcUF),
      DataHora(FdhRecbto), std::to_string(FTMed), DataHora(FdhRetorno), FxObs);
}

// The text is fixed, so the exception's own message does not appear in it.
std::string TNFeStatusServico::MontarMsgErro(const std::exception& /*E*/) {
  return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace kvt::nfe
