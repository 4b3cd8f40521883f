#include "server/attachments/texto_base64.h"

#include <array>
#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/json/json_text.h"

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

ExameBase64 ExaminarBase64(std::string_view texto) {
  std::size_t digitos = 0;
  std::size_t preenchimento = 0;
  bool crlf = true;
  const char* d = texto.data();
  const std::size_t n = texto.size();
  std::size_t i = 0;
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

void AcrescentarLinhasJson(std::string& destino, std::string_view texto) {
  const char* d = texto.data();
  const std::size_t n = texto.size();
  std::size_t inicio = 0;
  while (inicio < n) {
    // A Base64 line needs no escaping: it is copied as it is; a line with
    // anything else goes through the escaping whole.
    std::size_t fim = core::PlainJsonRunEnd(texto, inicio);
    if (fim < n && !EhQuebra(d[fim])) {
      fim = ProximaQuebra(d, fim, n);
      core::AppendJsonStringContents(destino, texto.substr(inicio, fim - inicio));
    } else {
      destino.append(d + inicio, fim - inicio);
    }
    destino += "\\r\\n";
    const bool crlf = fim + 1 < n && d[fim] == '\r' && d[fim + 1] == '\n';
    inicio = fim + (crlf ? 2 : 1);
  }
}

}  // namespace kvt::server
