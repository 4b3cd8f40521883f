#pragma once
// The one object through which the fiscal-document component reaches the
// certificate, signatures and HTTPS. It holds what the settings keep in
// step with it (the provider choices, where the certificate comes from, its
// password, the proxy and the transport's limits), the certificate once
// loaded, and the sending of SOAP envelopes.

#include <functional>
#include <memory>
#include <string>

#include "nfe/services/ssl/certificado_openssl.h"
#include "nfe/services/ssl/escolhas_ssl.h"
#include "nfe/services/ssl/senha_protegida.h"

namespace kvt::nfe {

class TDFeSSL {
 public:
  TSSLCryptLib SSLCryptLib() const { return escolhas_.crypt; }
  TSSLHttpLib SSLHttpLib() const { return escolhas_.http; }
  TSSLXmlSignLib SSLXmlSignLib() const { return escolhas_.xmlSign; }
  void SetSSLCryptLib(TSSLCryptLib v) { escolhas_.crypt = v; }
  void SetSSLHttpLib(TSSLHttpLib v) { escolhas_.http = v; }
  void SetSSLXmlSignLib(TSSLXmlSignLib v) { escolhas_.xmlSign = v; }
  TSSLType SSLType() const { return sslType_; }
  void SetSSLType(TSSLType v) { sslType_ = v; }

  // The certificate: a PKCS#12 file, its bytes, or the serial number of one
  // kept in the database or on a token.
  // Each change unloads a loaded certificate.
  const std::string& ArquivoPFX() const { return arquivoPFX_; }
  void SetArquivoPFX(const std::string& v);
  const std::string& DadosPFX() const { return dadosPFX_; }
  void SetDadosPFX(const std::string& v);
  const std::string& NumeroSerie() const { return numeroSerie_; }
  void SetNumeroSerie(const std::string& v);
  const TSenhaProtegida& Senha() const { return senha_; }
  void SetSenha(const TSenhaProtegida& v);

  // Opens the certificate kept (sealed) under a serial number; the server
  // sets it to the database's store. Without one a serial cannot be loaded.
  using CarregadorPorSerie =
      std::function<TCertificadoOpenSSL(const std::string& numeroSerie, const TSenhaProtegida& senha)>;
  void SetCarregadorPorSerie(CarregadorPorSerie v) { carregadorPorSerie_ = std::move(v); }

  // Loads the certificate from the PKCS#12 bytes, else the file, else the
  // serial number; EKVTDFeException when none is given or it cannot be opened.
  void CarregarCertificado();
  void CarregarCertificadoSeNecessario();
  void DescarregarCertificado() { certificado_.reset(); }
  bool CertificadoLido() const { return certificado_ != nullptr; }
  // The loaded certificate (loading it first).
  const TCertificadoOpenSSL& Certificado();
  core::DateTime CertDataVenc();

  // The authorities trusted for the tax authorities' servers (the
  // ICP-Brasil chain, PEM); empty: the system's store.
  const std::string& ArquivoCA() const { return arquivoCA_; }
  void SetArquivoCA(const std::string& v) { arquivoCA_ = v; }
  bool UseCertificateHTTP() const { return useCertificateHTTP_; }
  void SetUseCertificateHTTP(bool v) { useCertificateHTTP_ = v; }

  // Posts the envelope and returns the answer (transport/transporte_https.h
  // says what raises and how); an empty MIME type is SOAP 1.2's. The codes
  // of the last exchange stay readable, also after a failure.
  std::string Enviar(const std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                     const std::string& AMimeType);
  int HTTPResultCode() const { return httpResultCode_; }
  int InternalErrorCode() const { return internalErrorCode_; }

  const std::string& ProxyHost() const { return proxyHost_; }
  void SetProxyHost(const std::string& v) { proxyHost_ = v; }
  const std::string& ProxyPort() const { return proxyPort_; }
  void SetProxyPort(const std::string& v) { proxyPort_ = v; }
  const std::string& ProxyUser() const { return proxyUser_; }
  void SetProxyUser(const std::string& v) { proxyUser_ = v; }
  const TSenhaProtegida& ProxyPass() const { return proxyPass_; }
  void SetProxyPass(const TSenhaProtegida& v) { proxyPass_ = v; }

  // Milliseconds a call may take.
  int TimeOut() const { return timeOut_; }
  void SetTimeOut(int v) { timeOut_ = v; }
  // Kept for the settings files that carry it: a call never outlives its
  // caller here, so it changes nothing.
  bool TimeOutPorThread() const { return timeOutPorThread_; }
  void SetTimeOutPorThread(bool v) { timeOutPorThread_ = v; }

 private:
  EscolhasSSL escolhas_{cryNone, httpNone, xsNone};
  TSSLType sslType_ = LT_all;
  std::string arquivoPFX_;
  std::string dadosPFX_;
  std::string numeroSerie_;
  TSenhaProtegida senha_;
  std::string proxyHost_;
  std::string proxyPort_;
  std::string proxyUser_;
  TSenhaProtegida proxyPass_;
  int timeOut_ = 5000;
  bool timeOutPorThread_ = false;
  CarregadorPorSerie carregadorPorSerie_;
  std::unique_ptr<TCertificadoOpenSSL> certificado_;
  std::string arquivoCA_;
  bool useCertificateHTTP_ = true;
  int httpResultCode_ = 0;
  int internalErrorCode_ = 0;
};

}  // namespace kvt::nfe
