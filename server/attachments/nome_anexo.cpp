/*
 * Rewrites a name one character at a time, then trims blanks and dots from its ends, so "../a.pdf"
 * becomes ".._a.pdf" and then "_a.pdf".
 */
#include "server/attachments/nome_anexo.h"

#include "core/text/utf8.h"

namespace kvt::server {
namespace {

bool Proibido(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // control characters, NUL among them
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|': return true;
    default: return false;
  }
}

bool Aparavel(char c) { return c == ' ' || c == '.'; }

std::string SemPontasAparaveis(std::string nome) {
  // The second loop stops at `inicio`, so a name of only dots and blanks gives an empty range, not
  // a negative length.
  std::size_t inicio = 0, fim = nome.size();
  while (inicio < fim && Aparavel(nome[inicio])) ++inicio;
  while (fim > inicio && Aparavel(nome[fim - 1])) --fim;
  return nome.substr(inicio, fim - inicio);
}

}  // namespace

std::string NomeAnexoSeguro(std::string_view nome) {
  std::string limpo;
  limpo.reserve(nome.size());
  for (std::size_t pos = 0; pos < nome.size();) {
    const core::CaractereUTF8 c = core::LerCaractereUTF8(nome, pos);
    if (!c.valido || Proibido(c.codigo)) {
      limpo += '_';
    } else {
      limpo.append(nome.substr(pos, c.bytes));
    }
    // `c.bytes` must be at least 1 even for an invalid sequence, or the loop would not end.
    pos += c.bytes;
  }
  limpo = SemPontasAparaveis(std::move(limpo));
  return limpo.empty() ? "anexo" : limpo;
}

}  // namespace kvt::server
