#include "server/attachments/texto_base64.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Where the processor may have AVX2, its 32-byte compares are used when it has.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KVT_BASE64_AVX2 1
#endif

#include "core/json/json_text.h"
#include "core/json/plain_json_blocks.h"
#include "core/text/processador.h"

namespace kvt::server {
namespace {

constexpr std::array<bool, 256> AlfabetoBase64() {
  std::array<bool, 256> alfabeto{};
  for (char c = 'A'; c <= 'Z'; ++c) alfabeto[static_cast<unsigned char>(c)] = true;
  for (char c = 'a'; c <= 'z'; ++c) alfabeto[static_cast<unsigned char>(c)] = true;
  for (char c = '0'; c <= '9'; ++c) alfabeto[static_cast<unsigned char>(c)] = true;
  alfabeto['+'] = true;
  alfabeto['/'] = true;
  return alfabeto;
}
constexpr std::array<bool, 256> kAlfabeto = AlfabetoBase64();

bool EhQuebra(char c) { return c == '\r' || c == '\n'; }

// Attachments are megabytes of Base64: the texts are looked at sixteen
// bytes at a time, and byte by byte only around what stands out (line
// breaks, padding, anything else).

// How many of the sixteen bytes at `p`, from the first, are digits of the
// alphabet (16: all of them).
std::size_t DigitosNoBloco(const char* p) {
#if defined(__SSE2__)
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Signed compares: bytes from 0x80 are negative and fall outside every range.
  const auto entre = [&b](char de, char ate) {
    return _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(static_cast<char>(de - 1))),
                         _mm_cmplt_epi8(b, _mm_set1_epi8(static_cast<char>(ate + 1))));
  };
  const __m128i ok = _mm_or_si128(_mm_or_si128(entre('A', 'Z'), entre('a', 'z')),
                                  _mm_or_si128(entre('0', '9'), _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('+')),
                                                                             _mm_cmpeq_epi8(b, _mm_set1_epi8('/')))));
  const auto fora = static_cast<unsigned>(~_mm_movemask_epi8(ok)) & 0xFFFFu;
  return fora == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(fora));
#else
  std::size_t k = 0;
  while (k < 16 && kAlfabeto[static_cast<unsigned char>(p[k])]) ++k;
  return k;
#endif
}

// The first CR or LF at or after `i`; `n` when there is none.
std::size_t ProximaQuebra(const char* d, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
  while (i + 16 <= n) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const auto mascara = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(b, _mm_set1_epi8('\n')))));
    if (mascara != 0) return i + static_cast<std::size_t>(std::countr_zero(mascara));
    i += 16;
  }
#endif
  while (i < n && !EhQuebra(d[i])) ++i;
  return i;
}

}  // namespace

namespace {

// Where a text's look goes on byte by byte, with what the blocks before it
// found: `crPendente`, the byte before `i` is a CR whose LF is still to come.
ExameBase64 ExaminarDesde(const char* d, std::size_t n, std::size_t i, std::size_t digitos, bool crlf,
                          bool crPendente) {
  if (crPendente) {
    crlf = crlf && i < n && d[i] == '\n';
    if (crlf) ++i;
  }
  std::size_t preenchimento = 0;
  while (i < n) {
    if (preenchimento == 0 && i + 16 <= n) {
      const std::size_t corrida = DigitosNoBloco(d + i);
      digitos += corrida;
      i += corrida;
      if (corrida == 16) continue;
    }
    const char c = d[i++];
    if (c == '\r') {
      crlf = crlf && i < n && d[i] == '\n';
      if (crlf) ++i;
      continue;
    }
    if (c == '\n') {
      crlf = false;  // not after a CR: those are taken with their CR
      continue;
    }
    if (c == '=') {
      ++preenchimento;
    } else if (preenchimento > 0 || !kAlfabeto[static_cast<unsigned char>(c)]) {
      // Only line breaks may follow the padding.
      return {};
    } else {
      ++digitos;
    }
  }
  ExameBase64 exame;
  exame.base64 = preenchimento <= 2 && (digitos + preenchimento) % 4 == 0;
  exame.emLinhasCRLF = crlf && (n == 0 || (n >= 2 && d[n - 2] == '\r' && d[n - 1] == '\n'));
  return exame;
}

#if defined(__SSE2__)
// One bit per byte of a block: digits of the alphabet, CR, LF.
struct Mascaras {
  std::uint32_t digitos;
  std::uint32_t cr;
  std::uint32_t lf;
};

struct Bloco16 {
  static constexpr unsigned kLargura = 16;
  [[gnu::always_inline]] static inline Mascaras Ler(const char* p) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed compares: bytes from 0x80 are negative and fall outside every range.
    const __m128i maiusculas =
        _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8('A' - 1)), _mm_cmpgt_epi8(_mm_set1_epi8('Z' + 1), b));
    const __m128i minusculas =
        _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8('a' - 1)), _mm_cmpgt_epi8(_mm_set1_epi8('z' + 1), b));
    const __m128i algarismos =
        _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8('0' - 1)), _mm_cmpgt_epi8(_mm_set1_epi8('9' + 1), b));
    const __m128i sinais = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('+')), _mm_cmpeq_epi8(b, _mm_set1_epi8('/')));
    const __m128i digitos = _mm_or_si128(_mm_or_si128(maiusculas, minusculas), _mm_or_si128(algarismos, sinais));
    return {static_cast<std::uint32_t>(_mm_movemask_epi8(digitos)),
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('\r')))),
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('\n'))))};
  }
};

