/*
 * Converts binary content to and from its two JSON forms: the attachment array of decimal numbers
 * with a count, and the text with one character per byte. Reading an attachment settles the count
 * first, because the result is allocated from it, and then checks the values against it. Both
 * JSonToArquivo overloads share one template, and both readers of the text form share
 * LerBytesDoTexto, differing only in how they report a failure. TamanhoJsonBinario predicts the
 * written length without writing, so it must change together with the writers.
 */
#include "core/json/anexo_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>

#include "core/json/json_buffer.h"
#include "core/json/json_text.h"
#include "core/json/leitura_json.h"
#include "core/text/format.h"
#include "core/text/utf8.h"
#include "core/types/value.h"

namespace kvt::core {
namespace {

// Never returns, so the callers need no return value after it. An empty field name selects the
// message without a field.
[[noreturn]] void Invalido(std::string_view campo, const std::string& motivo) {
  if (campo.empty()) throw ConversionError(Format("O anexo é inválido: %s.", motivo));
  throw ConversionError(Format("O anexo do campo %s é inválido: %s.", campo, motivo));
}

// The declared count: a whole JSON number or a text of one.
template <typename Json>
std::size_t Quantidade(const Json& value, std::string_view campo) {
  std::optional<long long> count;
  // Tested before the signed case because a huge unsigned count, such as 18446744073709551615,
  // would turn into -1 when cast and be reported as negative.
  if (value.is_number_unsigned()) {
    // Anything past the limit is refused below; keep it past the limit.
    count = static_cast<long long>(std::min<unsigned long long>(value.template get<unsigned long long>(),
                                                                kTamanhoMaximoAnexo + 1ULL));
  } else if (value.is_number_integer()) {
    count = value.template get<long long>();
  } else if (value.is_string()) {
    try {
      // A text that is no whole number leaves the count empty, so it gets the same message as a
      // value of the wrong type.
      count = Value(value.template get_ref<const std::string&>()).AsInteger();
    } catch (const ConversionError&) {
      count.reset();
    }
  }
  if (!count) Invalido(campo, "a quantidade de bytes não é um número inteiro");
  if (*count < 0) Invalido(campo, "a quantidade de bytes não pode ser negativa");
  // The negative case is already gone here, so the cast to unsigned keeps the value.
  if (static_cast<unsigned long long>(*count) > kTamanhoMaximoAnexo) {
    Invalido(campo, Format("a quantidade de %d bytes excede o limite de %d bytes", *count, kTamanhoMaximoAnexo));
  }
  return static_cast<std::size_t>(*count);
}

bool EhSeparador(char c) { return c == ',' || c == ' '; }

// Byte value of one number text, or -1.
int Byte(std::string_view token) {
  // Three digits at most keep the sum within 999, so it cannot overflow. "007" is 7, while "0007"
  // and "256" are refused.
  if (token.empty() || token.size() > 3) return -1;
  int value = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= 255 ? value : -1;
}

// Runs of separators count as one, so "1,,2" and " 1 2 " both hold two values, and an empty text
// matches a count of 0.
Bytes Valores(std::string_view text, std::size_t count, std::string_view campo) {
  Bytes bytes(count);
  std::size_t found = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (EhSeparador(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && !EhSeparador(text[i])) ++i;
    const std::string_view token = text.substr(start, i - start);
    const int value = Byte(token);
    if (value < 0) Invalido(campo, Format("o valor '%s' não é um byte (0 a 255)", TextoParaMensagem(token, 20)));
    // Values past the declared count are not stored but are still checked and counted, so the
    // mismatch message gives the real number found.
    if (found < count) bytes[found] = static_cast<std::uint8_t>(value);
    ++found;
  }
  if (found != count) {
    Invalido(campo, Format("a quantidade informada (%d) não confere com os %d valores", count, found));
  }
  return bytes;
}

template <typename Json>
Bytes Decodificar(const Json& anexo, std::string_view campo) {
  // Elements after the second are ignored.
  if (!anexo.is_array() || anexo.size() < 2) Invalido(campo, "o anexo deve ser um vetor [valores, quantidade]");
  const std::size_t count = Quantidade(anexo[1], campo);
  const Json& valores = anexo[0];
  if (valores.is_string()) return Valores(valores.template get_ref<const std::string&>(), count, campo);
  // A single byte may come as a bare number: [65, 1] is read through the text "65". A negative one
  // fails in Byte because of its sign.
  if (valores.is_number_unsigned() || valores.is_number_integer()) return Valores(valores.dump(), count, campo);
  Invalido(campo, "os valores do anexo devem ser um texto");
}

// Reads the bytes of a one-character-per-byte text into `bytes`; answers
// the byte offset of the first character that is no byte, or npos.
std::size_t LerBytesDoTexto(std::string_view texto, Bytes& bytes) {
  // On failure the buffer holds the bytes read so far; both callers then discard it.
  bytes.clear();
  bytes.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(texto[i]);
    if (c < 0x80) {
      bytes.push_back(c);
      continue;
    }
    // Only the two-byte forms of U+0080 to U+00FF: lead byte C2 or C3.
    const bool segue = i + 1 < texto.size() && (static_cast<std::uint8_t>(texto[i + 1]) & 0xC0) == 0x80;
    // Other lead bytes stand for characters past U+00FF or are not valid UTF-8, and a C2 or C3
    // without its continuation byte is cut short.
    if ((c != 0xC2 && c != 0xC3) || !segue) return i;
    // The lead byte gives the top two bits and the continuation the low six: C3 A9 becomes C0 | 29
    // = E9. The increment skips the continuation byte.
    bytes.push_back(static_cast<std::uint8_t>(((c & 0x03) << 6) | (static_cast<std::uint8_t>(texto[++i]) & 0x3F)));
  }
  return std::string_view::npos;
}

}  // namespace

