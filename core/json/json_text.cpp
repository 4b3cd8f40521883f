#include "core/json/json_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/json/plain_json_blocks.h"

namespace kvt::core {
namespace {

// Marks the bytes of an 8-byte word that end a plain copy: controls, quote,
// backslash and every byte of a multi-byte UTF-8 sequence. The lowest marked
// byte is exact; bytes above it may be marked falsely.
std::uint64_t SpecialBytes(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const auto zeroBytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const std::uint64_t control = (x - kOnes * 0x20) & ~x & kHigh;  // bytes below 0x20
  return (x & kHigh) | control | zeroBytes(x ^ (kOnes * '"')) | zeroBytes(x ^ (kOnes * '\\'));
}

// Bits below the first byte of the word in memory order.
int FirstByteBits(std::uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(marks);
  return std::countl_zero(marks);
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 when
// the bytes there are not one (overlong forms, surrogates and code points
// past U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  const std::size_t left = text.size() - i;
  if (c >= 0xC2 && c <= 0xDF) {
    return left >= 2 && IsContinuation(byte(i + 1)) ? 2 : 0;
  }
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !IsContinuation(byte(i + 1)) || !IsContinuation(byte(i + 2))) return 0;
    const unsigned char c1 = byte(i + 1);
    if (c == 0xE0 && c1 < 0xA0) return 0;   // overlong
    if (c == 0xED && c1 >= 0xA0) return 0;  // surrogate halves
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !IsContinuation(byte(i + 1)) || !IsContinuation(byte(i + 2)) || !IsContinuation(byte(i + 3))) {
      return 0;
    }
    const unsigned char c1 = byte(i + 1);
    if (c == 0xF0 && c1 < 0x90) return 0;   // overlong
    if (c == 0xF4 && c1 >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

// How each ASCII byte is written inside a JSON string: the letter of its
// two-byte escape, 'u' for the six-byte form \u00XX, 0 for a byte that goes
// as it is. The escaping and the count of what it writes both read it.
constexpr std::array<char, 0x80> kEscapesAscii = [] {
  std::array<char, 0x80> letras{};
  for (std::size_t c = 0; c < 0x20; ++c) letras[c] = 'u';
  letras['"'] = '"';
  letras['\\'] = '\\';
  letras['\b'] = 'b';
  letras['\f'] = 'f';
  letras['\n'] = 'n';
  letras['\r'] = 'r';
  letras['\t'] = 't';
  return letras;
}();

char* WriteEscapedAscii(char* out, unsigned char c) {
  const char letra = kEscapesAscii[c];
  if (letra == 0) {
    *out = static_cast<char>(c);
    return out + 1;
  }
  if (letra == 'u') {
    static constexpr char kHex[] = "0123456789abcdef";
    const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
    std::memcpy(out, escaped, sizeof escaped);
    return out + sizeof escaped;
  }
  out[0] = '\\';
  out[1] = letra;
  return out + 2;
}

// Reals that are a whole number of ten-thousandths below 1E11 (money,
// quantities, rates as people type them) written straight from their digits.
// The digits are right when they read back as the same double: no other
// text of 15 digits or fewer lies that close to it. Nothing is written (and
// nullptr returned) for any other value.
char* WriteShortDecimal(char* out, double value) {
  static constexpr double kScale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e11 || magnitude < 1e-4) return nullptr;
  // A cheap look first: such a value times 10000 lands within a few ulps of
  // a whole number.
  const double product = magnitude * kScale[4];
  auto units = static_cast<std::uint64_t>(product + 0.5);
  if (std::fabs(product - static_cast<double>(units)) > product * 1e-14) return nullptr;
  int decimals = 4;
  while (decimals > 0 && units % 10 == 0) {
    units /= 10;
    --decimals;
  }
  // The exact test: those digits read back as the value.
  if (static_cast<double>(units) / kScale[decimals] != magnitude) return nullptr;
  char digits[24];
  int n = 0;
  for (int d = 0; d < decimals; ++d) {
    digits[n++] = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  if (decimals > 0) digits[n++] = '.';
  do {
    digits[n++] = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units > 0);
  if (value < 0) *out++ = '-';
  while (n > 0) *out++ = digits[--n];
  return out;
}

// Copies a block of bytes (16 or 8, fewer at the end) from `in` to `out`
// and returns how many of its first bytes need no escaping; `examined` is
// the block's length. The caller moves past the plain bytes only, so the
// copy of the rest is overwritten. `out` needs room for 16 bytes.
std::size_t CopyPlainBlock(char* out, const char* in, std::size_t left, std::size_t& examined) {
#if defined(__SSE2__)
  if (left >= 16) {
    const std::uint32_t mask = PlainJsonBlock16::CopyAndMark(out, in);
    examined = 16;
    return mask == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(mask));
  }
#endif
  std::uint64_t word;
  if (left >= 8) {
    std::memcpy(&word, in, 8);
    examined = 8;
  } else {
    // Padded with blanks, which need no escaping.
    char tail[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    for (std::size_t k = 0; k < left; ++k) tail[k] = in[k];
    std::memcpy(&word, tail, 8);
    examined = left;
  }
  std::memcpy(out, &word, 8);
  const std::uint64_t special = SpecialBytes(word);
  if (special == 0) return examined;
  return std::min(examined, static_cast<std::size_t>(FirstByteBits(special)) / 8);
}

// Input bytes escaped per step by the std::string forms.
constexpr std::size_t kChunk = 1024;

}  // namespace

char* WriteJsonEscaped(char* out, std::string_view text, std::size_t& i, std::size_t limit) {
  const char* data = text.data();
  while (i < limit) {
    std::size_t examined = 0;
    const std::size_t plain = CopyPlainBlock(out, data + i, limit - i, examined);
    out += plain;
    i += plain;
    if (plain == examined) continue;  // the whole block was plain

    const auto c = static_cast<unsigned char>(data[i]);
    if (c < 0x80) {
      out = WriteEscapedAscii(out, c);
      ++i;
    } else if (const std::size_t len = Utf8SequenceLength(text, i)) {
      // Room is 6 bytes per byte read: copying 4 is always safe and quicker
      // than a copy of the sequence's own length.
      std::memcpy(out, data + i, i + 4 <= text.size() ? 4 : len);
      out += len;
      i += len;
    } else {
      std::memcpy(out, "\xEF\xBF\xBD", 3);
      out += 3;
      ++i;
    }
  }
  return out;
}

std::size_t TamanhoJsonEscapadoAscii(unsigned char c) {
  const char letra = kEscapesAscii[c];
  return letra == 0 ? 1 : letra == 'u' ? 6 : 2;
}

std::size_t TamanhoJsonEscapado(std::string_view text) {
  const char* data = text.data();
  // The blocks are looked at as the escaping looks at them; their copy is
  // not needed here.
  char copia[16];
  std::size_t bytes = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t examined = 0;
    const std::size_t plain = CopyPlainBlock(copia, data + i, text.size() - i, examined);
    bytes += plain;
    i += plain;
    if (plain == examined) continue;

    const auto c = static_cast<unsigned char>(data[i]);
    if (c < 0x80) {
      bytes += TamanhoJsonEscapadoAscii(c);
      ++i;
    } else if (const std::size_t len = Utf8SequenceLength(text, i)) {
      bytes += len;
      i += len;
    } else {
      bytes += 3;  // U+FFFD
      ++i;
    }
  }
  return bytes;
}

