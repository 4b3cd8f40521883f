#include "core/text/endereco.h"

#include <string>

#include "core/text/ascii.h"
#include "core/text/textos.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

// Streets arrive typed by hand and from outside services in any case,
// with or without accents: both sides are compared in this one form.
std::string Dobrado(std::string_view texto) { return UpperAscii(RemoverAcentos(texto)); }

}  // namespace

TTipoLogradouro ObterTipoLogradouro(std::string_view endereco) {
  const std::string dobrado = Dobrado(endereco);
  if (dobrado.find(Dobrado("Praça")) != std::string::npos) return tlPraca;
  if (dobrado.find(Dobrado("Avenida")) != std::string::npos) return tlAvenida;
  return tlRua;
}

std::string RemoverTipoLogradouro(std::string_view logradouro, TTipoLogradouro tipo) {
  const std::string palavra = Dobrado(DescricoesTipoLogradouro[static_cast<std::size_t>(tipo)]) + " ";
  // Tried at each character of the original, so that the cut falls on the
  // original's own bytes whatever length its accented letters have.
  for (std::size_t inicio = 0; inicio < logradouro.size(); inicio += LerCaractereUTF8(logradouro, inicio).bytes) {
    std::size_t fim = inicio;
    while (fim < logradouro.size() && Dobrado(logradouro.substr(inicio, fim - inicio)).size() < palavra.size()) {
      fim += LerCaractereUTF8(logradouro, fim).bytes;
    }
    if (Dobrado(logradouro.substr(inicio, fim - inicio)) == palavra) {
      return std::string(logradouro.substr(0, inicio)) + std::string(logradouro.substr(fim));
    }
  }
  return std::string(logradouro);
}

}  // namespace kvt::core
