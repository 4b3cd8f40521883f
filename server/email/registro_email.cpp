/*
 * Fills the caller's registry in one call: the mail module's test method is bound here by name,
 * while attachments and notices receive the same registry.
 */
#include "server/email/registro_email.h"

#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "server/attachments/servidor_anexos.h"
#include "server/email/servidor_email.h"
#include "server/notices/registro_avisos.h"

namespace kvt::server {

void RegistrarEmailAvisosAnexos(rest::Registros& registros) {
  registros.modulos.Registrar<TdmServerEmail>().Metodo<&TdmServerEmail::TestarEmail>("TestarEmail");
  TdmServerAnexos::Registrar(registros);
  RegistrarControleAvisos(registros);
}

}  // namespace kvt::server