#if defined(KVT_BASE64_AVX2)
struct Bloco32 {
  static constexpr unsigned kLargura = 32;
  // Inlined by the caller that flattens it (ExaminarAvx2).
  [[gnu::target("avx2")]] static Mascaras Ler(const char* p) {
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    // A byte is a digit when the classes its low half allows include the
    // one its high half names: '+' and '/', '0'-'9', 'A'-'O', 'P'-'Z',
    // 'a'-'o', 'p'-'z' (each bit one of these, by high half 2 to 7).
    const __m256i classeDoAlto = _mm256_setr_epi8(0, 0, 1, 2, 4, 8, 16, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8,
                                                  16, 32, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i classesDoBaixo = _mm256_setr_epi8(42, 62, 62, 62, 62, 62, 62, 62, 62, 62, 60, 21, 20, 20, 20, 21, 42,
                                                    62, 62, 62, 62, 62, 62, 62, 62, 62, 60, 21, 20, 20, 20, 21);
    const __m256i meias = _mm256_set1_epi8(0x0F);
    const __m256i alto = _mm256_and_si256(_mm256_srli_epi16(b, 4), meias);
    const __m256i baixo = _mm256_and_si256(b, meias);
    const __m256i classes =
        _mm256_and_si256(_mm256_shuffle_epi8(classeDoAlto, alto), _mm256_shuffle_epi8(classesDoBaixo, baixo));
    const __m256i fora = _mm256_cmpeq_epi8(classes, _mm256_setzero_si256());
    return {~static_cast<std::uint32_t>(_mm256_movemask_epi8(fora)),
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, _mm256_set1_epi8('\r')))),
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, _mm256_set1_epi8('\n'))))};
  }
};
#endif

// Whole blocks of digits and line breaks are taken at once: their digits
// counted, and each CR checked to be followed by an LF (across blocks too)
// and each LF preceded by a CR. The first block with anything else
// (padding, the end) and what follows are looked at byte by byte.
template <typename Bloco>
ExameBase64 ExaminarEmBlocos(const char* d, std::size_t n) {
  constexpr unsigned w = Bloco::kLargura;
  constexpr std::uint32_t kTodos = w == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << w) - 1;
  std::size_t i = 0;
  std::size_t digitos = 0;
  std::uint32_t quebrasErradas = 0;
  std::uint32_t crPendente = 0;
  while (i + w <= n) {
    const Mascaras m = Bloco::Ler(d + i);
    if ((m.digitos | m.cr | m.lf) != kTodos) break;
    digitos += static_cast<std::size_t>(std::popcount(m.digitos));
    quebrasErradas |= (((m.cr << 1) | crPendente) & kTodos) ^ m.lf;
    crPendente = m.cr >> (w - 1);
    i += w;
  }
  return ExaminarDesde(d, n, i, digitos, quebrasErradas == 0, crPendente != 0);
}

#if defined(KVT_BASE64_AVX2)
[[gnu::target("avx2,popcnt"), gnu::flatten]] ExameBase64 ExaminarAvx2(const char* d, std::size_t n) {
  return ExaminarEmBlocos<Bloco32>(d, n);
}
#endif
#endif

}  // namespace

ExameBase64 ExaminarBase64(std::string_view texto) {
#if defined(KVT_BASE64_AVX2)
  if (core::ProcessadorTemAvx2()) return ExaminarAvx2(texto.data(), texto.size());
#endif
#if defined(__SSE2__)
  return ExaminarEmBlocos<Bloco16>(texto.data(), texto.size());
#else
  return ExaminarDesde(texto.data(), texto.size(), 0, 0, true, false);
#endif
}

std::string LinhasComCRLF(std::string_view texto) {
  std::string linhas;
  linhas.reserve(texto.size() + 2);
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    const std::size_t fim = ProximaQuebra(texto.data(), inicio, texto.size());
    linhas.append(texto.substr(inicio, fim - inicio)).append("\r\n");
    // CR LF is one break; a lone CR or LF is one too.
    const bool crlf = fim + 1 < texto.size() && texto[fim] == '\r' && texto[fim + 1] == '\n';
    inicio = fim + (crlf ? 2 : 1);
  }
  return linhas;
}

