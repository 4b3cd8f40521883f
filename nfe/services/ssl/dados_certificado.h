#pragma once
// The data of one certificate as the fiscal component shows and compares
// it, and the readers of the names ICP-Brasil certificates carry: the
// company's name and CNPJ in the subject ("CN=NAME:CNPJ"), the issuing
// authority in the issuer.

#include <string>
#include <string_view>

#include "core/types/date_time.h"
#include "nfe/model/codes/enumerado.h"

namespace kvt::nfe {

#define KVT_SSL_TIPO_CERTIFICADO(X) X(tpcDesconhecido) X(tpcA1) X(tpcA3)
KVT_NFE_ENUM(TSSLTipoCertificado, KVT_SSL_TIPO_CERTIFICADO)

class TDadosCertificado {
 public:
  // Setting another subject also sets the company's name and CNPJ from it;
  // setting another issuer also sets the authority.
  const std::string& SubjectName() const { return subjectName_; }
  void SetSubjectName(const std::string& v);
  const std::string& IssuerName() const { return issuerName_; }
  void SetIssuerName(const std::string& v);
  const std::string& RazaoSocial() const { return razaoSocial_; }
  const std::string& CNPJ() const { return cnpj_; }
  void SetCNPJ(const std::string& v) { cnpj_ = v; }
  const std::string& Certificadora() const { return certificadora_; }

  std::string ThumbPrint;   // SHA-1 of the DER, upper-case hexadecimal
  std::string NumeroSerie;  // upper-case hexadecimal
  core::DateTime DataInicio;  // start of validity, UTC
  core::DateTime DataVenc;    // end of validity, UTC
  TSSLTipoCertificado Tipo = tpcDesconhecido;
  std::string DERBase64;

  void Clear() { *this = TDadosCertificado{}; }

 private:
  std::string subjectName_;
  std::string issuerName_;
  std::string razaoSocial_;
  std::string cnpj_;
  std::string certificadora_;
};

// The system clock in UTC, the time a certificate's validity is read in.
core::DateTime AgoraUtc();
// "dd/mm/aaaa hh:nn:ss a dd/mm/aaaa hh:nn:ss (UTC)": the certificate's validity.
std::string TextoValidade(const TDadosCertificado& dados);
// Whether `agoraUtc` lies within the certificate's validity.
bool CertificadoEmVigor(const TDadosCertificado& dados, const core::DateTime& agoraUtc);
// EKVTDFeException with the validity when `agoraUtc` lies outside it: a
// certificate not yet valid or expired signs nothing and opens no
// connection (the authority would refuse both).
void ExigirCertificadoEmVigor(const TDadosCertificado& dados, const core::DateTime& agoraUtc);

// The text after "CN=" up to the next ":" (else ",", else the end); empty
// without "CN=".
std::string GetRazaoSocialFromSubjectName(std::string_view subjectName);
// The digits among the 14 characters after the ":" that follows "CN=",
// kept only when they form a valid CNPJ or CPF.
std::string GetCNPJFromSubjectName(std::string_view subjectName);
// The trimmed text after "CN=" up to the next "RFB" (else ",", else the end).
std::string GetCertificadoraFromIssuerName(std::string_view issuerName);

}  // namespace kvt::nfe
