/*
 * Copies a text character by character, replacing what XML markup or a reader's normalisation
 * would alter; one routine serves element content and attribute values.
 */
#include "nfe/model/xml/escape_xml.h"

#include "nfe/model/text/texto_xml.h"
#include "nfe/model/text/utf8.h"

namespace kvt::nfe {
namespace {

std::string Escapar(std::string_view texto, bool atributo) {
  std::string saida;
  saida.reserve(texto.size() + texto.size() / 8);
  for (std::size_t pos = 0; pos < texto.size();) {
    const CaractereUTF8 c = LerCaractereUTF8(texto, pos);
    if (!c.valido) {
      saida += '?';
    } else if (!PermitidoEmXML(c.codigo)) {
      saida += ' ';
    } else {
      switch (c.codigo) {
        case '&': saida += "&amp;"; break;
        case '<': saida += "&lt;"; break;
        case '>': saida += "&gt;"; break;
        case '"': saida += "&quot;"; break;
        case '\'': saida += "&#39;"; break;
        case '\r': saida += "&#13;"; break;
        // Content keeps line breaks and tabs as they are, while an attribute needs references:
        // "a", LF, "b" becomes "a&#10;b" there, which a parser does not normalise to a blank.
        case '\n': saida += atributo ? "&#10;" : "\n"; break;
        case '\t': saida += atributo ? "&#9;" : "\t"; break;
        default: saida.append(texto.substr(pos, c.bytes));
      }
    }
    pos += c.bytes;
  }
  return saida;
}

}  // namespace

std::string EscaparConteudoXML(std::string_view texto) { return Escapar(texto, false); }

std::string EscaparAtributoXML(std::string_view texto) { return Escapar(texto, true); }

}  // namespace kvt::nfe
