#include "testing/rest/modulos_teste.h"

#include <mutex>

#include "core/tables/registro_tabelas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "server/email/registro_email.h"
#include "server/registro_servidor.h"

namespace kvt::teste {

void RegistrarModulosParaTestes(rest::RegistroModulos& registro) {
  // The table classes the areas bring go to the process registry once; a
  // later registry of modules (a suite's own) leaves them where they are.
  static std::mutex trava;
  static bool tabelasRegistradas = false;
  const std::lock_guard<std::mutex> vez(trava);
  core::RegistroTabelas jaRegistradas;
  rest::Registros registros{tabelasRegistradas ? jaRegistradas : core::Tabelas(), registro};
  tabelasRegistradas = true;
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
