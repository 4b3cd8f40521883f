#include "server/service/registro_servidor.h"

#include <mutex>

#include "core/system_tables/registro_sistema.h"
#include "core/tables/registro_tabelas.h"
#include "server/modules/server_methods.h"
#include "server/rest/registro_modulos.h"

namespace kvt::server {
namespace {

void RegistrarModulosDasAreas(RegistroModulos& modulos) {
  // The server modules of each area are registered here, one call per area.
  (void)modulos;
}

}  // namespace

void RegistrarClassesDoServidor() {
  static std::once_flag feito;
  std::call_once(feito, [] {
    core::RegistrarTabelasSistema(core::Tabelas());
    RegistrarModulosDasAreas(Modulos());
  });
}

}  // namespace kvt::server
