/*
 * Sends a text supplied by the caller to an address also supplied by the caller, after matching
 * that address against the service table. DefinirURL compares origins built by OrigemDaURL and
 * throws on a mismatch, leaving FPURL empty. DefinirDadosMsg passes the text on as it came and
 * reads only its version, which GerarVersaoDadosSoap puts in the SOAP data.
 */
#include "nfe/services/calls/envio_livre.h"

#include <libxml/tree.h>

#include <set>

#include "core/text/ascii.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/texto_libxml.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/soap/envelope_soap.h"

namespace kvt::nfe {

std::string OrigemDaURL(const std::string& url) {
  const std::string texto = core::Trim(url);
  const std::size_t separador = texto.find("://");
  if (separador == std::string::npos) return {};
  std::string esquema = core::UpperAscii(texto.substr(0, separador));
  if (esquema != "HTTPS" && esquema != "HTTP") return {};
  const std::size_t inicio = separador + 3;
  const std::size_t fim = texto.find_first_of("/?#", inicio);
  std::string autoridade = texto.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
  // User information, backslashes and blanks are refused because URL parsers can disagree on which
  // host such a text names.
  if (autoridade.empty() || autoridade.find_first_of("@\\ \t") != std::string::npos) return {};
  for (char& c : autoridade) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Writing the port out lets equal origins compare equal: "Host" under HTTPS and "host:443" both
  // end as "host:443".
  if (autoridade.find(':') == std::string::npos) autoridade += esquema == "HTTPS" ? ":443" : ":80";
  // The subtraction works because esquema can only be "HTTP" or "HTTPS" here, capitals throughout.
  for (char& c : esquema) c = static_cast<char>(c - 'A' + 'a');
  return esquema + "://" + autoridade;
}

TNFeEnvioWebService::TNFeEnvioWebService(TKVTDFe& AOwner) : TNFeWebService(AOwner) { TNFeEnvioWebService::Clear(); }

void TNFeEnvioWebService::Clear() {
  TNFeWebService::Clear();
  FPStatus = stEnvioWebService;
  FPArqEnv.clear();
  FPArqResp.clear();
  FVersao.clear();
}

void TNFeEnvioWebService::DefinirURL() {
  FPURL.clear();
  if (URLEnvio.empty()) return;  // the frame names the missing URL
  const std::string origem = OrigemDaURL(URLEnvio);
  std::set<std::string> conhecidas;
  // Every section counts, so a host listed for one state or environment is accepted for all.
  // Values that are not URLs give an empty origin and are left out. Only the origin is compared;
  // the path stays the caller's choice.
  for (const TIniMemoria::Secao& secao : FPDFeOwner.TabelaServicos().Ini().Secoes()) {
    for (const TIniMemoria::Chave& chave : secao.chaves) {
      const std::string o = OrigemDaURL(chave.valor);
      if (!o.empty()) conhecidas.insert(o);
    }
  }
  if (origem.empty() || !conhecidas.contains(origem)) {
    throw EKVTNFeException("Endereço fora da tabela de serviços: " + URLEnvio);
  }
  FPURL = URLEnvio;
}

void TNFeEnvioWebService::DefinirServicoEAction() {
  FPSoapAction = SoapActionEnvio;
  FPServico = SoapActionEnvio;
}

void TNFeEnvioWebService::DefinirDadosMsg() {
  FVersao.clear();
  try {
    // Parsed just to find the version; without a root element or the attribute, FVersao stays
    // empty.
    const DocumentoXml documento = AnalisarXml(XMLEnvio);
    if (const xmlNode* raiz = xmlDocGetRootElement(documento.get())) FVersao = AtributoXml(raiz, "versao");
  } catch (const ErroXml&) {
    // The envelope refuses a text that is no XML, naming why.
  }
  FPDadosMsg = XMLEnvio;
}

std::string TNFeEnvioWebService::GerarVersaoDadosSoap() { return "<versaoDados>" + FVersao + "</versaoDados>"; }

bool TNFeEnvioWebService::TratarResposta() {
  FPRetWS = ConteudoDoCorpoSoap(FPLeituraRetorno);
  ExigirResposta();
  // No status is read from the body, so true means that a reply arrived, not that the service
  // accepted the request.
  return true;
}

std::string TNFeEnvioWebService::MontarMsgErro(const std::exception& /*E*/) {
  return "WebService: " + FPServico + "\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace kvt::nfe
