/*
 * Collects the digits of a punctuated document into a fixed array and answers simple questions
 * about those collected.
 */
#include "nfe/model/validators/digitos.h"

namespace kvt::nfe::detail {

// With no digit, or just one, the loop never runs and the answer is true, so callers test the
// length themselves.
bool Digitos::TodosIguais() const {
  for (std::size_t i = 1; i < tamanho; ++i) {
    if (valor[i] != valor[0]) return false;
  }
  return true;
}

std::uint32_t Digitos::Numero(std::size_t quantos) const {
  std::uint32_t numero = 0;
  for (std::size_t i = 0; i < quantos && i < tamanho; ++i) numero = numero * 10 + valor[i];
  return numero;
}

bool ExtrairDigitos(std::string_view texto, std::string_view separadores, Digitos& saida) {
  saida.tamanho = 0;
  for (const char c : texto) {
    if (c >= '0' && c <= '9') {
      if (saida.tamanho == kMaxDigitos) return false;
      saida.valor[saida.tamanho++] = static_cast<std::uint8_t>(c - '0');
    } else if (separadores.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace kvt::nfe::detail
