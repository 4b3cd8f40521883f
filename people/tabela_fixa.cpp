/*
 * Builds the query that lists the TTABELAS_FIXAS rows of one TTABELA value, ordered by
 * IINDICE_ITEM.
 */
#include "people/tabela_fixa.h"

namespace kvt::people {

std::string ConsultaTabelaFixa(std::string_view tipo) {
  return "SELECT * \r\n"
         "  FROM TTABELAS_FIXAS \r\n"
         " WHERE TTABELA = '" +
         std::string(tipo) +
         "'\r\n"
         "   AND 1=1 \r\n"
         " ORDER BY IINDICE_ITEM";
}

}  // namespace kvt::people
