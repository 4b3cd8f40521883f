/*
 * Builds the queries that search, list and locate states, and registers the named ones with the
 * hooks for the state key. The two lists are confined to one country, while the lookup by
 * abbreviation looks through all of them.
 */
#include "people/places/estados.h"

#include "core/tables/registro_tabelas.h"
#include "people/places/lugar_unico.h"

namespace kvt::people {

std::string TBD_Estados::SQLPesquisa() {
  return "SELECT E.CHAVE, E.TSIGLA, E.TDESCRICAO\r\n"
         "  FROM TESTADOS E\r\n" +
         MontarFiltroPesquisa().ComWhere();
}

std::string TBD_Estados::SQLListaEstados() {
  return "SELECT CHAVE, TDESCRICAO, TSIGLA FROM TESTADOS\r\n"
         " WHERE NCHPAIS = :PAIS\r\n"
         " ORDER BY 2";
}

// Gives lines such as "São Paulo(SP) - Brasil", sorted by that text.
std::string TBD_Estados::SQLListaEstadosCompleta() {
  // A missing part leaves a gap in the text instead of blanking the line.
  return "SELECT E.CHAVE,\r\n"
         "       COALESCE(E.TDESCRICAO, '') || '(' || COALESCE(E.TSIGLA, '') || ') - ' ||\r\n"
         "       COALESCE(P.TDESCRICAO, '') ESTADO\r\n"
         "  FROM TESTADOS E\r\n"
         "  LEFT JOIN TPAISES P ON P.CHAVE = E.NCHPAIS\r\n"
         " WHERE E.NCHPAIS = :PAIS\r\n"
         " ORDER BY 2";
}

// Ignores case, so "sp" finds "SP". If two countries share an abbreviation, both rows come back,
// the lowest key first, which keeps the first row stable.
std::string TBD_Estados::SQLLocalizarEstado() {
  return "SELECT CHAVE FROM TESTADOS\r\n"
         " WHERE UPPER(TSIGLA) = UPPER(:SIGLA)\r\n"
         " ORDER BY CHAVE";
}

// The reverse of the lookup above: from key to abbreviation.
std::string TBD_Estados::SQLSiglaUF() { return "SELECT TSIGLA FROM TESTADOS WHERE CHAVE = :CHAVE"; }

void TBD_Estados::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_Estados>()
      .Ganchos(GanchosLugarUnico(kChaveEstado))
      .Sql("SQLListaEstados", &TBD_Estados::SQLListaEstados)
      .Sql("SQLListaEstadosCompleta", &TBD_Estados::SQLListaEstadosCompleta)
      .Sql("SQLLocalizarEstado", &TBD_Estados::SQLLocalizarEstado)
      .Sql("SQLSiglaUF", &TBD_Estados::SQLSiglaUF);
}

}  // namespace kvt::people
