#include "server/email/registro_email.h"

#include "rest/registros.h"

namespace kvt::server {

void RegistrarEmailAvisosAnexos(rest::Registros&) {}

}  // namespace kvt::server