void WriteArquivoJson(JsonBuffer& out, std::span<const std::uint8_t> arquivo) {
  // At most 5 characters per byte ("255, "), made room for in steps.
  constexpr std::size_t kChunk = 4096;
  out.Put("[\"");
  for (std::size_t i = 0; i < arquivo.size();) {
    const std::size_t end = std::min(arquivo.size(), i + kChunk);
    // Room is asked for the worst case, at most 4096 * 5 = 20480 characters per step; Done then
    // receives the end actually reached.
    char* p = out.Room((end - i) * 5);
    for (; i < end; ++i) {
      // Tests the index in the whole content, not in the step, so the separator is also written
      // between two steps.
      if (i > 0) {
        *p++ = ',';
        *p++ = ' ';
      }
      const unsigned value = arquivo[i];
      if (value >= 100) *p++ = static_cast<char>('0' + value / 100);
      // The tens digit depends on the whole value, not on the digit itself, so 105 keeps its
      // middle zero.
      if (value >= 10) *p++ = static_cast<char>('0' + value / 10 % 10);
      *p++ = static_cast<char>('0' + value % 10);
    }
    out.Done(p);
  }
  out.Put("\",");
  out.Integer(static_cast<std::int64_t>(arquivo.size()));
  out.Put(']');
}

void AppendArquivoJson(std::string& out, std::span<const std::uint8_t> arquivo) {
  JsonBuffer buffer(out);
  WriteArquivoJson(buffer, arquivo);
}

std::string ArquivoToJson(std::span<const std::uint8_t> arquivo) {
  std::string out;
  AppendArquivoJson(out, arquivo);
  return out;
}

std::size_t TamanhoJsonBinario(std::span<const std::uint8_t> bytes, bool comoAnexo) {
  // The two quotes of the text form, or the two brackets of the array.
  std::size_t tamanho = 2;
  if (comoAnexo) {
    // ["1, 22, 255", 3]
    tamanho += 3 + std::to_string(bytes.size()).size();
    // Each byte is counted with a two-character separator, which the first one lacks; hence the 2
    // taken off at the end. For 1, 22, 255: 2 + 4 + 3 + 4 + 5 - 2 = 16. Empty content stays at 6,
    // the length of ["",0].
    for (const std::uint8_t b : bytes) tamanho += b >= 100 ? 5 : b >= 10 ? 4 : 3;
    return bytes.empty() ? tamanho : tamanho - 2;
  }
  // Bytes from 0x80 up take two UTF-8 bytes; the others may grow by JSON escaping.
  for (const std::uint8_t b : bytes) tamanho += b >= 0x80 ? 2 : TamanhoJsonEscapadoAscii(b);
  return tamanho;
}

std::string TextoDosBytes(std::span<const std::uint8_t> bytes) {
  std::string texto;
  texto.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    if (b < 0x80) {
      texto.push_back(static_cast<char>(b));
    } else {
      // From 0x80 up the shift gives 2 or 3, so the lead is C2 or C3, just what LerBytesDoTexto
      // accepts: E9 becomes C3 A9.
      texto.push_back(static_cast<char>(0xC0 | (b >> 6)));
      texto.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return texto;
}

std::optional<Bytes> BytesDoTextoSeCouber(std::string_view texto) {
  Bytes bytes;
  if (LerBytesDoTexto(texto, bytes) != std::string_view::npos) return std::nullopt;
  return bytes;
}

Bytes BytesDoTexto(std::string_view texto, std::string_view campo) {
  Bytes bytes;
  const std::size_t falha = LerBytesDoTexto(texto, bytes);
  if (falha == std::string_view::npos) return bytes;
  // The position counts bytes from 1, not characters.
  const std::string motivo = Format("o caractere na posição %d não representa um byte (U+0000 a U+00FF)", falha + 1);
  if (campo.empty()) throw ConversionError(Format("O conteúdo binário é inválido: %s.", motivo));
  throw ConversionError(Format("O conteúdo binário do campo %s é inválido: %s.", campo, motivo));
}

Bytes JSonToArquivo(const nlohmann::json& anexo, std::string_view campo) { return Decodificar(anexo, campo); }
Bytes JSonToArquivo(const nlohmann::ordered_json& anexo, std::string_view campo) { return Decodificar(anexo, campo); }

}  // namespace kvt::core
