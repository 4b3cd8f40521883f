/*
 * Turns a vehicle's fuel code into its label through a fixed table indexed by the code.
 */
#include "nfe/model/document/produto.h"

#include <array>
#include <charconv>
#include <string_view>

namespace kvt::nfe {

std::string TveicProd::CombDescricao() const {
  // Entry order is the lookup key: code n sits at index n - 1, so an entry can't be moved or left
  // out.
  static constexpr std::array<std::string_view, 18> kCombustiveis = {
      "01 - ALCOOL",
      "02 - GASOLINA",
      "03 - DIESEL",
      "04 - GASOGENIO",
      "05 - GAS METANO",
      "06 - ELETRICO/FONTE INTERNA",
      "07 - ELETRICO/FONTE EXTERNA",
      "08 - GASOL/GAS NATURAL COMBUSTIVEL",
      "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
      "10 - DIESEL/GAS NATURAL COMBUSTIVEL",
      "11 - VIDE/CAMPO/OBSERVACAO",
      "12 - ALCOOL/GAS NATURAL VEICULAR",
      "13 - GASOLINA/GAS NATURAL VEICULAR",
      "14 - DIESEL/GAS NATURAL VEICULAR",
      "15 - GAS NATURAL VEICULAR",
      "16 - ALCOOL/GASOLINA",
      "17 - GASOLINA/ALCOOL/GAS NATURAL",
      "18 - GASOLINA/ELETRICO",
  };
  int codigo = 0;
  const char* fim = tpComb.data() + tpComb.size();
  const auto [parou, erro] = std::from_chars(tpComb.data(), fim, codigo);
  // The whole text must be a number from 1 to 18. Both "2" and "02" give "02 - GASOLINA"; "2A",
  // "19" and an empty text come back unchanged.
  if (erro != std::errc() || parou != fim || codigo < 1 || codigo > static_cast<int>(kCombustiveis.size())) {
    return tpComb;
  }
  return std::string(kCombustiveis[static_cast<std::size_t>(codigo - 1)]);
}

}  // namespace kvt::nfe
