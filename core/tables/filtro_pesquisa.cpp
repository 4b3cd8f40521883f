/*
 * Lets a stored search condition continue a SELECT that already has its own WHERE, and detects a
 * blank one.
 */
#include "core/tables/filtro_pesquisa.h"

#include "core/text/ascii.h"

namespace kvt::core {

std::string FiltroPesquisa::ComAnd() const {
  std::string filtro = condicoes_;
  const std::size_t where = UpperAscii(filtro).find("WHERE");
  // Only the first match changes: "WHERE A = 1" becomes "AND A = 1".
  if (where != std::string::npos) filtro.replace(where, 5, "AND");
  return filtro;
}

bool FiltroPesquisa::Vazio() const { return TrimView(condicoes_).empty(); }

}  // namespace kvt::core
