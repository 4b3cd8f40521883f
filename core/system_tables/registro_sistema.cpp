/*
 * Passes one registry through the registration of each system class, so that a single call fills
 * it.
 */
#include "core/system_tables/registro_sistema.h"

#include "core/fixed_tables/tbd_tabelas_fixas.h"
#include "core/mail/contas_email.h"
#include "core/system_tables/auditoria.h"
#include "core/system_tables/registro_configuracoes.h"
#include "core/system_tables/usuario.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::core {

void RegistrarTabelasSistema(RegistroTabelas& registro) {
  TBD_Usuario::Registrar(registro);
  TBD_Auditoria::Registrar(registro);
  TBD_DetalhesAuditoria::Registrar(registro);
  TBD_ControleAtualizacao::Registrar(registro);
  // Unlike its neighbours this is a free function covering several classes, the permission groups
  // and areas among them.
  RegistrarTabelasConfiguracoes(registro);
  TBD_TabelasFixas::Registrar(registro);
  TBD_ContasEMail::Registrar(registro);
}

}  // namespace kvt::core