void AppendJsonStringContents(std::string& out, std::string_view text) {
  char buffer[(kChunk + 3) * kJsonEscapeRoomPerByte];
  std::size_t i = 0;
  while (i < text.size()) {
    const char* end = WriteJsonEscaped(buffer, text, i, std::min(text.size(), i + kChunk));
    out.append(buffer, static_cast<std::size_t>(end - buffer));
  }
}

void AppendJsonString(std::string& out, std::string_view text) {
  // Room for a few escapes too: a long text with line breaks (a file's
  // lines) would otherwise be copied once more as it outgrows the room.
  out.reserve(out.size() + text.size() + text.size() / 16 + 2);
  out.push_back('"');
  AppendJsonStringContents(out, text);
  out.push_back('"');
}

char* WriteJsonInteger(char* out, std::int64_t value) { return std::to_chars(out, out + kJsonNumberRoom, value).ptr; }

void AppendJsonInteger(std::string& out, std::int64_t value) {
  char buf[kJsonNumberRoom];
  out.append(buf, WriteJsonInteger(buf, value));
}

char* WriteJsonReal(char* out, double value) {
  if (!std::isfinite(value)) {
    std::memcpy(out, "null", 4);
    return out + 4;
  }
  if (value == 0.0) {
    *out = '0';
    return out + 1;
  }
  if (char* quick = WriteShortDecimal(out, value)) return quick;
  // Scientific form with 15 significant digits: "-d.dddddddddddddde+XX".
  // The shortest form that reads back as the same double is much quicker
  // to get; when it has 15 digits or fewer they are also the value rounded
  // to 15 digits (a double's half-ulp is below half a unit of the 15th
  // digit), so the slower fixed-precision form is needed only past that.
  char sci[40];
  auto result = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  const std::size_t mantissaChars =
      static_cast<std::size_t>(std::find(sci, result.ptr, 'e') - sci) - (value < 0 ? 1 : 0);
  if (mantissaChars > 16) {  // more than 15 digits besides the point
    result = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
  }
  const char* p = sci;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[16];
  int count = 0;
  for (; p < result.ptr && *p != 'e'; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  int exp10 = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), result.ptr, exp10);
  while (count > 1 && digits[count - 1] == '0') --count;

  // point: the value is 0.digits * 10^point.
  const int point = exp10 + 1;
  constexpr int kPrecision = 15;
  if (negative) *out++ = '-';
  const auto put = [&out](const char* from, int n) {
    std::memcpy(out, from, static_cast<std::size_t>(n));
    out += n;
  };
  if (point > kPrecision || point < -4) {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = '.';
      put(digits + 1, count - 1);
    }
    *out++ = 'E';
    return WriteJsonInteger(out, exp10);
  }
  if (point <= 0) {
    *out++ = '0';
    *out++ = '.';
    for (int k = 0; k < -point; ++k) *out++ = '0';
    put(digits, count);
  } else if (point >= count) {
    put(digits, count);
    for (int k = count; k < point; ++k) *out++ = '0';
  } else {
    put(digits, point);
    *out++ = '.';
    put(digits + point, count - point);
  }
  return out;
}

void AppendJsonReal(std::string& out, double value) {
  char buf[kJsonNumberRoom];
  out.append(buf, WriteJsonReal(buf, value));
}

}  // namespace kvt::core
