#include "server/attachments/texto_base64.h"

#include <array>
#include <cstddef>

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

}  // namespace

bool EhTextoBase64(std::string_view texto) {
  std::size_t digitos = 0;
  std::size_t preenchimento = 0;
  for (const char c : texto) {
    if (EhQuebra(c)) continue;
    if (c == '=') {
      ++preenchimento;
    } else if (preenchimento > 0 || !kAlfabeto[static_cast<unsigned char>(c)]) {
      // Only line breaks may follow the padding.
      return false;
    } else {
      ++digitos;
    }
  }
  return preenchimento <= 2 && (digitos + preenchimento) % 4 == 0;
}

std::string LinhasComCRLF(std::string_view texto) {
  std::string linhas;
  linhas.reserve(texto.size() + 2);
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    std::size_t fim = inicio;
    while (fim < texto.size() && !EhQuebra(texto[fim])) ++fim;
    linhas.append(texto.substr(inicio, fim - inicio)).append("\r\n");
    // CR LF is one break; a lone CR or LF is one too.
    if (fim < texto.size() && texto[fim] == '\r' && fim + 1 < texto.size() && texto[fim + 1] == '\n') ++fim;
    inicio = fim + 1;
  }
  return linhas;
}

}  // namespace kvt::server
