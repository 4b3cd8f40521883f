/*
 * Decodes Base64 text through libsodium and yields bytes only when the decoder consumed the whole
 * input.
 */
#include "nfe/services/ssl/base64_texto.h"

#include <sodium.h>

namespace kvt::nfe {

std::optional<std::string> BytesDeBase64(std::string_view base64) {
  // Upper bound, trimmed afterwards: 8 characters reserve 9 bytes and decode to at most 6.
  std::string bytes(base64.size() / 4 * 3 + 3, '\0');
  std::size_t tamanho = 0;
  const char* fim = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), base64.data(), base64.size(),
                        " \t\r\n", &tamanho, &fim, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      fim != base64.data() + base64.size()) {
    return std::nullopt;
  }
  bytes.resize(tamanho);
  return bytes;
}

}  // namespace kvt::nfe
