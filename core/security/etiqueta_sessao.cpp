/*
 * Derives a short display tag from a session id by hashing it and keeping the start of the hash,
 * so equal ids give equal tags.
 */
#include "core/security/etiqueta_sessao.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace kvt::core {

std::string EtiquetaSessao(std::string_view idSessao) {
  if (idSessao.empty()) return {};
  if (sodium_init() < 0) throw std::runtime_error("libsodium não pôde ser iniciada");
  std::array<unsigned char, crypto_hash_sha256_BYTES> resumo{};
  crypto_hash_sha256(resumo.data(), reinterpret_cast<const unsigned char*>(idSessao.data()), idSessao.size());
  // Four bytes make eight digits, plus the terminator sodium_bin2hex writes.
  std::array<char, 9> hex{};
  sodium_bin2hex(hex.data(), hex.size(), resumo.data(), 4);
  return hex.data();
}

}  // namespace kvt::core
