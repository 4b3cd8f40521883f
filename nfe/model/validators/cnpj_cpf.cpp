// Taxpayer numbers: both check digits of a CNPJ and of a CPF are the
// modulus-11 digit of a weighted sum of the digits before them.

#include <array>

#include "core/text/ascii.h"
#include "nfe/model/validators/digitos.h"
#include "nfe/model/validators/validators.h"

namespace kvt::nfe {

namespace {

using detail::Digitos;

constexpr std::string_view kPontuacao = "./- ";

// Weights of the CNPJ: 2 to 9 repeating from the right of the digits summed.
constexpr std::array<unsigned, 13> kPesosCNPJ = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};

bool LerDocumento(std::string_view texto, std::size_t tamanho, Digitos& digitos) {
  return detail::ExtrairDigitos(core::TrimView(texto), kPontuacao, digitos) && digitos.tamanho == tamanho &&
         !digitos.TodosIguais();
}

// Check digit at `posicao` of a CNPJ: the digits before it weighted by the
// tail of kPesosCNPJ.
bool ConfereDigitoCNPJ(const Digitos& d, std::size_t posicao) {
  unsigned soma = 0;
  const std::size_t primeiro_peso = kPesosCNPJ.size() - posicao;
  for (std::size_t i = 0; i < posicao; ++i) soma += d[i] * kPesosCNPJ[primeiro_peso + i];
  return detail::DigitoModulo11(soma) == d[posicao];
}

// Check digit at `posicao` of a CPF: weights from posicao + 1 down to 2.
bool ConfereDigitoCPF(const Digitos& d, std::size_t posicao) {
  unsigned soma = 0;
  for (std::size_t i = 0; i < posicao; ++i) soma += d[i] * static_cast<unsigned>(posicao + 1 - i);
  return detail::DigitoModulo11(soma) == d[posicao];
}

}  // namespace

bool ValidarCNPJ(std::string_view cnpj) {
  Digitos d;
  return LerDocumento(cnpj, 14, d) && ConfereDigitoCNPJ(d, 12) && ConfereDigitoCNPJ(d, 13);
}

bool ValidarCPF(std::string_view cpf) {
  Digitos d;
  return LerDocumento(cpf, 11, d) && ConfereDigitoCPF(d, 9) && ConfereDigitoCPF(d, 10);
}

bool ValidarCNPJCPF(std::string_view documento) {
  Digitos d;
  if (!detail::ExtrairDigitos(core::TrimView(documento), kPontuacao, d)) return false;
  if (d.tamanho == 14) return ValidarCNPJ(documento);
  if (d.tamanho == 11) return ValidarCPF(documento);
  return false;
}

}  // namespace kvt::nfe
