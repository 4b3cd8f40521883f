#pragma once
// The texts finance puts into its messages for the ordinals stored in its
// rows: an ordinal outside a list (a row written by hand) gives an empty
// text rather than reading past the list.

#include <array>
#include <cstddef>
#include <string_view>

#include "core/enums/tipos.h"
#include "core/enums/tipos_financeiro.h"

namespace kvt::finance {

template <std::size_t N>
constexpr std::string_view TextoDoOrdinal(const std::array<std::string_view, N>& textos, int ordinal) {
  return ordinal >= 0 && static_cast<std::size_t>(ordinal) < N ? textos[static_cast<std::size_t>(ordinal)]
                                                               : std::string_view();
}

inline std::string_view DescricaoOrigem(int origem) { return TextoDoOrdinal(core::DescricoesOrigemDocumento, origem); }
inline std::string_view ArtigoOrigem(int origem) { return TextoDoOrdinal(core::ArtigosOrigemDocumento, origem); }
inline std::string_view DescricaoStatusConta(int status) { return TextoDoOrdinal(core::DescricoesStatusConta, status); }
// "Contas a receber" / "Contas a pagar".
inline std::string_view NomeTipoConta(int tipoConta) { return TextoDoOrdinal(core::DescricoesContas, tipoConta); }

}  // namespace kvt::finance
