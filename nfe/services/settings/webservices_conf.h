#pragma once
// The web-service group of the NF-e settings: the state and environment
// that choose the endpoints, the proxy and transport limits (kept in step
// with the facade), the batch-result waits and the service-URL table text.

#include <string>

#include "nfe/model/codes/documento.h"
#include "nfe/model/text/fuso_horario.h"
#include "nfe/model/ini/ini_memoria.h"
#include "nfe/services/ssl/dfe_ssl.h"

namespace kvt::nfe {

class TWebServicesConf {
 public:
  explicit TWebServicesConf(TDFeSSL* ssl) : ssl_(ssl) {}

  bool Visualizar() const { return visualizar_; }
  void SetVisualizar(bool v) { visualizar_ = v; }
  // Trimmed and upper-cased; anything but one of the 27 states raises
  // "UF inválida: " + the value and keeps the stored one.
  const std::string& UF() const { return uf_; }
  void SetUF(const std::string& v);
  int UFCodigo() const { return ufCodigo_; }
  TnfeTipoAmbiente Ambiente() const { return ambiente_; }
  void SetAmbiente(TnfeTipoAmbiente v) { ambiente_ = v; }
  int AmbienteCodigo() const;  // 1 production, 2 homologation

  const std::string& ProxyHost() const { return proxyHost_; }
  void SetProxyHost(const std::string& v);
  const std::string& ProxyPort() const { return proxyPort_; }
  void SetProxyPort(const std::string& v);
  const std::string& ProxyUser() const { return proxyUser_; }
  void SetProxyUser(const std::string& v);
  const TSenhaProtegida& ProxyPass() const { return proxyPass_; }
  void SetProxyPass(std::string_view v);

  // Milliseconds before the first batch-result query.
  unsigned AguardarConsultaRet() const { return aguardarConsultaRet_; }
  void SetAguardarConsultaRet(unsigned v) { aguardarConsultaRet_ = v; }
  int Tentativas() const { return tentativas_; }
  void SetTentativas(int v) { tentativas_ = v <= 0 ? kTentativasPadrao : v; }
  unsigned IntervaloTentativas() const { return intervaloTentativas_; }
  void SetIntervaloTentativas(unsigned v) { intervaloTentativas_ = v < kIntervaloMinimo ? kIntervaloMinimo : v; }
  bool AjustaAguardaConsultaRet() const { return ajustaAguardaConsultaRet_; }
  void SetAjustaAguardaConsultaRet(bool v) { ajustaAguardaConsultaRet_ = v; }
  bool Salvar() const { return salvar_; }
  void SetSalvar(bool v) { salvar_ = v; }
  // The service-URL table in INI text; empty until the component loads it.
  const std::string& Params() const { return params_; }
  void SetParams(const std::string& v) { params_ = v; }
  int TimeOut() const { return timeOut_; }
  void SetTimeOut(int v);
  bool TimeOutPorThread() const { return timeOutPorThread_; }
  void SetTimeOutPorThread(bool v);
  const std::string& QuebradeLinha() const { return quebradeLinha_; }
  void SetQuebradeLinha(const std::string& v) { quebradeLinha_ = v; }
  TTimeZoneConf& TimeZoneConf() { return timeZoneConf_; }
  const TTimeZoneConf& TimeZoneConf() const { return timeZoneConf_; }
  TSSLType SSLType() const { return sslType_; }
  void SetSSLType(TSSLType v);
  // The name the shipped table travels under.
  const std::string& ResourceName() const { return resourceName_; }
  void SetResourceName(const std::string& v) { resourceName_ = v; }

  void GravarIni(TIniMemoria& ini, std::string_view sessao) const;
  void LerIni(const TIniMemoria& ini, std::string_view sessao);

 private:
  static constexpr int kTentativasPadrao = 5;
  static constexpr unsigned kIntervaloMinimo = 1000;

  TDFeSSL* ssl_;
  bool visualizar_ = false;
  std::string uf_ = "SP";
  int ufCodigo_ = 35;
  TnfeTipoAmbiente ambiente_ = taHomologacao;
  std::string proxyHost_;
  std::string proxyPort_;
  std::string proxyUser_;
  TSenhaProtegida proxyPass_;
  unsigned aguardarConsultaRet_ = 0;
  int tentativas_ = kTentativasPadrao;
  unsigned intervaloTentativas_ = kIntervaloMinimo;
  bool ajustaAguardaConsultaRet_ = false;
  bool salvar_ = false;
  std::string params_;
  int timeOut_ = 5000;
  bool timeOutPorThread_ = false;
  std::string quebradeLinha_ = "|";
  TTimeZoneConf timeZoneConf_;
  TSSLType sslType_ = LT_all;
  std::string resourceName_ = "KVTNFeServicos";
};

}  // namespace kvt::nfe
