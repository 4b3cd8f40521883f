/*
 * Prepares values for XML text and turns XML text back into values. TratarTextoXML cleans the
 * characters first, then encodes entities, and only then reduces blanks and replaces line breaks.
 * DecodificarTextoXML makes a single pass from one "&" to the next, resolving five named entities
 * and numeric references. Numbers are parsed with overflow checks, and a bad one ends in
 * core::ConversionError.
 */
#include "nfe/model/text/texto_xml.h"

#include <limits>

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/textos.h"
#include "core/types/value.h"
#include "nfe/model/text/acentos.h"
#include "nfe/model/text/utf8.h"

namespace kvt::nfe {
namespace {

// Characters XML 1.0 allows in a document.
// Without accent removal the text keeps every character, but a value must
// never carry bytes that make the document unreadable.
std::string SanearCaracteres(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  for (std::size_t pos = 0; pos < texto.size();) {
    const CaractereUTF8 c = LerCaractereUTF8(texto, pos);
    if (!c.valido) {
      // The two replacements differ: "?" stands for bytes that are not UTF-8, a blank for a
      // readable character that XML does not allow.
      saida += '?';
    } else if (!PermitidoEmXML(c.codigo)) {
      saida += ' ';
    } else {
      saida.append(texto.substr(pos, c.bytes));
    }
    pos += c.bytes;
  }
  return saida;
}

std::string ReduzirEspacos(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  for (const char c : texto) {
    // Only the blank is reduced; tabs and line breaks are kept and also separate two runs of
    // blanks.
    if (c == ' ' && !saida.empty() && saida.back() == ' ') continue;
    saida += c;
  }
  return saida;
}

std::string SubstituirQuebras(std::string_view texto, std::string_view quebra) {
  std::string saida;
  saida.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c != '\r' && c != '\n') {
      saida += c;
      continue;
    }
    // Skips the LF of a CR LF pair so that the pair yields one replacement; a lone CR or LF yields
    // one as well.
    if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
    saida.append(quebra);
  }
  return saida;
}

int ValorHexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::int64_t DecimalParaInteiro(std::string_view digitos) {
  constexpr auto kMaximo = std::numeric_limits<std::int64_t>::max();
  if (digitos.empty()) throw core::ConversionError(core::Format("'%s' não é um número válido", digitos));
  std::int64_t valor = 0;
  for (const char c : digitos) {
    // Tests before multiplying, since signed overflow is undefined. With 922337203685477580 read
    // so far, a 7 still fits and gives the maximum, while an 8 lowers the limit to
    // 922337203685477579 and throws.
    if (c < '0' || c > '9' || valor > (kMaximo - (c - '0')) / 10) {
      throw core::ConversionError(core::Format("'%s' não é um número válido", digitos));
    }
    valor = valor * 10 + (c - '0');
  }
  return valor;
}

// Appends the character a reference names; the reference's own text goes
// into the message when it names no character.
void AcrescentarReferencia(std::string& saida, std::int64_t codigo, std::string_view referencia) {
  const bool surrogate = codigo >= 0xD800 && codigo <= 0xDFFF;
  // The range is checked on the 64-bit number, before the cast: 4294967361 cut to 32 bits would
  // become 65 and pass as "A".
  if (codigo <= 0 || codigo > 0x10FFFF || surrogate) {
    throw core::ConversionError(core::Format("Referência de caractere inválida: %s", referencia));
  }
  AcrescentarUTF8(saida, static_cast<char32_t>(codigo));
}

struct EntidadeNomeada {
  std::string_view texto;
  char caractere;
};

constexpr EntidadeNomeada kEntidades[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
};

}  // namespace

