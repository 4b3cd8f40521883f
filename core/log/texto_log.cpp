/*
 * Rebuilds a text one UTF-8 character at a time, writing control characters, line separators and
 * bytes that do not decode as visible ASCII escapes and copying the rest as it stands.
 */
#include "core/log/texto_log.h"

#include <cstdio>

#include "core/text/utf8.h"

namespace kvt::core {
namespace {

bool PrecisaEscape(char32_t codigo) {
  return codigo < 0x20 || (codigo >= 0x7F && codigo <= 0x9F) || codigo == 0x2028 || codigo == 0x2029;
}

void EscreverEscape(std::string& saida, char32_t codigo) {
  switch (codigo) {
    case '\r': saida += "\\r"; return;
    case '\n': saida += "\\n"; return;
    case '\t': saida += "\\t"; return;
    default: break;
  }
  // Room for the widest code point a char32_t can hold, "\\uFFFFFFFF".
  char buf[12];
  if (codigo < 0x80) {
    std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(codigo));
  } else {
    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(codigo));
  }
  saida += buf;
}

}  // namespace

std::string EscaparParaLog(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  std::size_t pos = 0;
  while (pos < texto.size()) {
    const CaractereUTF8 c = LerCaractereUTF8(texto, pos);
    if (!c.valido) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(texto[pos])));
      saida += buf;
    } else if (PrecisaEscape(c.codigo)) {
      EscreverEscape(saida, c.codigo);
    } else {
      saida.append(texto, pos, c.bytes);
    }
    pos += c.bytes;
  }
  return saida;
}

}  // namespace kvt::core
