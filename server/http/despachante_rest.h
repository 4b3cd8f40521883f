#pragma once
// Turns an HTTP request into a call of a server module's REST method:
// login (Basic credentials or a live session), the class and method found
// in the module registry by path and verb, the module created for the call
// with a fresh request context, the arguments read by their kinds, and the
// result or the error shaped as JSON. Every authenticated request leaves one
// trace line in the log, which names the session by its tag only.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/types/date_time.h"
#include "server/http/atendimentos_em_curso.h"
#include "server/http/autenticacao.h"
#include "server/http/chamadas_em_curso.h"
#include "server/http/limite_chamadas_banco.h"
#include "server/http/mensagem_http.h"
#include "server/http/servidor_http.h"
#include "server/http/sessoes.h"
#include "server/settings/configuracoes_globais.h"

namespace kvt::core {
class RequestContext;
struct UsuarioServidor;
namespace db {
class ConnectionPool;
class DatabaseError;
class CatalogueCache;
}  // namespace db
}  // namespace kvt::core

namespace kvt::rest {
class RegistroModulos;
class ClasseServidor;
class ArgumentosRest;
class ResultadoRest;
struct MetodoRest;
}

namespace kvt::server::http {

class DespachanteRest {
 public:
  // `catalogo` may be null (each request then reads the catalogue itself).
  // The failed-login limits, the requests on the database at once and the
  // time limit of a statement come from the running server's settings
  // unless given.
  DespachanteRest(core::db::ConnectionPool& pool, core::db::CatalogueCache* catalogo, std::string alfabetoSenha,
                  const rest::RegistroModulos& modulos, const LimitesLogin& limites = LimitesLoginDe(*INIWS()),
                  std::size_t chamadasBanco = ChamadasBancoSimultaneasDe(*INIWS()),
                  std::chrono::seconds tempoLimiteConsulta = TempoLimiteConsultaDe(*INIWS()));

  // The head of a request, before its body is read (the listener's
  // admission): a path outside "/kvt/" gets 404 and a caller who
  // cannot log in 401, neither reading the body; an admitted request notes
  // its caller, so that Atender does not log in again, and may carry a
  // body as large as its method takes. Never throws.
  AdmissaoHttp Admitir(RequisicaoHttp& cabecalho);
  // Never throws: every failure becomes an error reply. A request that
  // names its caller (admitted) is served as that caller; any other logs
  // in from its credentials.
  RespostaHttp Atender(const RequisicaoHttp& requisicao);
  // The same for a caller the server already knows (the service identity
  // of the timed jobs, calling in process): no credentials are read and no
  // session is opened; the call, its context, its reply, its errors and its
  // trace line are those of a client's call.
  RespostaHttp AtenderComo(const core::UsuarioServidor& usuario, const RequisicaoHttp& requisicao);

  // The clock of the requests' contexts (the queries' "today"); none: the
  // machine's. Set before the first request (tests pin it).
  void DefinirRelogio(std::function<core::DateTime()> relogio) { relogio_ = std::move(relogio); }

  Sessoes& SessoesAbertas() { return sessoes_; }
  // The requests on the database now: a stop cancels their statements
  // (from any thread, without waiting for them).
  const std::shared_ptr<ChamadasEmCurso>& Chamadas() const { return chamadas_; }
  VerificadorLogin& Verificador() { return verificador_; }
  // The requests being answered now (what a stop past its deadline names).
  const std::shared_ptr<AtendimentosEmCurso>& Atendimentos() const { return atendimentos_; }

 private:
  struct Chamada;
  struct Rota;
  // `conhecido` null: the caller logs in from the request.
  // `semLimite`: that caller is free of the bounds on ordinary users.
  RespostaHttp Processar(const RequisicaoHttp& req, const core::UsuarioServidor* conhecido, bool semLimite = false);
  // Runs `passo` with a context of its own; what it throws becomes the error reply.
  template <class Passo>
  RespostaHttp Protegido(const RequisicaoHttp& req, const Chamada& chamada, Passo&& passo);
  bool Autenticar(const RequisicaoHttp& req, core::RequestContext& ctx, Chamada& chamada);
  // Authenticates, and on a connection beyond its address's cap lets only
  // a caller who administers the server through (the refusal in `chamada`).
  bool AutenticarAdmitido(const RequisicaoHttp& req, core::RequestContext& ctx, Chamada& chamada);
  // The name the request claims: its session's user, or its credentials'.
  std::string NomeAlegado(const RequisicaoHttp& req);
  bool AutenticarSessao(const RequisicaoHttp& req, core::RequestContext& ctx, const Sessao& s,
                        const CredenciaisBasic* credenciais, Chamada& chamada);
  // `sessaoAtual`: the live session the credentials came with, if any;
  // `fim`: why the id they came with no longer names one, when known.
  bool AutenticarSenha(const RequisicaoHttp& req, core::RequestContext& ctx, const CredenciaisBasic& credenciais,
                       const Sessao* sessaoAtual, Chamada& chamada, std::optional<FimSessao> fim = std::nullopt);
  // A user's password changed to the stored `chaveAcesso`: every session of
  // the user ends, and a caller who is that user gets a fresh one of the new
  // credential, which the reply's Pragma names.
  void RenovarSessoes(core::RequestContext& ctx, int usuario, const std::string& chaveAcesso);
  Rota EncontrarRota(const RequisicaoHttp& req, std::string_view caminho) const;
  RespostaHttp Executar(const RequisicaoHttp& req, std::string_view caminho, core::RequestContext& ctx);
  // Runs the method on a module of its class; a lock conflict with another
  // request that left nothing committed and sent nothing out runs it once
  // more.
  rest::ResultadoRest InvocarRepetindoConflito(const rest::ClasseServidor& classe, const rest::MetodoRest& metodo,
                                              const rest::ArgumentosRest& argumentos, core::RequestContext& ctx);
  // A database error as the client is told it (the engine's text only in the log).
  RespostaHttp RespostaErroBanco(const core::db::DatabaseError& e, core::RequestContext& ctx);

  core::db::ConnectionPool& pool_;
  std::shared_ptr<ChamadasEmCurso> chamadas_;
  std::shared_ptr<AtendimentosEmCurso> atendimentos_ = std::make_shared<AtendimentosEmCurso>();
  LimiteChamadasBanco limiteBanco_;
  core::db::CatalogueCache* catalogo_;
  const rest::RegistroModulos& modulos_;
  VerificadorLogin verificador_;
  Sessoes sessoes_;
  std::function<core::DateTime()> relogio_;
};

}  // namespace kvt::server::http
