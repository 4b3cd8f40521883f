/*
 * Computes digests, signed digests and HMACs with OpenSSL. CalcHash fetches the algorithm, runs
 * either the plain or the signing sequence and hands the raw bytes to Saida for the requested
 * form, while CalcHMAC returns its bytes unconverted.
 */
#include "nfe/services/ssl/hash_dfe.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>

#include "core/mail/mensagem_mime.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/ssl/hexadecimal.h"

namespace kvt::nfe {
namespace {

struct LiberarContexto {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct LiberarMD {
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
using MDPtr = std::unique_ptr<EVP_MD, LiberarMD>;

// Indexed by the ordinal of TSSLDgst, so the order must follow that enum; the assertion below
// checks only the count.
constexpr const char* kNomesDigest[] = {"MD2", "MD4", "MD5", "RIPEMD160", "SHA", "SHA1", "SHA256", "SHA512"};
static_assert(std::size(kNomesDigest) == static_cast<std::size_t>(core::EnumCount<TSSLDgst>()));

MDPtr Digest(TSSLDgst digest) {
  const auto indice = static_cast<std::size_t>(digest);
  // An ordinal outside the table and an algorithm OpenSSL cannot fetch both end as a null pointer,
  // and so raise the same exception.
  MDPtr md(indice < std::size(kNomesDigest) ? EVP_MD_fetch(nullptr, kNomesDigest[indice], nullptr) : nullptr);
  if (!md) throw EKVTDFeException("Digest não suportado: " + std::string(core::EnumIdentifier(digest)));
  return md;
}

std::string Saida(const std::string& bytes, TSSLHashOutput modo) {
  if (modo == outBinary) return bytes;
  if (modo == outBase64) return core::Base64(bytes);
  return Hexadecimal(bytes);
}

// OpenSSL reports failure as 0 or, in some calls, a negative number, so a test for non-zero would
// let errors through.
void Verificar(int resultado) {
  if (resultado != 1) throw EKVTDFeException("Erro ao calcular o Hash");
}

}  // namespace

std::string CalcHash(std::string_view dados, TSSLDgst digest, TSSLHashOutput modoSaida, EVP_PKEY* chaveAssinatura) {
  if (dados.empty()) throw EKVTDFeException("Stream vazio");
  const MDPtr md = Digest(digest);
  std::unique_ptr<EVP_MD_CTX, LiberarContexto> contexto(EVP_MD_CTX_new());
  std::string bytes;
  if (chaveAssinatura != nullptr) {
    Verificar(EVP_DigestSignInit(contexto.get(), nullptr, md.get(), nullptr, chaveAssinatura));
    Verificar(EVP_DigestSignUpdate(contexto.get(), dados.data(), dados.size()));
    std::size_t tamanho = 0;
    // With a null buffer this call only reports the largest size the signature may take. The
    // second call writes it and sets the real length, which can be shorter for some key types,
    // hence the second resize.
    Verificar(EVP_DigestSignFinal(contexto.get(), nullptr, &tamanho));
    bytes.resize(tamanho);
    Verificar(EVP_DigestSignFinal(contexto.get(), reinterpret_cast<unsigned char*>(bytes.data()), &tamanho));
    bytes.resize(tamanho);
  } else {
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    Verificar(EVP_DigestInit_ex(contexto.get(), md.get(), nullptr));
    Verificar(EVP_DigestUpdate(contexto.get(), dados.data(), dados.size()));
    Verificar(EVP_DigestFinal_ex(contexto.get(), resumo, &tamanho));
    bytes.assign(reinterpret_cast<const char*>(resumo), tamanho);
  }
  return Saida(bytes, modoSaida);
}

std::string CalcHMAC(std::string_view mensagem, std::string_view chave, TSSLDgst digest) {
  const MDPtr md = Digest(digest);
  unsigned char resultado[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  if (HMAC(md.get(), chave.data(), static_cast<int>(chave.size()),
           reinterpret_cast<const unsigned char*>(mensagem.data()), mensagem.size(), resultado, &tamanho) == nullptr) {
    throw EKVTDFeException("Erro ao calcular o HMAC");
  }
  return std::string(reinterpret_cast<const char*>(resultado), tamanho);
}

}  // namespace kvt::nfe
