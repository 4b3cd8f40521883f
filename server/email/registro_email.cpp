#include "server/email/registro_email.h"

#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "server/attachments/servidor_anexos.h"
#include "server/email/servidor_email.h"

namespace kvt::server {

void RegistrarEmailAvisosAnexos(rest::Registros& registros) {
  registros.modulos.Registrar<TdmServerEmail>().Metodo<&TdmServerEmail::TestarEmail>("TestarEmail");
  TdmServerAnexos::Registrar(registros);
}

}  // namespace kvt::server
