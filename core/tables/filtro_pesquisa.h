#pragma once
// The condition of a table's search screen, as a value: built from the
// request's parameters (START_PESQUISA, the free condition PESQUISA and the
// company that goes with it) and pasted after the table's own SELECT, either
// as its WHERE clause or, when the SELECT has one of its own, after it.

#include <string>

namespace kvt::core {

class FiltroPesquisa {
 public:
  FiltroPesquisa() = default;
  // Conditions as AdicionarCondicaoSQL writes them, the first after WHERE.
  explicit FiltroPesquisa(std::string condicoes) : condicoes_(std::move(condicoes)) {}

  // The conditions as a WHERE clause; empty when there are none.
  const std::string& ComWhere() const { return condicoes_; }
  // The same conditions continuing a WHERE clause the SELECT already has.
  std::string ComAnd() const;
  bool Vazio() const;

 private:
  std::string condicoes_;
};

}  // namespace kvt::core
