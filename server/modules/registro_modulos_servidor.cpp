/*
 * Binds the names of REST methods to the functions that do the work, gathered on the class entry
 * of TServerMethods. An entry gives the name, the argument types in order, and a callable that
 * reads the arguments by position and wraps the answer in a ResultadoRest. Callables that need the
 * database, the clock or the user reach them through the instance's request context. The type list
 * and the positions read must agree, so a change to one has to be matched in the other.
 */
#include "server/modules/registro_modulos_servidor.h"

#include "core/context/request_context.h"
#include "core/schema/atualizador.h"
#include "core/system_tables/permissoes.h"
#include "core/tables/escrita_generica.h"
#include "server/modules/configuracoes_modulo.h"
#include "server/modules/consultas_tabelas.h"
#include "server/modules/dados_genericos.h"
#include "server/modules/informacoes_servidor.h"
#include "server/modules/server_methods.h"
#include "server/rest/registro_modulos.h"

namespace kvt::server {
namespace {

using T = TipoArgumento;
using Args = const ArgumentosRest&;

// Hands back a reference, so the callables work on the instance's own context and not on a copy.
core::RequestContext& Ctx(TServerMethods& m) { return m.Contexto(); }

// GetDados: the dataset JSON of a named SQL, or [null] after running it as
// a command.
ResultadoRest GetDados(TServerMethods& m, Args a) {
  // Argument 2 chooses the path; when it is true, arguments 3 and 4 are declared but not read.
  if (a.Booleano(2)) {
    ExecutarDados(Ctx(m), a.Texto(0), a.Texto(1));
    return ResultadoRest::Nulo();
  }
  return ResultadoRest::Json(ConsultarDados(Ctx(m), a.Texto(0), a.Texto(1), a.Inteiro(3), a.Booleano(4)));
}

void RegistrarDadosGenericos(ClasseServidor& c) {
  // The five types line up with what GetDados reads: texts at 0 and 1, a boolean at 2, an integer
  // at 3, a boolean at 4.
  c.Metodo("GetDados", {T::Texto, T::Texto, T::Booleano, T::Inteiro, T::Booleano}, GetDados)
      .Metodo("AcceptInserirDados", {T::CorpoJson},
              [](TServerMethods& m, Args a) { return ResultadoRest::Inteiro(InserirDadosJson(Ctx(m), a.Corpo())); })
      .Metodo("UpdateAtualizarDados", {T::Inteiro, T::CorpoJson},
              [](TServerMethods& m, Args a) {
                // The body is declared second but has no position to read: Corpo() returns it,
                // while the key is argument 0.
                return ResultadoRest::Booleano(AtualizarDadosJson(Ctx(m), a.Inteiro(0), a.Corpo()));
              })
      .Metodo("CancelExcluirDados", {T::Texto, T::Inteiro}, [](TServerMethods& m, Args a) {
        // porObjeto is fixed here, so a client supplies just the text and the integer.
        return ResultadoRest::Booleano(core::ExcluirDados(Ctx(m), a.Texto(0), a.Inteiro(1), /*porObjeto=*/true));
      });
}

void RegistrarConsultasTabelas(ClasseServidor& c) {
  c.Metodo("ControlarExclusao", {T::Texto, T::Inteiro, T::Booleano, T::Inteiro},
           [](TServerMethods& m, Args a) {
             return ResultadoRest::Booleano(
                 ControlarExclusao(Ctx(m), a.Texto(0), a.Inteiro(1), a.Booleano(2), a.Inteiro(3)));
           })
      .Metodo("ObterChave", {T::Texto},
              [](TServerMethods& m, Args a) { return ResultadoRest::Inteiro(ObterChave(Ctx(m), a.Texto(0))); })
      .Metodo("ObterNomeTabelaClasse", {T::Texto},
              [](TServerMethods&, Args a) { return ResultadoRest::Texto(ObterNomeTabelaClasse(a.Texto(0))); })
      .Metodo("ValidarDescricaoRepetida", {T::Texto, T::Inteiro, T::Texto, T::Texto},
              [](TServerMethods& m, Args a) {
                return ResultadoRest::Booleano(
                    ValidarDescricaoRepetida(Ctx(m), a.Texto(0), a.Inteiro(1), a.Texto(2), a.Texto(3)));
              })
      .Metodo("GravarAuditoria", {T::Texto, T::Inteiro, T::Inteiro, T::Texto}, [](TServerMethods& m, Args a) {
        // The call yields no value to wrap, hence Nenhum, where GetDados answers Nulo after a
        // command.
        GravarAuditoria(Ctx(m), a.Texto(0), a.Inteiro(1), a.Inteiro(2), a.Texto(3));
        return ResultadoRest::Nenhum();
      });
}

// Rights of a user: the permission table and flag must be among the known
// ones (the core check refuses any other name).
void RegistrarPermissoes(ClasseServidor& c) {
  c.Metodo("Permissoes", {T::Texto, T::Texto, T::Inteiro},
           [](TServerMethods& m, Args a) {
             // The user is argument 2, chosen by the client, unlike PermissoesFinanceiro below.
             return ResultadoRest::Booleano(core::Permissoes(Ctx(m), a.Texto(0), a.Texto(1), a.Inteiro(2)));
           })
      .Metodo("PermissoesFinanceiro", {T::Texto}, [](TServerMethods& m, Args a) {
        // The table and the user are set here; the client names just the flag, so the answer
        // concerns the caller.
        return ResultadoRest::Booleano(
            core::Permissoes(Ctx(m), "TPERMISSOES_FINANCEIRO", a.Texto(0), Ctx(m).Usuario().Id));
      });
}

void RegistrarInformacoes(ClasseServidor& c) {
  // Callables that leave the instance unnamed need nothing from the request. BaixarInstalador also
  // ignores its integer, yet still declares it as part of its signature.
  c.Metodo("VersaoBancoDados", {},
           [](TServerMethods& m, Args) { return ResultadoRest::Inteiro(VersaoBancoDados(Ctx(m))); })
      .Metodo("VersaoServidor", {}, [](TServerMethods&, Args) { return ResultadoRest::Inteiro(VersaoServidor()); })
      .Metodo("AtualizandoBancoDados", {},
              [](TServerMethods&, Args) { return ResultadoRest::Booleano(core::AtualizandoBD()); })
      .Metodo("ScriptVersao", {T::Inteiro},
              [](TServerMethods&, Args a) { return ResultadoRest::Texto(ScriptVersao(a.Inteiro(0))); })
      .Metodo("DataHoraServidor", {},
              [](TServerMethods& m, Args) { return ResultadoRest::DataHora(Ctx(m).Agora()); })
      .Metodo("MD5WS", {}, [](TServerMethods&, Args) { return ResultadoRest::Texto(MD5WS()); })
      .Metodo("GetIdUsuarioAutenticado", {},
              [](TServerMethods& m, Args) { return ResultadoRest::Inteiro(Ctx(m).Usuario().Id); })
      .Metodo("GetProducao", {}, [](TServerMethods&, Args) { return ResultadoRest::Booleano(GetProducao()); })
      // Reaching the method at all proves the credentials.
      .Metodo("UpdateAuth", {}, [](TServerMethods&, Args) { return ResultadoRest::Booleano(true); })
      .Metodo("BaixarInstalador", {T::Inteiro}, [](TServerMethods&, Args) { return ResultadoRest::Texto(""); });
}

}  // namespace

void RegistrarModulosServidor(RegistroModulos& registro) {
  // Kept as a reference because the four groups below add their methods to this same entry.
  ClasseServidor& servidor = registro.Registrar<TServerMethods>();
  RegistrarDadosGenericos(servidor);
  RegistrarConsultasTabelas(servidor);
  RegistrarPermissoes(servidor);
  RegistrarInformacoes(servidor);
  // Receives the registry instead of the entry, so its methods are not tied to TServerMethods.
  RegistrarModuloConfiguracoes(registro);
}

}  // namespace kvt::server
