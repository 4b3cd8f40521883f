#pragma once
// A company certificate with its private key, opened from PKCS#12 (the A1
// form: a file or its bytes) with OpenSSL, and the data the fiscal
// component reads of it.

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "nfe/services/ssl/dados_certificado.h"
#include "nfe/services/ssl/senha_protegida.h"

namespace kvt::nfe {

struct LiberarX509 {
  void operator()(X509* x) const { X509_free(x); }
};
struct LiberarChave {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct LiberarCadeia {
  void operator()(STACK_OF(X509) * c) const { sk_X509_pop_free(c, X509_free); }
};
struct LiberarStore {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct LiberarStoreCtx {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
using X509Ptr = std::unique_ptr<X509, LiberarX509>;
using StorePtr = std::unique_ptr<X509_STORE, LiberarStore>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, LiberarStoreCtx>;
using ChavePtr = std::unique_ptr<EVP_PKEY, LiberarChave>;
using CadeiaPtr = std::unique_ptr<STACK_OF(X509), LiberarCadeia>;

class TCertificadoOpenSSL {
 public:
  // A wrong password, bytes that are no PKCS#12, or one without a
  // certificate or a private key raise EKVTDFeException with a clear text.
  static TCertificadoOpenSSL DoPKCS12(std::string_view dados, const TSenhaProtegida& senha);
  static TCertificadoOpenSSL DoArquivoPKCS12(const std::filesystem::path& arquivo, const TSenhaProtegida& senha);
  // A certificate whose private key stays on a token (the A3 form): `dono`
  // keeps alive whatever the key needs to sign (the token's module).
  static TCertificadoOpenSSL DoToken(X509Ptr certificado, ChavePtr chave, std::shared_ptr<void> dono);

  X509* Certificado() const { return certificado_.get(); }
  EVP_PKEY* Chave() const { return chave_.get(); }
  // The authorities the PKCS#12 carried besides the certificate (may be null).
  STACK_OF(X509) * Cadeia() const { return cadeia_.get(); }

  // Serial, names, CNPJ (from the subject, else from the ICP-Brasil field),
  // start and end of validity, thumbprint and DER; Tipo A1, or A3 for a
  // token.
  TDadosCertificado Dados() const;

 private:
  // Declared first so that it goes last, after the key that needs it.
  std::shared_ptr<void> dono_;
  TSSLTipoCertificado tipo_ = tpcA1;
  X509Ptr certificado_;
  ChavePtr chave_;
  CadeiaPtr cadeia_;
};

// A serial number as the settings and the database keep it: without
// blanks, upper-cased.
std::string NormalizarNumeroSerie(std::string_view numeroSerie);

// The data of any certificate (the type left unknown).
TDadosCertificado LerDadosCertificado(X509* certificado);

// The CNPJ (or CPF) of the ICP-Brasil fields of the subject's alternative
// names; empty when the certificate has none.
std::string CNPJDoCampoICPBrasil(X509* certificado);

// Compares the document's taxpayer number with the certificate's. A CNPJ
// passes when the company root (the first eight digits) is the same, so
// branches pass; a CPF must be the certificate's own. Fails closed: a
// certificate whose number cannot be read raises.
void ValidarCNPJCertificado(std::string_view documento, std::string_view documentoCertificado);

}  // namespace kvt::nfe
