/*
 * Builds the search over event participants and a list of ticket promotions, and registers the
 * class so that the list can be asked for by name.
 */
#include "people/events/participantes_eventos.h"

#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::people {

// The filter's WHERE must come before the ordering, so the joined pieces keep this order.
std::string TBD_ParticipantesEventos::SQLPesquisa() {
  return "SELECT PE.CHAVE, PE.TDESCRICAO, PE.TDOCUMENTO, PE.TTELEFONE, PE.NQTD_INGRESSOS_COMPRADOS,\r\n"
         "       PE.NQTD_INGRESSOS_ENTREGUES\r\n"
         "  FROM TPARTICIPANTES_EVENTOS PE\r\n" +
         MontarFiltroPesquisa().ComWhere() + core::MontarOrdenacaoSQL("TDESCRICAO", false);
}

std::string TBD_ParticipantesEventos::SQLListaPromocoesEventos() {
  // There is no ORDER BY, so callers get the rows in no promised order.
  return "SELECT CHAVE, TDESCRICAO FROM TPROMOCOES_EVENTOS";
}

void TBD_ParticipantesEventos::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_ParticipantesEventos>().Sql("SQLListaPromocoesEventos",
                                                     &TBD_ParticipantesEventos::SQLListaPromocoesEventos);
}

}  // namespace kvt::people
