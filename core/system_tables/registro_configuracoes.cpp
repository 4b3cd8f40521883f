/*
 * Passes one registry through three registration functions, so that a single call adds the classes
 * of all three areas.
 */
#include "core/system_tables/registro_configuracoes.h"

#include "core/system_tables/configuracoes.h"
#include "core/system_tables/permissoes.h"
#include "core/system_tables/scripts_relatorio.h"

namespace kvt::core {

void RegistrarTabelasConfiguracoes(RegistroTabelas& registro) {
  RegistrarConfiguracoesEmpresa(registro);
  RegistrarPermissoes(registro);
  RegistrarScriptsRelatorio(registro);
}

}  // namespace kvt::core