std::string TratarTextoXML(bool retirarEspacos, std::string_view texto, bool retirarAcentos,
                           bool substituirQuebrasLinha, std::string_view quebraDeLinha) {
  std::string resultado = retirarAcentos ? RetirarAcentos(texto) : SanearCaracteres(texto);
  resultado = core::CodificarEntidades(resultado);
  if (retirarEspacos) resultado = ReduzirEspacos(resultado);
  // Runs after encoding and blank reduction, so quebraDeLinha enters the text exactly as given,
  // including markup or double blanks.
  if (substituirQuebrasLinha) resultado = SubstituirQuebras(resultado, quebraDeLinha);
  return core::Trim(resultado);
}

std::string DecodificarTextoXML(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  std::size_t pos = 0;
  while (pos < texto.size()) {
    const std::size_t amp = texto.find('&', pos);
    if (amp == std::string_view::npos) {
      saida.append(texto.substr(pos));
      break;
    }
    saida.append(texto.substr(pos, amp - pos));
    const std::string_view resto = texto.substr(amp);
    // Moves past the "&" alone. Unless a branch below recognises more, just that character is
    // consumed and what follows is read as ordinary text.
    pos = amp + 1;

    bool nomeada = false;
    for (const auto& entidade : kEntidades) {
      if (resto.starts_with(entidade.texto)) {
        saida += entidade.caractere;
        // Continues after the entity, so decoded characters are not decoded again: "&amp;lt;"
        // becomes "&lt;", not "<".
        pos = amp + entidade.texto.size();
        nomeada = true;
        break;
      }
    }
    if (nomeada) continue;

    const bool hexa = resto.starts_with("&#x");
    // "&#" without a digit after it is kept as plain text, whereas "&#x" commits to a reference
    // and throws if no hexadecimal digits follow.
    const bool decimal = !hexa && resto.size() > 2 && resto[1] == '#' && resto[2] >= '0' && resto[2] <= '9';
    if (!hexa && !decimal) {
      saida += '&';
      continue;
    }
    const std::size_t inicio = hexa ? 3 : 2;
    // Without a ";" the digits run to the end of the text: "&#65" gives "A", but "&#65 x" throws
    // because the blank and the "x" count as digits.
    const std::size_t fim = std::min(resto.find(';', inicio), resto.size());
    const std::string_view digitos = resto.substr(inicio, fim - inicio);
    const std::string_view referencia = resto.substr(0, std::min(fim + 1, resto.size()));
    AcrescentarReferencia(saida, hexa ? HexaParaInteiro(digitos) : DecimalParaInteiro(digitos), referencia);
    pos = amp + referencia.size();
  }
  // Trims after decoding, so blanks written as references at either end are removed too.
  return core::Trim(saida);
}

std::int64_t HexaParaInteiro(std::string_view hexa) {
  constexpr auto kMaximo = std::numeric_limits<std::int64_t>::max();
  if (hexa.empty()) throw core::ConversionError("'' não é um valor hexadecimal válido");
  std::int64_t valor = 0;
  for (const char c : hexa) {
    const int digito = ValorHexa(c);
    // Keeps the shift from reaching the sign bit: sixteen digits are accepted up to
    // 7FFFFFFFFFFFFFFF, and FFFFFFFFFFFFFFFF throws at its last digit.
    if (digito < 0 || valor > (kMaximo >> 4)) {
      throw core::ConversionError(core::Format("'%s' não é um valor hexadecimal válido", hexa));
    }
    valor = (valor << 4) | digito;
  }
  return valor;
}

std::string HexaParaTexto(std::string_view hexa) {
  std::string saida;
  saida.reserve(hexa.size() / 2 + 1);
  // With an odd count the last digit stands alone: "414" gives the bytes 0x41 and 0x04. Each pair
  // becomes one raw byte, so values above 7F are not encoded as UTF-8.
  for (std::size_t pos = 0; pos < hexa.size(); pos += 2) {
    saida += static_cast<char>(HexaParaInteiro(hexa.substr(pos, 2)));
  }
  return saida;
}

bool PermitidoEmXML(char32_t codigo) {
  if (codigo < 0x20) return codigo == '\t' || codigo == '\n' || codigo == '\r';
  return codigo != 0xFFFE && codigo != 0xFFFF;
}

}  // namespace kvt::nfe
