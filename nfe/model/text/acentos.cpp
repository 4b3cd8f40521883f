/*
 * Reduces UTF-8 text to plain ASCII one character at a time. RetirarAcentos decodes each character
 * and hands its code to AcrescentarSemAcento, which copies it, drops it, or looks up its
 * replacement in two tables indexed by the distance from the start of their Unicode range. A
 * malformed sequence bypasses the tables and leaves one blank.
 */
#include "nfe/model/text/acentos.h"

#include "nfe/model/text/utf8.h"

namespace kvt::nfe {
namespace {

// Plain letters of U+00C0 to U+00FF; '*' marks a ligature written with
// two letters, ' ' a sign that is not a letter.
constexpr std::string_view kLatin1 =
    "AAAAAA*CEEEEIIII"
    "DNOOOOO OUUUUY *"
    "aaaaaa*ceeeeiiii"
    "dnooooo ouuuuy y";

// Plain letters of U+0100 to U+017F.
constexpr std::string_view kLatinExtA =
    "AaAaAaCcCcCcCcDd"
    "DdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIi"
    "IiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo"
    "OoOoRrRrRrSsSsSs"
    "SsTtTtTtUuUuUuUu"
    "UuUuWwYyYZzZzZzs";

std::string_view Ligadura(char32_t codigo) {
  switch (codigo) {
    case 0xC6: return "AE";
    case 0xE6: return "ae";
    case 0xDF: return "ss";
    case 0x152: return "OE";
    case 0x153: return "oe";
    default: return " ";
  }
}

bool Combinante(char32_t codigo) { return codigo >= 0x300 && codigo <= 0x36F; }

bool Mantido(char32_t codigo) {
  return (codigo >= 0x20 && codigo <= 0x7E) || codigo == '\t' || codigo == '\r' || codigo == '\n';
}

void AcrescentarSemAcento(std::string& saida, char32_t codigo) {
  if (Mantido(codigo)) {
    saida += static_cast<char>(codigo);
    return;
  }
  if (Combinante(codigo)) return;
  if (codigo == 0xAA) {
    saida += 'a';
    return;
  }
  if (codigo == 0xBA) {
    saida += 'o';
    return;
  }
  char letra = ' ';
  if (codigo >= 0xC0 && codigo <= 0xFF) {
    // For "ç", 0xE7 - 0xC0 is 39, the eighth letter of the third row: "c".
    letra = kLatin1[codigo - 0xC0];
  } else if (codigo >= 0x100 && codigo <= 0x17F) {
    letra = kLatinExtA[codigo - 0x100];
  }
  // The two OE ligatures are tested by code because their table holds a plain letter at those
  // positions, not the "*" that marks a ligature in kLatin1.
  if (letra == '*' || codigo == 0x152 || codigo == 0x153) {
    saida += Ligadura(codigo);
  } else {
    saida += letra;
  }
}

}  // namespace

std::string RetirarAcentos(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  for (std::size_t pos = 0; pos < texto.size();) {
    const CaractereUTF8 c = LerCaractereUTF8(texto, pos);
    if (c.valido) {
      AcrescentarSemAcento(saida, c.codigo);
    } else {
      saida += ' ';
    }
    pos += c.bytes;
  }
  return saida;
}

}  // namespace kvt::nfe
