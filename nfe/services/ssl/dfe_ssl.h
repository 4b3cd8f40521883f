#pragma once
// The one object through which the fiscal-document component reaches the
// certificate, signatures and HTTPS: what the settings keep in step with it
// (the provider choices, where the certificate comes from, its password,
// the proxy and the transport's limits), the certificate it loads once and
// keeps until a certificate setting changes, signing, signature checks and
// schema validation, and the sending of SOAP envelopes.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "nfe/services/ssl/certificado_openssl.h"
#include "nfe/services/ssl/escolhas_ssl.h"
#include "nfe/services/ssl/hash_dfe.h"
#include "nfe/services/ssl/senha_protegida.h"

namespace kvt::core::db {
class Connection;
}

namespace kvt::nfe {

// Called before signing with the text to sign, which it may change (the
// changed text is what gets signed), and the element names of the call.
using TDFeSSLAntesDeAssinar = std::function<void(std::string& conteudoXML, std::string_view docElement,
                                                 std::string_view infElement, std::string_view signatureNode,
                                                 std::string_view selectionNamespaces, std::string_view idSignature)>;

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

  // Digest of new signatures.
  TSSLDgst SSLDgst() const { return sslDgst_; }
  void SetSSLDgst(TSSLDgst v) { sslDgst_ = v; }

  // The certificate: a PKCS#12 file, its bytes, or the serial number of one
  // kept in the database or on a token. Each change unloads the certificate
  // loaded before; a new file or serial also drops the bytes.
  const std::string& ArquivoPFX() const { return arquivoPFX_; }
  void SetArquivoPFX(const std::string& v);
  const std::string& DadosPFX() const { return dadosPFX_; }
  void SetDadosPFX(const std::string& v);
  // Kept without blanks and upper-cased.
  const std::string& NumeroSerie() const { return numeroSerie_; }
  void SetNumeroSerie(const std::string& v);
  // The PKCS#12 password, or the token's PIN.
  const TSenhaProtegida& Senha() const { return senha_; }
  void SetSenha(const TSenhaProtegida& v);
  // The database whose certificates a serial number is looked up in (the
  // caller's connection; none: only the token is asked).
  void SetConexao(core::db::Connection* conexao) { conexao_ = conexao; }
  // The token's PKCS#11 module: a serial number the database does not keep
  // is looked up on the token.
  const std::string& ModuloPKCS11() const { return moduloPKCS11_; }
  void SetModuloPKCS11(const std::string& v);

  // Loads the certificate: the PKCS#12 bytes, else the file, else the
  // serial number (the database first, then the token). Errors raise
  // EKVTDFeException and leave nothing loaded.
  void CarregarCertificado();
  void CarregarCertificadoSeNecessario();
  void DescarregarCertificado();
  bool CertificadoLido() const { return certificado_ != nullptr; }
  // The certificate with its key (loaded first when needed), which the
  // transport presents as client certificate.
  const TCertificadoOpenSSL& Certificado();
  // The same, refused (EKVTDFeException with its validity) unless the UTC
  // clock lies within its validity: every signature and every connection
  // with the certificate takes it from here.
  const TCertificadoOpenSSL& CertificadoEmVigor();
  // The UTC clock the validity is held against (default: the system's).
  using RelogioUtc = std::function<core::DateTime()>;
  void SetRelogioUtc(RelogioUtc relogio) { relogioUtc_ = std::move(relogio); }
  const TDadosCertificado& DadosCertificado();
  std::string CertNumeroSerie() { return DadosCertificado().NumeroSerie; }
  core::DateTime CertDataVenc() { return DadosCertificado().DataVenc; }
  std::string CertSubjectName() { return DadosCertificado().SubjectName(); }
  std::string CertRazaoSocial() { return DadosCertificado().RazaoSocial(); }
  std::string CertCNPJ() { return DadosCertificado().CNPJ(); }
  std::string CertIssuerName() { return DadosCertificado().IssuerName(); }
  std::string CertCertificadora() { return DadosCertificado().Certificadora(); }
  TSSLTipoCertificado CertTipo() { return DadosCertificado().Tipo; }
  // Compares the document's CNPJ (or CPF) with the certificate's; raises on
  // a difference or when the certificate's cannot be read.
  void ValidarCNPJCertificado(std::string_view cnpjDocumento);

  const TDFeSSLAntesDeAssinar& AntesDeAssinar() const { return antesDeAssinar_; }
  void SetAntesDeAssinar(TDFeSSLAntesDeAssinar v) { antesDeAssinar_ = std::move(v); }

  // Signs the element `infElement` (its Id attribute `idAttr`, "Id" when
  // empty) with an enveloped signature placed at the end of `docElement`.
  // `signatureNode` and `selectionNamespaces` are kept for the callers'
  // sake: the signature always goes into `docElement`.
  std::string Assinar(std::string_view conteudoXML, std::string_view docElement, std::string_view infElement,
                      std::string_view signatureNode = {}, std::string_view selectionNamespaces = {},
                      std::string_view idSignature = {}, std::string_view idAttr = {});
  // Signs every element `infElement` of the text (the events of a batch),
  // each with its own signature at the end of its nearest `docElement`.
  std::string AssinarCada(std::string_view conteudoXML, std::string_view docElement, std::string_view infElement);
  // Checks the signature beside `infElement` with the certificate it carries.
  bool VerificarAssinatura(std::string_view conteudoXML, std::string& msgErro, std::string_view infElement,
                           std::string_view signatureNode = {}, std::string_view selectionNamespaces = {},
                           std::string_view idSignature = {}, std::string_view idAttr = {});
  // Validates against the XSD file `arqSchema`; the complaints in `msgErro`.
  bool Validar(std::string_view conteudoXML, const std::filesystem::path& arqSchema, std::string& msgErro);

  // Digests (signed with the certificate's key when `assina`) and HMACs.
  std::string CalcHash(std::string_view dados, TSSLDgst digest, TSSLHashOutput modoSaida, bool assina = false);
  std::string CalcHMAC(std::string_view mensagem, std::string_view chave, TSSLDgst digest) const;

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
  TSSLDgst sslDgst_ = dgstSHA1;
  core::db::Connection* conexao_ = nullptr;
  RelogioUtc relogioUtc_;
  std::string moduloPKCS11_;
  std::unique_ptr<TCertificadoOpenSSL> certificado_;
  TDadosCertificado dadosCertificado_;
  TDFeSSLAntesDeAssinar antesDeAssinar_;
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
  std::string arquivoCA_;
  bool useCertificateHTTP_ = true;
  int httpResultCode_ = 0;
  int internalErrorCode_ = 0;
};

}  // namespace kvt::nfe
