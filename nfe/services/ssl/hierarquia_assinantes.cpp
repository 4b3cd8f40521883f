/*
 * Checks a signer's certificate against the roots and intermediate authorities of one PEM bundle.
 * ConferirNaHierarquia has LerHierarquia split the bundle, lets OpenSSL build and verify the chain
 * at the given moment, then tests the key usage. Recusa turns an OpenSSL error into a kind of
 * refusal, and motivo is written only on refusal. The bundle is read again on every call, so a
 * changed file counts from the next check.
 */
#include "nfe/services/ssl/hierarquia_assinantes.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <memory>

#include "core/text/format.h"
#include "nfe/services/ssl/certificado_openssl.h"

namespace kvt::nfe {
namespace {

constexpr const char* kConfiguracao = "ArquivoCAAssinantesNFe (seção [NFE] das configurações)";

struct LiberarBIO {
  void operator()(BIO* b) const { BIO_free(b); }
};

// The bundle split as it is used: its self-signed certificates trusted,
// the others offered only to build the chain.
struct Hierarquia {
  StorePtr raizes{X509_STORE_new()};
  CadeiaPtr intermediarias{sk_X509_new_null()};
  int quantasRaizes = 0;
};

bool LerHierarquia(const std::string& arquivo, Hierarquia& h, std::string& motivo) {
  std::error_code erro;
  // The error_code overload reports a path that cannot be examined as false instead of throwing.
  if (arquivo.empty() || !std::filesystem::is_regular_file(arquivo, erro)) {
    motivo = core::Format(
        "não há arquivo de autoridades certificadoras para os assinantes das NF-e de fornecedores: "
        "indique em %s o arquivo PEM com as raízes e as autoridades intermediárias da ICP-Brasil",
        kConfiguracao);
    return false;
  }
  std::unique_ptr<BIO, LiberarBIO> bio(BIO_new_file(arquivo.c_str(), "r"));
  // The store and the stack of h were allocated by its initialisers, and a failure there is
  // noticed only here.
  if (!bio || !h.raizes || !h.intermediarias) {
    ERR_clear_error();
    motivo = core::Format("o arquivo de autoridades certificadoras de %s não pôde ser lido", kConfiguracao);
    return false;
  }
  while (X509* lido = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    X509Ptr certificado(lido);
    // The argument 1 makes OpenSSL verify the signature as well as compare the names, so a
    // certificate that merely names itself as issuer does not become an anchor.
    if (X509_self_signed(certificado.get(), 1) == 1) {
      // The store takes its own reference, so certificado still frees the one it holds.
      if (X509_STORE_add_cert(h.raizes.get(), certificado.get()) == 1) ++h.quantasRaizes;
    } else if (sk_X509_push(h.intermediarias.get(), certificado.get()) > 0) {
      // The stack keeps the pointer without taking a reference, so ownership passes to it here;
      // when the push fails, certificado frees the certificate.
      certificado.release();
    }
  }
  // The end of the file is reported as an error of the PEM reader.
  ERR_clear_error();
  if (h.quantasRaizes == 0) {
    motivo = core::Format(
        "o arquivo de %s não traz nenhuma raiz (certificado autoassinado): junte nele as raízes e as autoridades "
        "intermediárias da ICP-Brasil",
        kConfiguracao);
    return false;
  }
  return true;
}

std::string Nome(X509* certificado) {
  return certificado != nullptr ? LerDadosCertificado(certificado).SubjectName() : std::string("(desconhecido)");
}

// The engine's verdict told in Portuguese, naming the certificate it
// stopped at.
RecusaHierarquia Recusa(X509_STORE_CTX* contexto, const std::string& momentoTexto, std::string& motivo) {
  const int erro = X509_STORE_CTX_get_error(contexto);
  X509* atual = X509_STORE_CTX_get_current_cert(contexto);
  // Only the two validity codes give Validade; the other codes, unlisted ones included, give
  // Cadeia.
  switch (erro) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
      // The current certificate is the one whose issuer was not found, so its issuer name is the
      // name of the missing authority.
      motivo = core::Format(
          "a autoridade certificadora %s, emissora do certificado %s, não está no arquivo de %s: junte nele as "
          "raízes e as autoridades intermediárias da ICP-Brasil",
          atual != nullptr ? LerDadosCertificado(atual).IssuerName() : std::string("(desconhecida)"), Nome(atual),
          kConfiguracao);
      return RecusaHierarquia::Cadeia;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      motivo = core::Format("a cadeia do certificado termina em %s, que não é uma raiz do arquivo de %s", Nome(atual),
                            kConfiguracao);
      return RecusaHierarquia::Cadeia;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED: {
      const TDadosCertificado dados = LerDadosCertificado(atual);
      motivo = core::Format("o certificado %s, válido de %s, não era válido na emissão da NF-e (%s)",
                            dados.SubjectName(), TextoValidade(dados), momentoTexto);
      return RecusaHierarquia::Validade;
    }
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
      motivo = core::Format("a assinatura do certificado %s não confere com a chave da autoridade que o emitiu",
                            Nome(atual));
      return RecusaHierarquia::Cadeia;
    case X509_V_ERR_INVALID_CA:
      motivo = core::Format("o certificado %s não é de uma autoridade certificadora e não pode emitir outros",
                            Nome(atual));
      return RecusaHierarquia::Cadeia;
    default:
      motivo = core::Format("o certificado %s não pôde ser verificado pela hierarquia de %s (erro %d da verificação)",
                            Nome(atual), kConfiguracao, erro);
      return RecusaHierarquia::Cadeia;
  }
}

// A signer's key must be one for signatures: a certificate issued for
// TLS or encryption alone does not speak for a document.
bool UsoDeAssinatura(X509* certificado) {
  // Without the extension OpenSSL returns all bits set, so such a certificate passes. With
  // keyEncipherment alone the value is 0x20, which masked with 0x80 | 0x40 gives 0, a refusal.
  const std::uint32_t uso = X509_get_key_usage(certificado);
  return (uso & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) != 0;
}

}  // namespace

