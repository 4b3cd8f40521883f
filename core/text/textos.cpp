/*
 * Cleans UTF-8 texts: keeps digits, strips accents, escapes markup characters and folds a text
 * onto one line. The routines that look at non-ASCII characters walk the text through
 * LerCaractereUTF8, which reports a bad byte as one invalid step, so each walk moves on. Those
 * that look for ASCII characters alone test single bytes, because no byte of a multi-byte UTF-8
 * character is below 0x80.
 */
#include "core/text/textos.h"

#include <cstdint>

#include "core/text/utf8.h"

namespace kvt::core {
namespace {

// Lies above every Unicode code point, so it matches none of the ranges tested in
// ConverterParaASCII and ends as "?".
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the UTF-8 character at `pos` and advances past it; a byte that
// does not start a well-formed character gives kInvalid and advances by one.
char32_t NextCharacter(std::string_view text, std::size_t& pos) {
  const CaractereUTF8 c = LerCaractereUTF8(text, pos);
  pos += c.bytes;
  return c.valido ? c.codigo : kInvalid;
}

// Plain letters of the Portuguese accented ones the system has always
// cleaned, and only those.
char PortugueseBaseLetter(char32_t c) {
  switch (c) {
    case U'à': case U'â': case U'ã': case U'á': return 'a';
    case U'ê': case U'é': return 'e';
    case U'í': return 'i';
    case U'ô': case U'õ': case U'ó': return 'o';
    case U'û': case U'ú': case U'ü': return 'u';
    case U'ç': return 'c';
    case U'À': case U'Â': case U'Ã': case U'Á': return 'A';
    case U'Ê': case U'É': return 'E';
    case U'Í': return 'I';
    case U'Ô': case U'Õ': case U'Ó': return 'O';
    case U'Û': case U'Ú': case U'Ü': return 'U';
    case U'Ç': return 'C';
    // 0 means "no replacement"; RemoverAcentos then copies the character's own bytes.
    default: return 0;
  }
}

// Base letters of U+00C0 to U+017F; "?" where the character is no
// accented Latin letter (Æ, ß, ×, Œ ...).
constexpr std::string_view kLatin1Letters =
    "AAAAAA?CEEEEIIIIDNOOOOO?OUUUUY??"
    "aaaaaa?ceeeeiiiidnooooo?ouuuuy?y";
// Sixteen letters a row, indexed by c - 0x100: ł is U+0142, index 66, so row 4, column 2 counted
// from 0, which holds "l". The table must keep its 128 entries, as the lookup does not check the
// index.
constexpr std::string_view kLatinExtendedALetters =
    "AaAaAaCcCcCcCcDd"
    "DdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIi"
    "Ii??JjKk?LlLlLlL"
    "lLlNnNnNn???OoOo"
    "Oo??RrRrRrSsSsSs"
    "SsTtTtTtUuUuUuUu"
    "UuUuWwYyYZzZzZz?";

bool IsCombiningAccent(char32_t c) { return c >= 0x0300 && c <= 0x036F; }

}  // namespace

std::string SomenteNumeros(std::string_view texto, bool manterVirgula) {
  std::string out;
  for (const char c : texto) {
    if ((c >= '0' && c <= '9') || (manterVirgula && c == ',')) out.push_back(c);
  }
  return out;
}

std::string DigitosPIS(std::string_view texto) {
  const std::string digitos = SomenteNumeros(texto, false);
  const std::size_t primeiro = digitos.find_first_not_of('0');
  // npos covers both a text without digits and one of zeros only: "000" gives an empty text.
  return primeiro == std::string::npos ? std::string() : digitos.substr(primeiro);
}

std::string RemoverAcentos(std::string_view texto) {
  std::string out;
  out.reserve(texto.size());
  for (std::size_t pos = 0; pos < texto.size();) {
    const std::size_t start = pos;
    const char32_t c = NextCharacter(texto, pos);
    const char plain = c == kInvalid ? 0 : PortugueseBaseLetter(c);
    if (plain != 0) {
      out.push_back(plain);
    } else {
      // NextCharacter has already moved pos past the character, so start to pos is exactly its
      // bytes, and an invalid byte is copied unchanged.
      out.append(texto.substr(start, pos - start));
    }
  }
  return out;
}

std::string ConverterParaASCII(std::string_view texto) {
  std::string out;
  out.reserve(texto.size());
  for (std::size_t pos = 0; pos < texto.size();) {
    const char32_t c = NextCharacter(texto, pos);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c >= 0xC0 && c <= 0xFF) {
      out.push_back(kLatin1Letters[c - 0xC0]);
    } else if (c >= 0x100 && c <= 0x17F) {
      out.push_back(kLatinExtendedALetters[c - 0x100]);
    } else if (!IsCombiningAccent(c)) {
      // A combining accent writes nothing, so "e" followed by U+0301 gives "e", just as the single
      // character é does.
      out.push_back('?');
    }
  }
  return out;
}

std::string CodificarEntidades(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size() + texto.size() / 8);
  for (const char c : texto) {
    switch (c) {
      case '&': saida += "&amp;"; break;
      case '<': saida += "&lt;"; break;
      case '>': saida += "&gt;"; break;
      case '"': saida += "&quot;"; break;
      case '\'': saida += "&#39;"; break;
      default: saida += c;
    }
  }
  return saida;
}

namespace {

bool Controle(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029; }

// Only these bytes start a control character.
bool PodeSerControle(unsigned char b) { return b < 0x20 || b == 0x7f || b == 0xc2 || b == 0xe2; }

}  // namespace

std::string TextoEmUmaLinha(std::string_view texto) {
  std::size_t pos = 0;
  while (pos < texto.size() && !PodeSerControle(static_cast<unsigned char>(texto[pos]))) ++pos;
  // A text without any possible starting byte is returned here undecoded. None of those bytes can
  // be a continuation byte, so a stop never falls inside a well-formed character. Bytes 0xC2 and
  // 0xE2 also start ordinary characters, such as "€", which is why the loop decodes before it
  // replaces.
  std::string linha(texto.substr(0, pos));
  if (pos == texto.size()) return linha;
  linha.reserve(texto.size());
  while (pos < texto.size()) {
    const CaractereUTF8 c = LerCaractereUTF8(texto, pos);
    if (c.valido && Controle(c.codigo)) {
      linha += ' ';
      // Steps over the CR here and over the LF with c.bytes below, so "a\r\nb" gives "a b" with
      // one space.
      if (texto[pos] == '\r' && pos + 1 < texto.size() && texto[pos + 1] == '\n') ++pos;
    } else {
      linha.append(texto.substr(pos, c.bytes));
    }
    pos += c.bytes;
  }
  return linha;
}

}  // namespace kvt::core
