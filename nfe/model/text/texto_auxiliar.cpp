/*
 * Pads numbers, matches tags against a list and searches text by character position. Callers count
 * in UTF-8 characters while std::string_view counts in bytes, so the search converts its start to
 * a byte offset, looks for the bytes, and converts the result back.
 */
#include "nfe/model/text/texto_auxiliar.h"

#include <algorithm>

#include "core/text/ascii.h"
#include "nfe/model/text/utf8.h"

namespace kvt::nfe {
namespace {

bool SomenteDigitos(std::string_view texto) {
  const auto digito = [](char c) { return c >= '0' && c <= '9'; };
  return !texto.empty() && std::all_of(texto.begin(), texto.end(), digito);
}

// Byte offset of the character at a 0-based character index (the text's
// size when the index lies beyond its end).
std::size_t ByteDoCaractere(std::string_view texto, std::size_t indice) {
  std::size_t pos = 0;
  for (; pos < texto.size() && indice > 0; --indice) pos += LerCaractereUTF8(texto, pos).bytes;
  return pos;
}

}  // namespace

std::string AjustarNumeroEndereco(bool ajustar, std::string_view nro) {
  const std::string_view numero = core::TrimView(nro);
  // An empty number is not digits only, so it stays empty instead of becoming "000".
  if (ajustar && SomenteDigitos(numero) && numero.size() < 3) {
    return std::string(3 - numero.size(), '0') + std::string(numero);
  }
  return std::string(numero);
}

std::string InteiroParaTextoZeros(std::int64_t valor, int largura) {
  if (largura <= 0) return {};
  // The magnitude as unsigned, so the most negative value converts too.
  const std::uint64_t magnitude =
      valor < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(valor) : static_cast<std::uint64_t>(valor);
  const std::string digitos = std::to_string(magnitude);
  const auto n = static_cast<std::size_t>(largura);
  const std::string texto = digitos.size() >= n ? digitos.substr(digitos.size() - n)
                                                : std::string(n - digitos.size(), '0') + digitos;
  return valor < 0 ? "-" + texto : texto;
}

bool TagPertenceALista(std::string_view tag, std::string_view lista) {
  while (!lista.empty()) {
    // Drops the opening "|". On later rounds this is the bar that closed the previous item, which
    // line by line serves as the opening of the next: after "ide", "|ide|emit|" has become
    // "|emit|".
    lista.remove_prefix(1);
    const std::size_t fim = lista.find('|');
    if (fim == std::string_view::npos) return false;
    const std::string_view item = lista.substr(0, fim);
    lista.remove_prefix(fim);
    if (!item.empty() && tag.starts_with(item)) return true;
  }
  return false;
}

std::size_t PosicaoAPartirDe(std::string_view subTexto, std::string_view texto, std::size_t inicio) {
  if (subTexto.empty()) return 0;
  // Turns the 1-based position into a 0-based index; 0 is caught first because subtracting from it
  // would wrap round.
  const std::size_t primeiroByte = ByteDoCaractere(texto, inicio > 0 ? inicio - 1 : 0);
  const std::size_t achado = texto.find(subTexto, primeiroByte);
  if (achado == std::string_view::npos) return 0;
  // Searching "o" in "ação" finds byte 5, as "ç" and "ã" take two bytes each; three characters
  // precede it, so the answer is 4.
  return ContarCaracteres(texto.substr(0, achado)) + 1;
}

}  // namespace kvt::nfe
