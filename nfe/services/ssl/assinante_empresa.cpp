/*
 * Decides whether the certificate carried by a signature speaks for a given company or for the
 * emitter of a note. Both checks decode the DER bytes and compare the holder first, then differ.
 * AssinanteDaEmpresa wants the exact CNPJ and builds a chain with OpenSSL, while
 * ConferirAssinanteDoEmitente also takes another establishment and leaves the chain to
 * ConferirNaHierarquia at the emission time.
 */
#include "nfe/services/ssl/assinante_empresa.h"

#include <openssl/x509_vfy.h>

#include <memory>

#include "core/text/format.h"
#include "nfe/services/ssl/certificado_openssl.h"

namespace kvt::nfe {
namespace {


// Whether `certificado` chains to the trusted authorities; the failure's
// text in `motivo`.
bool CadeiaConfiavel(X509* certificado, const std::string& arquivoCA, std::string& motivo) {
  StorePtr confiaveis(X509_STORE_new());
  const bool carregado =
      confiaveis && (arquivoCA.empty() ? X509_STORE_set_default_paths(confiaveis.get()) == 1
                                       : X509_STORE_load_file(confiaveis.get(), arquivoCA.c_str()) == 1);
  StoreCtxPtr contexto(X509_STORE_CTX_new());
  // A store that fails to load refuses the certificate. The null argument means no extra
  // intermediates are supplied, so each issuer in the chain has to be found in the store itself.
  if (!carregado || !contexto || X509_STORE_CTX_init(contexto.get(), confiaveis.get(), certificado, nullptr) != 1) {
    motivo = "as autoridades certificadoras confiáveis não puderam ser lidas";
    return false;
  }
  // Must be set before verifying; an expired certificate can then still pass.
  X509_STORE_CTX_set_flags(contexto.get(), X509_V_FLAG_NO_CHECK_TIME);
  if (X509_verify_cert(contexto.get()) == 1) return true;
  motivo = core::Format("o certificado não é de uma autoridade certificadora confiável (%s)",
                        X509_verify_cert_error_string(X509_STORE_CTX_get_error(contexto.get())));
  return false;
}

// The signer's certificate read from its DER bytes; null with the reason
// in `motivo`.
X509Ptr LerAssinante(std::string_view certificadoDER, std::string& motivo) {
  // d2i_X509 advances the pointer it is given, so it gets a local one.
  const auto* bytes = reinterpret_cast<const unsigned char*>(certificadoDER.data());
  X509Ptr assinante(d2i_X509(nullptr, &bytes, static_cast<long>(certificadoDER.size())));
  if (!assinante) motivo = "o certificado da assinatura não pôde ser lido";
  return assinante;
}

// Whether the certificate names `titular` in its subject and in its
// ICP-Brasil field, where it has one; with `raiz`, a CNPJ of the same
// 8-digit root (another establishment of the same company) is the same.
bool NomeiaTitular(X509* certificado, std::string_view titular, bool raiz) {
  const auto mesmo = [&](const std::string& cnpj) {
    if (cnpj == titular) return true;
    // 12345678000100 and 12345678000200 share the root 12345678 and match. The length test keeps
    // an 11-digit CPF out of this comparison.
    return raiz && cnpj.size() == 14 && titular.size() == 14 && cnpj.substr(0, 8) == titular.substr(0, 8);
  };
  const std::string campoICP = CNPJDoCampoICPBrasil(certificado);
  // The subject must always match; a filled ICP-Brasil field that names someone else still refuses
  // the certificate.
  return mesmo(LerDadosCertificado(certificado).CNPJ()) && (campoICP.empty() || mesmo(campoICP));
}

}  // namespace

bool AssinanteDaEmpresa(std::string_view certificadoDER, X509* propria, std::string_view cnpj,
                        const std::string& arquivoCA, std::string& motivo) {
  X509Ptr assinante = LerAssinante(certificadoDER, motivo);
  if (!assinante) return false;
  // The company's own certificate is accepted at once, with neither holder nor chain checked.
  if (propria != nullptr && X509_cmp(assinante.get(), propria) == 0) return true;
  if (!NomeiaTitular(assinante.get(), cnpj, false)) {
    motivo = core::Format("o certificado da assinatura é de %s, não do CNPJ %s",
                          LerDadosCertificado(assinante.get()).SubjectName(), std::string(cnpj));
    return false;
  }
  return CadeiaConfiavel(assinante.get(), arquivoCA, motivo);
}

AssinanteDoEmitente ConferirAssinanteDoEmitente(std::string_view certificadoDER, std::string_view emitente,
                                                const std::string& arquivoHierarquia, std::time_t emissao,
                                                const std::string& emissaoTexto) {
  AssinanteDoEmitente r;
  X509Ptr certificado = LerAssinante(certificadoDER, r.motivo);
  if (!certificado) {
    r.recusa = AssinanteDoEmitente::Recusa::Ilegivel;
    return r;
  }
  // Filled before the holder check, so that a refusal can also tell whose certificate it was.
  r.assinante = LerDadosCertificado(certificado.get()).SubjectName();
  if (!NomeiaTitular(certificado.get(), emitente, true)) {
    r.recusa = AssinanteDoEmitente::Recusa::OutroTitular;
    r.motivo = "o certificado não é do emitente nem de outro estabelecimento dele";
    return r;
  }
  r.hierarquia = ConferirNaHierarquia(certificado.get(), arquivoHierarquia, emissao, emissaoTexto, r.motivo);
  // `recusa` starts as Nenhuma, which Aceito() reads as accepted, so each failing path has to set
  // it.
  if (r.hierarquia != RecusaHierarquia::Nenhuma) r.recusa = AssinanteDoEmitente::Recusa::Hierarquia;
  return r;
}

}  // namespace kvt::nfe
