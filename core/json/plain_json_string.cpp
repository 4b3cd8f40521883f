#include "core/json/plain_json_string.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "core/json/plain_json_blocks.h"
#include "core/text/processador.h"

namespace kvt::core {
namespace {

constexpr std::size_t kNpos = std::string_view::npos;

// The byte a two-character escape stands for; 0 for an escape outside the plain set.
char Unescaped(char c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

// Plain bytes are copied a block at a time; a block's bytes past its first
// mark are copied too and then overwritten, which is why `out` needs the
// room of the whole rest of the text.
template <typename Block>
std::size_t Decode(const char* d, std::size_t n, std::size_t i, char* out, std::size_t& length) {
  constexpr std::size_t w = Block::kWidth;
  constexpr std::string_view kBreak = "\\r\\n";
  std::size_t o = 0;
  // The last line ended by an escaped CR LF, and where the current one began.
  std::size_t line = 0;
  std::size_t lineStart = i;
  for (;;) {
    // The next line as long as the last, plain, then the same break, in one go.
    if (i == lineStart && line > 0 && i + line + kBreak.size() <= n && i + line + w <= n &&
        std::string_view(d + i + line, kBreak.size()) == kBreak && CopyPlainRun<Block>(out + o, d + i, line)) {
      out[o + line] = '\r';
      out[o + line + 1] = '\n';
      o += line + 2;
      i += line + kBreak.size();
      lineStart = i;
      continue;
    }
    std::uint32_t mask = 0;
    while (i + w <= n) {
      mask = Block::CopyAndMark(out + o, d + i);
      if (mask != 0) break;
      i += w;
      o += w;
    }
    if (mask != 0) {
      const auto plain = static_cast<std::size_t>(std::countr_zero(mask));
      i += plain;
      o += plain;
    } else {
      while (i < n && !EndsPlainJsonRun(d[i])) out[o++] = d[i++];
      if (i == n) return kNpos;
    }
    if (d[i] == '"') {
      length = o;
      return i + 1;
    }
    if (d[i] != '\\' || i + 1 == n) return kNpos;
    if (std::string_view(d + i, std::min(kBreak.size(), n - i)) == kBreak) {
      const std::size_t ended = i - lineStart;
      line = ended <= kLongestExpectedLine ? ended : 0;
      out[o] = '\r';
      out[o + 1] = '\n';
      o += 2;
      i += kBreak.size();
      lineStart = i;
      continue;
    }
    const char byte = Unescaped(d[i + 1]);
    if (byte == 0) return kNpos;
    out[o++] = byte;
    i += 2;
    line = 0;
  }
}

#if defined(KVT_PLAIN_JSON_AVX2)
[[gnu::target("avx2"), gnu::flatten]] std::size_t DecodeAvx2(const char* d, std::size_t n, std::size_t i, char* out,
                                                             std::size_t& length) {
  return Decode<PlainJsonBlock32>(d, n, i, out, length);
}
#endif

}  // namespace

std::size_t DecodePlainJsonString(std::string_view text, std::size_t from, char* out, std::size_t& length) {
#if defined(KVT_PLAIN_JSON_AVX2)
  if (ProcessadorTemAvx2()) return DecodeAvx2(text.data(), text.size(), from, out, length);
#endif
  return Decode<PlainJsonBlockBase>(text.data(), text.size(), from, out, length);
}

}  // namespace kvt::core
