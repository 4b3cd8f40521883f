#pragma once
// The settings of the NF-e component: four groups (general, web services,
// certificate, files). Setters that matter to the signing and sending
// facade hand it the value at once, so the two never disagree. Settings
// files carry section "DFe" and section "NFe" (SessaoIni); passwords and
// the NFC-e security code are never written to them.

#include <filesystem>
#include <functional>
#include <string>

#include "nfe/services/settings/arquivos_conf.h"
#include "nfe/services/settings/certificados_conf.h"
#include "nfe/services/settings/geral_conf.h"
#include "nfe/services/settings/webservices_conf.h"

namespace kvt::nfe {

class TConfiguracoesNFe {
 public:
  // `ssl` is the component's facade (may be null); `pastaBase` stands for
  // the program's folder; `cnpjCertificado` answers the certificate's CNPJ
  // for folders by CNPJ; `relogio` dates folders (default: local time now).
  explicit TConfiguracoesNFe(TDFeSSL* ssl = nullptr, std::filesystem::path pastaBase = {},
                             std::function<std::string()> cnpjCertificado = {},
                             std::function<core::DateTime()> relogio = {});
  TConfiguracoesNFe(const TConfiguracoesNFe&) = delete;
  TConfiguracoesNFe& operator=(const TConfiguracoesNFe&) = delete;

  TGeralConfNFe& Geral() { return geral_; }
  const TGeralConfNFe& Geral() const { return geral_; }
  TWebServicesConf& WebServices() { return webServices_; }
  const TWebServicesConf& WebServices() const { return webServices_; }
  TCertificadosConf& Certificados() { return certificados_; }
  const TCertificadosConf& Certificados() const { return certificados_; }
  TArquivosConfNFe& Arquivos() { return arquivos_; }
  const TArquivosConfNFe& Arquivos() const { return arquivos_; }
  const std::string& SessaoIni() const { return sessaoIni_; }

  // "NFe" or "NFCe": the prefix of the service-URL table's sections.
  std::string NomeModeloDFe() const;

  void GravarIni(TIniMemoria& ini) const;
  // Through the setters, with the current values as defaults; a value the
  // setters refuse (an unknown state) raises their error.
  void LerIni(const TIniMemoria& ini);

 private:
  std::string sessaoIni_ = "NFe";
  TGeralConfNFe geral_;
  TWebServicesConf webServices_;
  TCertificadosConf certificados_;
  TArquivosConfNFe arquivos_;
};

}  // namespace kvt::nfe
