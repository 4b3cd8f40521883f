#include "core/text/utf8.h"

namespace kvt::core {
namespace {

bool Continuacao(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

CaractereUTF8 LerCaractereUTF8(std::string_view texto, std::size_t pos) {
  const auto primeiro = static_cast<unsigned char>(texto[pos]);
  if (primeiro < 0x80) return {primeiro, 1, true};

  std::size_t tamanho = 0;
  char32_t codigo = 0;
  char32_t minimo = 0;
  if (primeiro >= 0xC2 && primeiro <= 0xDF) {
    tamanho = 2, codigo = primeiro & 0x1F, minimo = 0x80;
  } else if (primeiro >= 0xE0 && primeiro <= 0xEF) {
    tamanho = 3, codigo = primeiro & 0x0F, minimo = 0x800;
  } else if (primeiro >= 0xF0 && primeiro <= 0xF4) {
    tamanho = 4, codigo = primeiro & 0x07, minimo = 0x10000;
  } else {
    return {};
  }
  if (texto.size() - pos < tamanho) return {};
  for (std::size_t i = 1; i < tamanho; ++i) {
    const auto byte = static_cast<unsigned char>(texto[pos + i]);
    if (!Continuacao(byte)) return {};
    codigo = (codigo << 6) | (byte & 0x3F);
  }
  const bool surrogate = codigo >= 0xD800 && codigo <= 0xDFFF;
  if (codigo < minimo || surrogate || codigo > 0x10FFFF) return {};
  return {codigo, tamanho, true};
}

void AcrescentarUTF8(std::string& destino, char32_t codigo) {
  if (codigo < 0x80) {
    destino += static_cast<char>(codigo);
  } else if (codigo < 0x800) {
    destino += static_cast<char>(0xC0 | (codigo >> 6));
    destino += static_cast<char>(0x80 | (codigo & 0x3F));
  } else if (codigo < 0x10000) {
    destino += static_cast<char>(0xE0 | (codigo >> 12));
    destino += static_cast<char>(0x80 | ((codigo >> 6) & 0x3F));
    destino += static_cast<char>(0x80 | (codigo & 0x3F));
  } else {
    destino += static_cast<char>(0xF0 | (codigo >> 18));
    destino += static_cast<char>(0x80 | ((codigo >> 12) & 0x3F));
    destino += static_cast<char>(0x80 | ((codigo >> 6) & 0x3F));
    destino += static_cast<char>(0x80 | (codigo & 0x3F));
  }
}

std::size_t ContarCaracteres(std::string_view texto) {
  std::size_t total = 0;
  for (std::size_t pos = 0; pos < texto.size(); ++total) {
    // Plain ASCII, most of every text, needs no decoding.
    pos += static_cast<unsigned char>(texto[pos]) < 0x80 ? 1 : LerCaractereUTF8(texto, pos).bytes;
  }
  return total;
}

namespace {

// The byte where the character `caracteres` after the one at `pos` starts.
std::size_t AvancarCaracteres(std::string_view texto, std::size_t pos, std::size_t caracteres) {
  for (std::size_t i = 0; i < caracteres && pos < texto.size(); ++i) {
    pos += static_cast<unsigned char>(texto[pos]) < 0x80 ? 1 : LerCaractereUTF8(texto, pos).bytes;
  }
  return pos;
}

}  // namespace

std::string_view TrechoCaracteres(std::string_view texto, std::size_t inicio, std::size_t quantidade) {
  const std::size_t pos = AvancarCaracteres(texto, 0, inicio);
  return texto.substr(pos, AvancarCaracteres(texto, pos, quantidade) - pos);
}

namespace {

// A character a reader cannot see or that would break a line: the C0
// controls, DEL, the C1 controls, the Unicode line and paragraph
// separators, and the bidirectional marks, embeddings, overrides and
// isolates, which show nothing themselves but reorder what follows them
// (a value that turns the rest of its message around).
bool Invisivel(char32_t codigo) {
  return codigo < 0x20 || (codigo >= 0x7F && codigo <= 0x9F) || codigo == 0x2028 || codigo == 0x2029 ||
         codigo == 0x200E || codigo == 0x200F || (codigo >= 0x202A && codigo <= 0x202E) ||
         (codigo >= 0x2066 && codigo <= 0x2069);
}

// "\x01" for a byte or a control below 0x100, "\u2028" above it.
std::string MarcaVisivel(char32_t codigo) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string marca = codigo < 0x100 ? "\\x" : "\\u";
  for (int deslocamento = codigo < 0x100 ? 4 : 12; deslocamento >= 0; deslocamento -= 4) {
    marca += kHex[(codigo >> deslocamento) & 0xF];
  }
  return marca;
}

}  // namespace

std::string TextoParaMensagem(std::string_view texto, std::size_t maximo) {
  std::string saida;
  std::size_t pos = 0;
  for (std::size_t n = 0; n < maximo && pos < texto.size(); ++n) {
    const CaractereUTF8 c = LerCaractereUTF8(texto, pos);
    if (!c.valido) {
      saida += MarcaVisivel(static_cast<unsigned char>(texto[pos]));
    } else if (c.codigo == 0) {
      saida += "[caractere nulo]";
    } else if (Invisivel(c.codigo)) {
      saida += MarcaVisivel(c.codigo);
    } else {
      saida.append(texto.substr(pos, c.bytes));
    }
    pos += c.bytes;
  }
  if (pos < texto.size()) saida += "…";
  return saida;
}

bool UTF8Valido(std::string_view texto) {
  for (std::size_t pos = 0; pos < texto.size();) {
    const CaractereUTF8 c = LerCaractereUTF8(texto, pos);
    if (!c.valido) return false;
    pos += c.bytes;
  }
  return true;
}

}  // namespace kvt::core
