#pragma once
// The fixed-table fillers: each enumeration written into TTABELAS_FIXAS with
// the description list the reload passes. Areas register theirs from their
// registration function at start (an area's enumerations may be invisible to
// core); afterwards the registry is only read.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "core/fixed_tables/tabela_fixa.h"

namespace kvt::core {

struct PreenchedorTabelaFixa {
  EnumeracaoTabelaFixa enumeracao;
  std::span<const std::string_view> descricoes;
};

class RegistroTabelasFixas {
 public:
  // Registers E with its description list, which must hold one text per
  // member. A type name registered twice is refused.
  template <typename E, std::size_t N>
  void Registrar(const std::array<std::string_view, N>& descricoes) {
    static_assert(N == EnumInfo<E>::identifiers.size(), "a description list must hold one text per member");
    Adicionar({TEnumToTabela<E>::Enumeracao(), descricoes});
  }
  // Without the compile-time check, for lists built at run time.
  void Adicionar(PreenchedorTabelaFixa preenchedor);

  // The filler of that type name (ASCII case ignored), or nullptr.
  const PreenchedorTabelaFixa* Encontrar(std::string_view nome) const;
  // In registration order.
  const std::vector<PreenchedorTabelaFixa>& Preenchedores() const { return preenchedores_; }

 private:
  std::vector<PreenchedorTabelaFixa> preenchedores_;
};

// The process's registry.
RegistroTabelasFixas& TabelasFixas();

}  // namespace kvt::core
