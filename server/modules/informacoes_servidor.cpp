#include "server/modules/informacoes_servidor.h"

#include <exception>

#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/schema/schema_scripts.h"
#include "core/tables/sql_nomeado.h"
#include "core/files/arquivos.h"
#include "server/modules/script_sem_segredos.h"
#include "server/settings/configuracoes_globais.h"

namespace kvt::server {

int VersaoBancoDados(core::RequestContext& ctx) {
  // Clients ask this before anything else; a database that cannot answer
  // yet (being created, being updated) reads as version 0.
  try {
    return core::ObterInteiroClasseMetodo(ctx, "TBD_ControleAtualizacao.SQLVersaoAtual");
  } catch (const std::exception&) {
    return 0;
  }
}

// Clients built for this server compare their own version with this number,
// so it is the release's fixed value, not derived from the scripts this
// build happens to carry.
int VersaoServidor() { return kVersaoServidor; }

std::string ScriptVersao(int numero) {
  const auto& scripts = core::SchemaScripts();
  if (numero < 1 || static_cast<std::size_t>(numero) > scripts.size()) {
    throw core::TExcecoesWebService("O script de versão %d não existe.", numero);
  }
  return ScriptSemSegredos(scripts[static_cast<std::size_t>(numero) - 1].sql);
}

std::string MD5WS() {
  // The executable does not change while it runs: read it once.
  static const std::string digest = core::MD5Arquivo("/proc/self/exe");
  return digest;
}

bool GetProducao() { return !INIWS()->BaseTeste; }

core::DateTime DataHoraServidor(core::RequestContext& ctx) { return ctx.Agora(); }

int GetIdUsuarioAutenticado(core::RequestContext& ctx) { return ctx.Usuario().Id; }

bool UpdateAuth() { return true; }

std::string BaixarInstalador(int) { return {}; }

}  // namespace kvt::server
