/*
 * Gives the link types as key and description, filtered for the search or whole for a choice list.
 */
#include "people/links/tipos_vinculo_pessoas.h"

#include "core/tables/registro_tabelas.h"

namespace kvt::people {

std::string TBD_TiposVinculoPessoas::SQLPesquisa() {
  // This text adds no ordering of its own; the list below sorts by description.
  return "SELECT V.CHAVE, V.TDESCRICAO FROM TTIPOS_VINCULO_PESSOAS V\r\n" + MontarFiltroPesquisa().ComWhere();
}

std::string TBD_TiposVinculoPessoas::SQLListaTiposVinculoPessoas() {
  return "SELECT V.CHAVE, V.TDESCRICAO FROM TTIPOS_VINCULO_PESSOAS V ORDER BY V.TDESCRICAO";
}

void TBD_TiposVinculoPessoas::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_TiposVinculoPessoas>().Sql("SQLListaTiposVinculoPessoas",
                                                    &TBD_TiposVinculoPessoas::SQLListaTiposVinculoPessoas);
}

}  // namespace kvt::people
