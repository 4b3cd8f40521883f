/*
 * Turns a password into a fixed-length digest, and that digest into the value kept at rest.
 * Criptografar walks the password's UTF-16 units and picks alphabet characters by a running sum;
 * HashChaveAcesso and VerificarChaveAcesso work on such a digest, not on the password.
 * Verification tells the two stored forms apart by their prefix, and a match on the plain form
 * asks the caller to store a hash.
 */
#include "core/security/criptografia.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

#include "core/text/utf8.h"

namespace kvt::core {
namespace {

// UTF-16 code units of a UTF-8 text; each invalid byte counts as one unit
// (U+FFFD), so no input is ever refused or read past its end.
std::vector<char16_t> Utf16Units(std::string_view text) {
  std::vector<char16_t> units;
  units.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const CaractereUTF8 c = LerCaractereUTF8(text, pos);
    pos += c.bytes;
    char32_t cp = c.valido ? c.codigo : 0xFFFD;
    // A code point past U+FFFF becomes a surrogate pair and counts as two units: U+1F600 leaves
    // 0xF600, giving 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
  }
  return units;
}

void EnsureSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium não pôde ser iniciada");
}

}  // namespace

TCriptografia::TCriptografia(std::string alfabeto) : alfabeto_(std::move(alfabeto)) {
  // An empty alphabet would make ObterCaractereAlfabeto divide by zero.
  if (alfabeto_.empty()) throw std::invalid_argument("alfabeto da senha vazio");
}

char TCriptografia::ObterCaractereAlfabeto(long long indice) const {
  return alfabeto_[static_cast<std::size_t>(indice % static_cast<long long>(alfabeto_.size()))];
}

std::string TCriptografia::Criptografar(std::string_view texto) const {
  std::string result(kTamanhoDigest, '0');
  const std::vector<char16_t> units = Utf16Units(texto);
  const long long n = static_cast<long long>(units.size());
  if (n == 0) return result;
  // Integer division can leave a tail of '0': two units fill 127 places each and the 255th stays
  // '0'. For "AB" the first index is 2 + 65 = 67, which wraps to 31, 'V' in the default alphabet.
  const long long repeat = static_cast<long long>(kTamanhoDigest) / n;
  long long sum = 0;
  std::size_t position = 0;
  for (const char16_t unit : units) {
    sum += unit;
    for (long long k = 1; k <= repeat; ++k) result[position++] = ObterCaractereAlfabeto(n + sum * k);
  }
  return result;
}

std::string HashChaveAcesso(std::string_view digest) {
  EnsureSodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, digest.data(), digest.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw std::runtime_error("memória insuficiente para proteger a chave de acesso");
  }
  return out;
}

bool EHashChaveAcesso(std::string_view armazenado) { return armazenado.starts_with("$argon2id$"); }

bool VerificarChaveAcesso(std::string_view armazenado, std::string_view digest, bool* precisaAtualizar) {
  if (precisaAtualizar) *precisaAtualizar = false;
  // Refused before the plain comparison below, where an empty digest would equal it.
  if (armazenado.empty()) return false;
  if (EHashChaveAcesso(armazenado)) {
    EnsureSodium();
    const std::string stored(armazenado);  // the library wants a terminated string
    return crypto_pwhash_str_verify(stored.c_str(), digest.data(), digest.size()) == 0;
  }
  // Lengths are compared first because sodium_memcmp reads digest.size() bytes from both sides.
  const bool igual = armazenado.size() == digest.size() &&
                     sodium_memcmp(armazenado.data(), digest.data(), digest.size()) == 0;
  if (igual && precisaAtualizar) *precisaAtualizar = true;
  return igual;
}

}  // namespace kvt::core
