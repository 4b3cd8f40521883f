/*
 * Fills the REST registry with the server area's methods. RegistrarServidor registers the
 * TServerMethods module once and passes its handle by reference to four helpers, each of which
 * chains one group of functions onto it. TdmServerConfiguracoes is a module apart, so its helper
 * takes the registry of modules and registers the class itself.
 */
#include "server/registro_servidor.h"

#include "core/schema/atualizador.h"
#include "core/system_tables/permissoes.h"
#include "core/tables/escrita_generica.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "rest/server_methods.h"
#include "server/modules/configuracoes_modulo.h"
#include "server/modules/consultas_tabelas.h"
#include "server/modules/dados_genericos.h"
#include "server/modules/informacoes_servidor.h"
#include "server/modules/permissoes_usuario.h"
#include "server/modules/senha_usuario.h"

namespace kvt::server {
namespace {

using rest::ClasseModulo;
using rest::TServerMethods;

// The functions bound here are namespace-level ones, not members of TServerMethods, so a new one
// needs its header included above and an entry in one of these chains.
void RegistrarDadosGenericos(ClasseModulo<TServerMethods>& c) {
  c.Metodo<&GetDados>("GetDados")
      .Metodo<&AcceptInserirDados>("AcceptInserirDados")
      .Metodo<&UpdateAtualizarDados>("UpdateAtualizarDados")
      .Metodo<&CancelExcluirDados>("CancelExcluirDados");
}

void RegistrarConsultasTabelas(ClasseModulo<TServerMethods>& c) {
  c.Metodo<&ControlarExclusao>("ControlarExclusao")
      .Metodo<&ObterChave>("ObterChave")
      .Metodo<&ObterNomeTabelaClasse>("ObterNomeTabelaClasse")
      .Metodo<&ValidarDescricaoRepetida>("ValidarDescricaoRepetida")
      .Metodo<&GravarAuditoria>("GravarAuditoria");
}

// Rights of a user: the permission table and flag must be among the known
// ones (the core check refuses any other name). A password changes only
// through its own method.
void RegistrarPermissoes(ClasseModulo<TServerMethods>& c) {
  c.Metodo<&core::Permissoes>("Permissoes")
      .Metodo<&PermissoesFinanceiro>("PermissoesFinanceiro")
      .Metodo<&UpdateAlterarSenha>("UpdateAlterarSenha");
}

void RegistrarInformacoes(ClasseModulo<TServerMethods>& c) {
  // The text is the registered name and need not match the function: core::AtualizandoBD is
  // registered as "AtualizandoBancoDados". Renaming a function therefore leaves the registered
  // name as it is, while changing the text alters it.
  c.Metodo<&VersaoBancoDados>("VersaoBancoDados")
      .Metodo<&VersaoServidor>("VersaoServidor")
      .Metodo<&core::AtualizandoBD>("AtualizandoBancoDados")
      .Metodo<&ScriptVersao>("ScriptVersao")
      .Metodo<&DataHoraServidor>("DataHoraServidor")
      .Metodo<&MD5WS>("MD5WS")
      .Metodo<&GetIdUsuarioAutenticado>("GetIdUsuarioAutenticado")
      .Metodo<&GetProducao>("GetProducao")
      .Metodo<&UpdateAuth>("UpdateAuth")
      .Metodo<&BaixarInstalador>("BaixarInstalador");
}

// Unlike the groups above, these are member functions of the module's own class, hence the &M::
// form.
void RegistrarConfiguracoes(rest::RegistroModulos& modulos) {
  using M = TdmServerConfiguracoes;
  modulos.Registrar<M>()
      .Metodo<&M::CriarConfiguracoes>("CriarConfiguracoes")
      .Metodo<&M::GetConfiguracao>("GetConfiguracao");
}

}  // namespace

void RegistrarServidor(rest::Registros& registros) {
  // One handle serves the four groups, so their methods all land in the same module.
  ClasseModulo<TServerMethods> servidor = registros.modulos.Registrar<TServerMethods>();
  RegistrarDadosGenericos(servidor);
  RegistrarConsultasTabelas(servidor);
  RegistrarPermissoes(servidor);
  RegistrarInformacoes(servidor);
  RegistrarConfiguracoes(registros.modulos);
}

}  // namespace kvt::server
