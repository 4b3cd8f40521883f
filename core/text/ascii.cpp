/*
 * Upper-cases, compares, hashes and trims text one byte at a time, folding only a to z.
 * EqualsIgnoreAsciiCase and the hash fold through the same one-character UpperAscii, so names that
 * compare equal also hash equal, which a map using both relies on.
 */
#include "core/text/ascii.h"

namespace kvt::core {

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

std::size_t AsciiCaseInsensitiveHash::operator()(std::string_view text) const {
  // FNV-1a over the upper-cased bytes.
  std::size_t h = 1469598103934665603ULL;
  for (char c : text) {
    // Without the cast, a byte of 0x80 or more could be sign-extended and flip the high bits of h
    // too.
    h ^= static_cast<unsigned char>(UpperAscii(c));
    h *= 1099511628211ULL;
  }
  return h;
}

std::string_view TrimView(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

}  // namespace kvt::core
