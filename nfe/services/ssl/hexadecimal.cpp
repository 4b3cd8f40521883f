/*
 * Turns each byte into two digits, high half first, so 0xAF becomes "AF" and 0x0A keeps its
 * leading zero.
 */
#include "nfe/services/ssl/hexadecimal.h"

namespace kvt::nfe {

std::string Hexadecimal(std::string_view bytes) {
  static constexpr char kDigitos[] = "0123456789ABCDEF";
  std::string texto;
  texto.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Where char is signed, a byte from 0x80 up would otherwise shift to a negative index.
    const auto byte = static_cast<unsigned char>(c);
    texto += kDigitos[byte >> 4];
    texto += kDigitos[byte & 0x0F];
  }
  return texto;
}

}  // namespace kvt::nfe
