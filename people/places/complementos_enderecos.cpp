/*
 * Builds the search over the standard complements, sorted by description, and a lookup of one
 * description by key, which is registered by name.
 */
#include "people/places/complementos_enderecos.h"

#include "core/tables/registro_tabelas.h"
#include "core/sql/montagem_sql.h"

namespace kvt::people {

std::string TBD_ComplementosEnderecos::SQLPesquisa() {
  return "SELECT CHAVE, TDESCRICAO\r\n"
         "  FROM TCOMPLEMENTOS_ENDERECOS\r\n" +
         MontarFiltroPesquisa().ComWhere() + core::MontarOrdenacaoSQL("TDESCRICAO", false);
}

// The key travels as COMPLEMENTO, not CHAVE as in the similar lookups of cities and districts.
std::string TBD_ComplementosEnderecos::SQLDescricaoComplemento() {
  return "SELECT TDESCRICAO FROM TCOMPLEMENTOS_ENDERECOS WHERE CHAVE = :COMPLEMENTO";
}

void TBD_ComplementosEnderecos::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_ComplementosEnderecos>().Sql("SQLDescricaoComplemento",
                                                      &TBD_ComplementosEnderecos::SQLDescricaoComplemento);
}

}  // namespace kvt::people
