/*
 * Extracts company, taxpayer number and authority from certificate names, and judges and prints a
 * validity period. The name setters run the extractors, so the derived fields follow the names
 * without a separate call. The validity check takes the current time as an argument, which must be
 * UTC like the stored dates.
 */
#include "nfe/services/ssl/dados_certificado.h"

#include <cstdio>
#include <ctime>

#include "core/text/ascii.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/validators/validators.h"

namespace kvt::nfe {
namespace {

constexpr std::string_view kCN = "CN=";
constexpr std::size_t kDigitosCNPJ = 14;

// The text from after "CN=" up to the first of `fins` found after it.
std::string AteOPrimeiro(std::string_view nome, std::initializer_list<std::string_view> fins) {
  const std::size_t inicio = nome.find(kCN);
  if (inicio == std::string_view::npos) return {};
  const std::string_view resto = nome.substr(inicio + kCN.size());
  // The order of `fins` is a priority, not a position: with ":" before ",", the name "CN=A,O=B:C"
  // gives "A,O=B", although the comma comes first.
  for (const std::string_view fim : fins) {
    const std::size_t pos = resto.find(fim);
    if (pos != std::string_view::npos) return std::string(resto.substr(0, pos));
  }
  return std::string(resto);
}

}  // namespace

void TDadosCertificado::SetSubjectName(const std::string& v) {
  // Returning early for an unchanged subject also preserves a number stored through SetCNPJ, which
  // the lines below would overwrite.
  if (v == subjectName_) return;
  subjectName_ = v;
  razaoSocial_ = GetRazaoSocialFromSubjectName(v);
  cnpj_ = GetCNPJFromSubjectName(v);
}

void TDadosCertificado::SetIssuerName(const std::string& v) {
  if (v == issuerName_) return;
  issuerName_ = v;
  certificadora_ = GetCertificadoraFromIssuerName(v);
}

std::string GetRazaoSocialFromSubjectName(std::string_view subjectName) {
  return AteOPrimeiro(subjectName, {":", ","});
}

std::string GetCNPJFromSubjectName(std::string_view subjectName) {
  const std::size_t inicio = subjectName.find(kCN);
  if (inicio == std::string_view::npos) return {};
  const std::size_t doisPontos = subjectName.find(':', inicio);
  if (doisPontos == std::string_view::npos) return {};
  std::string digitos;
  // For "CN=ACME:12345678909,OU=X" the 14 characters are "12345678909,OU"; dropping the non-digits
  // leaves the 11 of a CPF. A colon at the very end gives an empty slice, not an exception.
  for (const char c : subjectName.substr(doisPontos + 1, kDigitosCNPJ)) {
    if (c >= '0' && c <= '9') digitos += c;
  }
  return ValidarCNPJCPF(digitos) ? digitos : std::string{};
}

std::string GetCertificadoraFromIssuerName(std::string_view issuerName) {
  // Cutting "CN=AC EXEMPLO RFB v5" at "RFB" leaves a trailing blank, hence the trim.
  return core::Trim(AteOPrimeiro(issuerName, {"RFB", ","}));
}

namespace {

std::string DataHoraUtc(const core::DateTime& momento) {
  const core::DateParts d = momento.Date();
  const core::TimeParts t = momento.Time();
  char texto[32];
  std::snprintf(texto, sizeof texto, "%02d/%02d/%04d %02d:%02d:%02d", d.day, d.month, d.year, t.hour, t.minute,
                t.second);
  return texto;
}

}  // namespace

core::DateTime AgoraUtc() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return core::DateTime::FromParts({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, {tm.tm_hour, tm.tm_min, tm.tm_sec});
}

std::string TextoValidade(const TDadosCertificado& dados) {
  return DataHoraUtc(dados.DataInicio) + " a " + DataHoraUtc(dados.DataVenc) + " (UTC)";
}

bool CertificadoEmVigor(const TDadosCertificado& dados, const core::DateTime& agoraUtc) {
  // Both ends count as valid: the certificate still passes at the exact second of DataVenc.
  return !(agoraUtc < dados.DataInicio) && !(dados.DataVenc < agoraUtc);
}

void ExigirCertificadoEmVigor(const TDadosCertificado& dados, const core::DateTime& agoraUtc) {
  if (CertificadoEmVigor(dados, agoraUtc)) return;
  // Outside the period, not being before its start can only mean being past its end.
  const bool antes = agoraUtc < dados.DataInicio;
  throw EKVTDFeException(std::string(antes ? "Certificado Digital ainda não é válido" : "Certificado Digital vencido") +
                         ": validade de " + TextoValidade(dados) + ".");
}

}  // namespace kvt::nfe
