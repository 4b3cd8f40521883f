/*
 * Keeps the registered fillers in one vector, searched from the front, for a single registry built
 * on first use.
 */
#include "core/fixed_tables/registro_tabelas_fixas.h"

#include <stdexcept>

#include "core/text/ascii.h"
#include "core/text/format.h"

namespace kvt::core {

void RegistroTabelasFixas::Adicionar(PreenchedorTabelaFixa preenchedor) {
  if (Encontrar(preenchedor.enumeracao.nome)) {
    throw std::logic_error(Format("A tabela fixa %s foi registrada duas vezes.", preenchedor.enumeracao.nome));
  }
  preenchedores_.push_back(preenchedor);
}

// The pointer leads into the vector, so a later Adicionar may invalidate it; finish registering
// before holding one.
const PreenchedorTabelaFixa* RegistroTabelasFixas::Encontrar(std::string_view nome) const {
  for (const PreenchedorTabelaFixa& p : preenchedores_) {
    if (EqualsIgnoreAsciiCase(p.enumeracao.nome, nome)) return &p;
  }
  return nullptr;
}

RegistroTabelasFixas& TabelasFixas() {
  static RegistroTabelasFixas registro;
  return registro;
}

}  // namespace kvt::core
