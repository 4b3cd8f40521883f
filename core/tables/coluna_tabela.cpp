#include "core/tables/coluna_tabela.h"

#include "core/db/row_set.h"
#include "core/text/ascii.h"

namespace kvt::core {

void MapearColunas(ColunasTabela colunas, std::span<const db::FieldDef> campos, std::vector<int>& campoDeCadaColuna) {
  campoDeCadaColuna.assign(colunas.size(), kColunaAusente);
  if (campos.empty()) return;
  // Classes declare their columns mostly in the table's order, which is the
  // order of SELECT *: each search starts just after the previous find.
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < colunas.size(); ++i) {
    for (std::size_t passo = 0; passo < campos.size(); ++passo) {
      const std::size_t campo = (inicio + passo) % campos.size();
      if (EqualsIgnoreAsciiCase(campos[campo].name, colunas[i].nome)) {
        campoDeCadaColuna[i] = static_cast<int>(campo);
        inicio = campo + 1;
        break;
      }
    }
  }
}

}  // namespace kvt::core
