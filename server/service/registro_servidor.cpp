/*
 * Registers the system tables and then the areas' modules, once per process.
 */
#include "server/service/registro_servidor.h"

#include <mutex>

#include "core/system_tables/registro_sistema.h"
#include "core/tables/registro_tabelas.h"
#include "server/modules/registro_modulos_servidor.h"
#include "server/modules/server_methods.h"
#include "server/rest/registro_modulos.h"

namespace kvt::server {
namespace {

// One call per area that has server modules.
void RegistrarModulosDasAreas(RegistroModulos& modulos) { RegistrarModulosServidor(modulos); }

}  // namespace

void RegistrarClassesDoServidor() {
  static std::once_flag feito;
  // Simultaneous callers wait until the first has finished. If registration throws, the flag stays
  // unset and the next call runs it again.
  std::call_once(feito, [] {
    core::RegistrarTabelasSistema(core::Tabelas());
    RegistrarModulosDasAreas(Modulos());
  });
}

}  // namespace kvt::server