RecusaHierarquia ConferirNaHierarquia(X509* certificado, const std::string& arquivo, std::time_t momento,
                                      const std::string& momentoTexto, std::string& motivo) {
  Hierarquia h;
  if (!LerHierarquia(arquivo, h, motivo)) return RecusaHierarquia::SemHierarquia;
  // Declared after h so that it is destroyed first: the context borrows the store and the stack
  // without owning them.
  StoreCtxPtr contexto(X509_STORE_CTX_new());
  if (!contexto || X509_STORE_CTX_init(contexto.get(), h.raizes.get(), certificado, h.intermediarias.get()) != 1) {
    ERR_clear_error();
    motivo = core::Format("o arquivo de autoridades certificadoras de %s não pôde ser usado", kConfiguracao);
    return RecusaHierarquia::SemHierarquia;
  }
  // Valid when the note was signed, not today: a note keeps its worth
  // after its signer's certificate expires.
  X509_STORE_CTX_set_time(contexto.get(), 0, momento);
  if (X509_verify_cert(contexto.get()) != 1) {
    const RecusaHierarquia recusa = Recusa(contexto.get(), momentoTexto, motivo);
    // Errors left in the thread's OpenSSL queue could be taken for those of a later, unrelated
    // call.
    ERR_clear_error();
    return recusa;
  }
  // No purpose was set on the context, so X509_verify_cert has not judged whether this key may
  // sign documents.
  if (!UsoDeAssinatura(certificado)) {
    motivo = core::Format(
        "o uso da chave do certificado %s não permite assinar documentos (digitalSignature ou nonRepudiation)",
        Nome(certificado));
    return RecusaHierarquia::Uso;
  }
  return RecusaHierarquia::Nenhuma;
}

}  // namespace kvt::nfe
