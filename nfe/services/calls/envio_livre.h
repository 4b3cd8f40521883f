#pragma once
// Sending a request text the caller supplies, to a URL and SOAP action the
// caller supplies, with the company's certificate. Because the text goes
// unchecked and the certificate goes with it, the URL must be one of the
// service-URL table's hosts (scheme, host and port alike); any other is
// refused before anything is sent. No request of the server reaches it.

#include <string>

#include "nfe/services/calls/nfe_web_service.h"

namespace kvt::nfe {

class TNFeEnvioWebService : public TNFeWebService {
 public:
  explicit TNFeEnvioWebService(TKVTDFe& AOwner);

  void Clear() override;

  std::string XMLEnvio;
  std::string URLEnvio;
  std::string SoapActionEnvio;

  // The versao attribute of the request's root.
  const std::string& Versao() const { return FVersao; }

 protected:
  std::string NomeClasse() const override { return "TNFeEnvioWebService"; }
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  std::string GerarVersaoDadosSoap() override;
  bool TratarResposta() override;
  std::string MontarMsgErro(const std::exception& E) override;

 private:
  std::string FVersao;
};

// "scheme://host:port" of an http(s) URL, lower case, the port written out
// (443, 80 when absent); empty for anything else, user information
// included.
std::string OrigemDaURL(const std::string& url);

}  // namespace kvt::nfe
