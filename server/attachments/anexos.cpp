#include "server/attachments/anexos.h"

#include "core/tables/registro_tabelas.h"

namespace kvt::server {

std::string TBD_Anexos::SQLListaAnexos() {
  // Clients send the place and the record as texts too ("3").
  ParametrosSql().ComoInteiro("LOCAL");
  ParametrosSql().ComoInteiro("REGISTRO");
  return "SELECT CHAVE, TDESCRICAO, MICONE FROM TANEXOS\r\n"
         " WHERE NLOCALANEXO = :LOCAL AND NREGISTRO = :REGISTRO";
}

void TBD_Anexos::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_Anexos>().Sql("SQLListaAnexos", &TBD_Anexos::SQLListaAnexos);
}

}  // namespace kvt::server
