#pragma once
// Shared by the document checks of this folder only: taking the digits out
// of a punctuated document without allocating, and the weighted sums and
// modulus rules most check digits are built from.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kvt::nfe::detail {

// No document checked here has more than 14 digits.
inline constexpr std::size_t kMaxDigitos = 14;

struct Digitos {
  std::array<std::uint8_t, kMaxDigitos> valor{};  // 0 to 9 each
  std::size_t tamanho = 0;

  std::uint8_t operator[](std::size_t i) const { return valor[i]; }
  bool TodosIguais() const;
  // The first `quantos` digits as a number (quantos <= 9).
  std::uint32_t Numero(std::size_t quantos) const;
};

// Fills `saida` with the digits of `texto`, skipping the characters of
// `separadores`. False when any other character appears or when there are
// more digits than kMaxDigitos; `saida` is then unspecified.
bool ExtrairDigitos(std::string_view texto, std::string_view separadores, Digitos& saida);

// The check digit of the common modulus-11 rule: 11 minus the remainder,
// and 0 when that gives 10 or 11.
inline int DigitoModulo11(unsigned soma) {
  const unsigned resto = soma % 11;
  return resto < 2 ? 0 : static_cast<int>(11 - resto);
}

}  // namespace kvt::nfe::detail
