#include "testing/rest/modulos_teste.h"

#include "core/tables/registro_tabelas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "server/email/registro_email.h"
#include "server/registro_servidor.h"

namespace kvt::teste {

void RegistrarModulosParaTestes(rest::RegistroModulos& registro) {
  rest::Registros registros{core::Tabelas(), registro};
  server::RegistrarServidor(registros);
  server::RegistrarEmailAvisosAnexos(registros);
}

const rest::RegistroModulos& ModulosParaTestes() {
  static const rest::RegistroModulos registro = [] {
    rest::RegistroModulos r;
    RegistrarModulosParaTestes(r);
    return r;
  }();
  return registro;
}

}  // namespace kvt::teste
