#include "testing/rest/modulos_teste.h"

#include "server/modules/registro_modulos_servidor.h"
#include "server/modules/server_methods.h"
#include "server/rest/registro_modulos.h"

namespace kvt::teste {

void RegistrarModulosParaTestes(server::RegistroModulos& registro) { server::RegistrarModulosServidor(registro); }

const server::RegistroModulos& ModulosParaTestes() {
  static const server::RegistroModulos registro = [] {
    server::RegistroModulos r;
    RegistrarModulosParaTestes(r);
    return r;
  }();
  return registro;
}

}  // namespace kvt::teste
