/*
 * Registers the three notice tables, then the server module with its method EnviarAvisos under
 * that name, using the two registries held by the one Registros object it is given.
 */
#include "server/notices/registro_avisos.h"

#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "server/notices/controle_avisos.h"
#include "server/notices/servidor_controle_avisos.h"

namespace kvt::server {

void RegistrarControleAvisos(rest::Registros& registros) {
  TBD_ControleAvisos::Registrar(registros.tabelas);
  TBD_ControleAvisosDestEmail::Registrar(registros.tabelas);
  TBD_ControleAvisosDestUsuario::Registrar(registros.tabelas);
  registros.modulos.Registrar<TdmServerControleAvisos>().Metodo<&TdmServerControleAvisos::EnviarAvisos>("EnviarAvisos");
}

}  // namespace kvt::server
