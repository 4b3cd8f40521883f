/*
 * Splits one text into a list and joins a list back into one text. SepararInteiros builds on
 * SepararTexto, so both cut and trim pieces alike, and it stops at the first piece that does not
 * fit.
 */
#include "core/text/listas.h"

#include <limits>

#include "core/text/format.h"
#include "core/types/value.h"

namespace kvt::core {
namespace {

std::string_view TrimLeftView(std::string_view text) {
  std::size_t b = 0;
  while (b < text.size() && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  return text.substr(b);
}

}  // namespace

TMatrizTexto SepararTexto(std::string_view texto, std::string_view separador) {
  TMatrizTexto pieces;
  if (texto.empty()) return pieces;
  std::string_view rest = texto;
  while (true) {
    const std::size_t at = separador.empty() ? std::string_view::npos : rest.find(separador);
    if (at == std::string_view::npos) {
      pieces.emplace_back(rest);
      return pieces;
    }
    pieces.emplace_back(rest.substr(0, at));
    // The trim also swallows further separators when the separator is itself a blank: "a  b" split
    // at " " gives just "a" and "b". Once rest is empty, the next find fails and the empty last
    // piece is added.
    rest = TrimLeftView(rest.substr(at + 1));
  }
}

TMatrizInteiro SepararInteiros(std::string_view texto, std::string_view separador) {
  TMatrizInteiro numbers;
  for (const std::string& piece : SepararTexto(texto, separador)) {
    const std::int64_t value = Value(piece).AsInteger();
    // The range is checked in 64 bits before the narrowing cast, so 2147483648 raises the error
    // instead of turning into another number.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
      throw ConversionError(Format("'%s' não é um valor inteiro válido", piece));
    }
    numbers.push_back(static_cast<std::int32_t>(value));
  }
  return numbers;
}

std::string JuntarTextos(const TMatrizTexto& textos, std::string_view separador) {
  std::string out;
  for (const std::string& text : textos) {
    // An empty element after a non-empty one keeps its separator: "a", "", "b" joined by "," give
    // "a,,b".
    if (!out.empty()) out += separador;
    out += text;
  }
  return out;
}

std::string JuntarInteiros(const TMatrizInteiro& numeros, std::string_view separador, std::string_view seVazio) {
  if (numeros.empty()) return std::string(seVazio);
  std::string out;
  for (const std::int32_t number : numeros) {
    if (!out.empty()) out += separador;
    out += std::to_string(number);
  }
  return out;
}

}  // namespace kvt::core
