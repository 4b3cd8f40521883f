/*
 * Supplies the SQL texts that search, list and look up countries, and registers the class together
 * with the name-uniqueness hooks and the three queries offered by name.
 */
#include "people/places/paises.h"

#include "core/tables/registro_tabelas.h"
#include "people/places/lugar_unico.h"

namespace kvt::people {

std::string TBD_Paises::SQLPesquisa() {
  return "SELECT P.CHAVE, P.TDESCRICAO\r\n"
         "  FROM TPAISES P\r\n" +
         MontarFiltroPesquisa().ComWhere();
}

// ORDER BY 2 sorts by the second selected column, TDESCRICAO, so reordering the select list would
// change the sorting.
std::string TBD_Paises::SQLListaPaises() { return "SELECT CHAVE, TDESCRICAO FROM TPAISES ORDER BY 2"; }

std::string TBD_Paises::SQLLocalizarBrasil() {
  // The country may have been typed in either language and in any case.
  return "SELECT CHAVE FROM TPAISES\r\n"
         " WHERE UPPER(TDESCRICAO) IN ('BRASIL', 'BRAZIL')\r\n"
         " ORDER BY CHAVE";
}

std::string TBD_Paises::SQLDescricaoPais() { return "SELECT TDESCRICAO FROM TPAISES WHERE CHAVE = :CHAVE"; }

void TBD_Paises::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_Paises>()
      .Ganchos(GanchosLugarUnico(kChavePais))
      .Sql("SQLListaPaises", &TBD_Paises::SQLListaPaises)
      .Sql("SQLLocalizarBrasil", &TBD_Paises::SQLLocalizarBrasil)
      .Sql("SQLDescricaoPais", &TBD_Paises::SQLDescricaoPais);
}

}  // namespace kvt::people
