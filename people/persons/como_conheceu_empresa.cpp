/*
 * Supplies a single named query, the whole list in alphabetical order, and registers it under the
 * text name by which callers run it without an object.
 */
#include "people/persons/como_conheceu_empresa.h"

#include "core/tables/registro_tabelas.h"

namespace kvt::people {

std::string TBD_ComoConheceuEmpresa::SQLComoConheceuEmpresa() {
  return "SELECT CHAVE, TDESCRICAO FROM TCOMO_CONHECEU_EMPRESA ORDER BY TDESCRICAO";
}

void TBD_ComoConheceuEmpresa::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_ComoConheceuEmpresa>().Sql("SQLComoConheceuEmpresa",
                                                    &TBD_ComoConheceuEmpresa::SQLComoConheceuEmpresa);
}

}  // namespace kvt::people
