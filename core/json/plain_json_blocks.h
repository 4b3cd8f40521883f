#pragma once
// Blocks of text copied and looked at in one step, for the scans that take
// megabytes of JSON string text (a file's Base64) at memory speed. Each kind
// copies its bytes whole to `out` (which needs room for kWidth bytes) and
// answers one bit per byte that ends a plain run: a quote, a backslash, a
// control character, or a byte from 0x80. Block32 needs AVX2: it is for
// functions compiled with target("avx2") and flattened, called only when
// ProcessadorTemAvx2().

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KVT_PLAIN_JSON_AVX2 1
#endif

namespace kvt::core {

inline bool EndsPlainJsonRun(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b >= 0x80 || c == '"' || c == '\\';
}

struct PlainJsonBlock1 {
  static constexpr std::size_t kWidth = 1;
  static std::uint32_t CopyAndMark(char* out, const char* in) {
    *out = *in;
    return EndsPlainJsonRun(*in) ? 1u : 0u;
  }
};

#if defined(__SSE2__)
struct PlainJsonBlock16 {
  static constexpr std::size_t kWidth = 16;
  [[gnu::always_inline]] static inline std::uint32_t CopyAndMark(char* out, const char* in) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), b);
    // Signed compare: bytes from 0x80 are negative, below 0x20 too.
    const __m128i marks =
        _mm_or_si128(_mm_cmplt_epi8(b, _mm_set1_epi8(0x20)),
                     _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('"')), _mm_cmpeq_epi8(b, _mm_set1_epi8('\\'))));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(marks));
  }
};
#endif

#if defined(KVT_PLAIN_JSON_AVX2)
struct PlainJsonBlock32 {
  static constexpr std::size_t kWidth = 32;
  [[gnu::target("avx2")]] static std::uint32_t CopyAndMark(char* out, const char* in) {
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), b);
    const __m256i marks = _mm256_or_si256(
        _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), b),
        _mm256_or_si256(_mm256_cmpeq_epi8(b, _mm256_set1_epi8('"')), _mm256_cmpeq_epi8(b, _mm256_set1_epi8('\\'))));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(marks));
  }
};
#endif

// Copies in[0, length) to `out` a block at a time and answers whether every
// byte of it is plain (what was copied is otherwise to be overwritten).
// Whole blocks are read and written: `in` and `out` need
// roundup(length, kWidth) bytes; `length` is at least 1. Base64 comes in
// lines of one length: a scan that expects the next line as long as the
// last takes it with this, without stopping at each block.
template <typename Block>
bool CopyPlainRun(char* out, const char* in, std::size_t length) {
  constexpr std::size_t w = Block::kWidth;
  std::uint32_t marks = 0;
  std::size_t k = 0;
  for (; k + w < length; k += w) marks |= Block::CopyAndMark(out + k, in + k);
  const std::size_t last = length - k;
  const std::uint32_t counted = last >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << last) - 1;
  return (marks | (Block::CopyAndMark(out + k, in + k) & counted)) == 0;
}

// Lines longer than this are not expected to repeat.
inline constexpr std::size_t kLongestExpectedLine = 1024;

// The block a scan uses where the processor lacks AVX2.
#if defined(__SSE2__)
using PlainJsonBlockBase = PlainJsonBlock16;
#else
using PlainJsonBlockBase = PlainJsonBlock1;
#endif

}  // namespace kvt::core