namespace {

// Appends the JSON of the lines of d[0, n): each line escaped, then "\r\n";
// with `fecharUltima` false, a last line that does not end in the text goes
// on in the next piece and gets no break here. Plain bytes are copied a
// block at a time into a small buffer that stays in the cache and reaches
// `destino` in large appends; a line with anything to escape goes, from
// there, through the general escaping.
template <typename Bloco>
void LinhasJsonEmBlocos(std::string& destino, const char* d, std::size_t n, bool fecharUltima) {
  constexpr std::size_t w = Bloco::kWidth;
  char saida[16 * 1024];
  std::size_t o = 0;
  const auto despejar = [&] {
    destino.append(saida, o);
    o = 0;
  };
  // The last line ended by CR LF, and where the current one began.
  std::size_t linha = 0;
  std::size_t inicioLinha = 0;
  std::size_t i = 0;
  while (i < n) {
    // Room for a whole line expected, or a block, and a break.
    if (sizeof saida - o < core::kLongestExpectedLine + w + 4) despejar();
    // The next line as long as the last, plain, then CR LF, in one go.
    if (i == inicioLinha && linha > 0 && i + linha + 2 <= n && i + linha + w <= n && d[i + linha] == '\r' &&
        d[i + linha + 1] == '\n' && core::CopyPlainRun<Bloco>(saida + o, d + i, linha)) {
      std::memcpy(saida + o + linha, "\\r\\n", 4);
      o += linha + 4;
      i += linha + 2;
      inicioLinha = i;
      continue;
    }
    std::uint32_t marcas = 0;
    if (i + w <= n) {
      marcas = Bloco::CopyAndMark(saida + o, d + i);
      const std::size_t planos = marcas == 0 ? w : static_cast<std::size_t>(std::countr_zero(marcas));
      i += planos;
      o += planos;
      if (marcas == 0) continue;
    } else {
      while (i < n && !core::EndsPlainJsonRun(d[i])) saida[o++] = d[i++];
      if (i == n) break;
    }
    if (EhQuebra(d[i])) {
      std::memcpy(saida + o, "\\r\\n", 4);
      o += 4;
      // CR LF is one break; a lone CR or LF is one too.
      const bool crlf = d[i] == '\r' && i + 1 < n && d[i + 1] == '\n';
      linha = crlf && i - inicioLinha <= core::kLongestExpectedLine ? i - inicioLinha : 0;
      i += crlf ? 2 : 1;
      inicioLinha = i;
      continue;
    }
    despejar();
    const std::size_t fim = ProximaQuebra(d, i, n);
    core::AppendJsonStringContents(destino, std::string_view(d + i, fim - i));
    i = fim;
    linha = 0;
  }
  if (fecharUltima && n > 0 && !EhQuebra(d[n - 1])) {
    if (sizeof saida - o < 4) despejar();
    std::memcpy(saida + o, "\\r\\n", 4);
    o += 4;
  }
  despejar();
}

#if defined(KVT_PLAIN_JSON_AVX2)
[[gnu::target("avx2"), gnu::flatten]] void LinhasJsonAvx2(std::string& destino, const char* d, std::size_t n,
                                                          bool fecharUltima) {
  LinhasJsonEmBlocos<core::PlainJsonBlock32>(destino, d, n, fecharUltima);
}
#endif

void AcrescentarLinhas(std::string& destino, const char* d, std::size_t n, bool fecharUltima) {
#if defined(KVT_PLAIN_JSON_AVX2)
  if (core::ProcessadorTemAvx2()) {
    LinhasJsonAvx2(destino, d, n, fecharUltima);
    return;
  }
#endif
  LinhasJsonEmBlocos<core::PlainJsonBlockBase>(destino, d, n, fecharUltima);
}

// Where a piece that more text follows can be cut: before its last byte,
// before a final CR (whose LF may come next) and before a UTF-8 sequence the
// cut would split, so that every line break and character is seen whole.
std::size_t CorteDoPedaco(const char* d, std::size_t n) {
  if (n == 0) return 0;
  std::size_t corte = n - 1;
  std::size_t j = corte;
  while (j > 0 && corte - j < 3 && (static_cast<unsigned char>(d[j - 1]) & 0xC0) == 0x80) --j;
  if (j > 0 && static_cast<unsigned char>(d[j - 1]) >= 0xC0) corte = j - 1;
  if (corte > 0 && d[corte - 1] == '\r') --corte;
  return corte;
}

}  // namespace

void AcrescentarLinhasJson(std::string& destino, std::string_view texto) {
  AcrescentarLinhas(destino, texto.data(), texto.size(), true);
}

std::size_t AcrescentarPedacoLinhasJson(std::string& destino, std::string_view pedaco) {
  const std::size_t corte = CorteDoPedaco(pedaco.data(), pedaco.size());
  AcrescentarLinhas(destino, pedaco.data(), corte, false);
  return corte;
}

}  // namespace kvt::server
