/*
 * Builds the statements for the pricing reference tables and registers them by name; running them
 * is left to the caller.
 */
#include "fleet/routes/destinos_valor_fixo.h"

#include "core/tables/registro_tabelas.h"

namespace kvt::fleet {

// Kind 0 shows both meter values, kind 1 shows 0.00 and the NVALOR_BANDEIRAII value, and other
// kinds, NULL included, show 0.00 and NVALOR_FIXO.
std::string TBD_DestinosValorFixo::SQLPesquisa() {
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  return "SELECT CHAVE, TDESCRICAO, NDISTANCIA,\r\n"
         "       CASE WHEN NTIPO_VALOR = 0 THEN NVALOR_BANDEIRAI ELSE 0.00 END NVALOR_BANDEIRAI,\r\n"
         "       CASE WHEN NTIPO_VALOR IN (0, 1) THEN NVALOR_BANDEIRAII ELSE NVALOR_FIXO END NVALOR\r\n"
         "  FROM TDESTINOS_VALOR_FIXO\r\n" +
         pesquisa.ComWhere() + "\r\n ORDER BY TDESCRICAO";
}

// Returns the statement that reads the stored route, not the route itself; the caller supplies
// CHAVE_DESTINO.
std::string TBD_DestinosValorFixo::GetXMLDestinoFixo() {
  return "SELECT MROTA_PERSONALIZADA FROM TDESTINOS_VALOR_FIXO WHERE CHAVE = :CHAVE_DESTINO";
}

// Reads the tolls from TCIDADES, not from this class's own table, and leaves out cities whose toll
// is NULL or zero.
std::string TBD_AtualizacoesPedagio::SQLListaCidadesPedagio() {
  return "SELECT C.CHAVE, C.TDESCRICAO, COALESCE(C.NVALOR_PEDAGIO, 0) NVALOR_PEDAGIO\r\n"
         "  FROM TCIDADES C\r\n"
         " WHERE COALESCE(C.NVALOR_PEDAGIO, 0) > 0\r\n"
         " ORDER BY C.TDESCRICAO";
}

std::string TBD_ExcecoesRota::SQLListaExcecoesRota() { return "SELECT * FROM TEXCECOES_ROTA"; }

void RegistrarTabelasRotas(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_DestinosValorFixo>().Sql("GetXMLDestinoFixo", &TBD_DestinosValorFixo::GetXMLDestinoFixo);
  registro.Registrar<TBD_AtualizacoesPedagio>().Sql("SQLListaCidadesPedagio",
                                                    &TBD_AtualizacoesPedagio::SQLListaCidadesPedagio);
  registro.Registrar<TBD_ExcecoesRota>().Sql("SQLListaExcecoesRota", &TBD_ExcecoesRota::SQLListaExcecoesRota);
}

}  // namespace kvt::fleet
