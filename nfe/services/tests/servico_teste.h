#pragma once
// A web service as the services built on the frame are: a status request
// to a URL the test gives, its answer read from "nfeResultMsg".

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nfe/services/soap/dfe_web_service.h"

namespace kvt::nfe::teste_servico {

inline constexpr const char* kNamespace = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";
inline constexpr const char* kDados =
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
    "<xServ>STATUS</xServ></consStatServ>";
inline constexpr const char* kRetorno =
    "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
    "<cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo></retConsStatServ>";

// The bytes of a file the component wrote (empty when it is missing).
inline std::string LerArquivo(const std::filesystem::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The authority's answer to the status request, in a SOAP 1.2 envelope.
inline std::string EnvelopeRetorno(const std::string& conteudo = kRetorno) {
  return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
         "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">" +
         conteudo + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

class TServicoTeste : public TDFeWebService {
 public:
  using TDFeWebService::TDFeWebService;

  std::string url = "https://127.0.0.1:1/ws/nfestatusservico4.asmx";
  std::string soapAction = std::string(kNamespace) + "/nfeStatusServicoNF";
  std::string dados = kDados;
  std::string arquivoEnvio, arquivoResposta;
  bool falharEmDefinirURL = false;
  bool falharEmDefinirDados = false;
  std::vector<std::string> passos;  // the overridden steps, as they ran

  void SemCabecalho() { FPHeaderElement.clear(); }

 protected:
  std::string NomeClasse() const override { return "TServicoTeste"; }
  void DefinirURL() override {
    passos.push_back("DefinirURL");
    if (falharEmDefinirURL) throw std::runtime_error("sem URL");
    FPURL = url;
    FPArqEnv = arquivoEnvio;
    FPArqResp = arquivoResposta;
  }
  void DefinirServicoEAction() override {
    FPServico = kNamespace;
    FPSoapAction = soapAction;
  }
  void DefinirDadosMsg() override {
    passos.push_back("DefinirDadosMsg");
    if (falharEmDefinirDados) throw std::runtime_error("sem dados");
    FPDadosMsg = dados;
  }
  std::string GerarVersaoDadosSoap() override { return "<versaoDados>4.00</versaoDados>"; }
  bool TratarResposta() override {
    passos.push_back("TratarResposta");
    FPRetWS = SepararResposta("nfeResultMsg");
    ExigirResposta();
    FPMsg = "ok";
    return true;
  }
  void EncerrarServico() override { passos.push_back("EncerrarServico"); }
};

}  // namespace kvt::nfe::teste_servico
