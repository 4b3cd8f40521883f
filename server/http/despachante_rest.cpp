#include "server/http/despachante_rest.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/db/connection_pool.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/text/format.h"
#include "rest/registro_modulos.h"
#include "rest/server_methods.h"
#include "server/http/caminho_rest.h"

namespace kvt::server::http {
namespace {

using rest::VerboHttp;

constexpr const char* kNaoAutenticado = "Usuário não autenticado.";
constexpr const char* kLoginInvalido = "Usuário ou senha inválidos.";
constexpr const char* kErroInterno = "Erro interno do servidor.";

RespostaHttp RespostaErro(int status, const std::string& mensagem) {
  return {status, core::CorpoErroJson(mensagem), kTipoJson, {}};
}

RespostaHttp RespostaNaoAutorizada(const char* mensagem) {
  RespostaHttp r = RespostaErro(401, mensagem);
  r.cabecalhos.emplace_back("WWW-Authenticate", "Basic realm=\"kvt\"");
  return r;
}

std::optional<VerboHttp> VerboDe(const std::string& metodo) {
  if (metodo == "GET") return VerboHttp::Get;
  if (metodo == "PUT") return VerboHttp::Put;
  if (metodo == "POST") return VerboHttp::Post;
  if (metodo == "DELETE") return VerboHttp::Delete;
  return std::nullopt;
}

}  // namespace

// Who is calling, once the login passed.
struct DespachanteRest::Chamada {
  bool autenticado = false;
  core::UsuarioServidor usuario;
  RespostaHttp recusa;  // the reply when the login failed
};

DespachanteRest::DespachanteRest(core::db::ConnectionPool& pool, core::db::CatalogueCache* catalogo,
                                 std::string alfabetoSenha, const rest::RegistroModulos& modulos)
    : pool_(pool), catalogo_(catalogo), modulos_(modulos), verificador_(std::move(alfabetoSenha)) {}

bool DespachanteRest::Autenticar(const RequisicaoHttp& req, core::RequestContext& ctx, Chamada& chamada) {
  const std::optional<CredenciaisBasic> credenciais = LerCredenciaisBasic(req.autorizacao);
  const std::string idSessao = LerSessaoPragma(req.pragma);

  if (!idSessao.empty()) {
    const std::optional<Sessao> s = sessoes_.Usar(idSessao);
    // Credentials of someone else win over the session.
    if (s && (!credenciais || credenciais->usuario == s->usuarioNome)) {
      ctx.DefinirUsuario({s->usuarioId, s->usuarioNome, req.ip, s->id});
      const auto r = verificador_.Confirmar(ctx, s->usuarioNome, s->usuarioId);
      if (r.resultado == ResultadoLogin::Valido) {
        chamada.usuario = ctx.Usuario();
        return chamada.autenticado = true;
      }
      sessoes_.Encerrar(s->id);
      if (!credenciais) {
        core::AddLog("Falha no login do usuário %s (IP %s): %s.", s->usuarioNome, req.ip,
                     DescricaoResultadoLogin(r.resultado));
        chamada.recusa = RespostaNaoAutorizada(kLoginInvalido);
        return false;
      }
    }
  }

  if (!credenciais) {
    chamada.recusa = RespostaNaoAutorizada(kNaoAutenticado);
    return false;
  }
  const auto r = verificador_.Verificar(ctx, credenciais->usuario, credenciais->senha);
  if (r.resultado != ResultadoLogin::Valido) {
    core::AddLog("Falha no login do usuário %s (IP %s): %s.", credenciais->usuario, req.ip,
                 DescricaoResultadoLogin(r.resultado));
    chamada.recusa = RespostaNaoAutorizada(kLoginInvalido);
    return false;
  }
  bool nova = false;
  const Sessao s = sessoes_.Abrir(r.chave, credenciais->usuario, req.ip, &nova);
  ctx.DefinirUsuario({r.chave, credenciais->usuario, req.ip, s.id});
  if (nova) core::AddLog("O usuário %s (IP %s) conectou via rest (seção: %s).", credenciais->usuario, req.ip, s.id);
  chamada.usuario = ctx.Usuario();
  return chamada.autenticado = true;
}

RespostaHttp DespachanteRest::Executar(const RequisicaoHttp& req, std::string_view caminho, core::RequestContext& ctx) {
  CaminhoSeparado separado = SepararCaminhoRest(caminho);
  if (!separado.caminho) {
    if (separado.erro == ErroCaminho::CodificacaoInvalida) {
      return RespostaErro(500, "O caminho da requisição contém uma codificação inválida.");
    }
    return RespostaErro(404, core::Format("Recurso não encontrado: %s", caminho));
  }
  CaminhoRest& c = *separado.caminho;

  const rest::ClasseServidor* classe = modulos_.Encontrar(c.classe);
  if (!classe) return RespostaErro(404, core::Format("A classe %s não foi encontrada no servidor.", c.classe));
  const std::optional<VerboHttp> verbo = VerboDe(req.metodo);
  const rest::MetodoRest* metodo = verbo ? classe->Encontrar(*verbo, c.metodo) : nullptr;
  if (!metodo) {
    return RespostaErro(404, core::Format("O método %s (%s) não foi encontrado na classe %s.", c.metodo, req.metodo,
                                          classe->Nome()));
  }
  if ((*verbo == VerboHttp::Put || *verbo == VerboHttp::Post) && !req.corpo.empty() &&
      !nlohmann::json::accept(req.corpo)) {
    return RespostaErro(500, rest::kCorpoNaoJson);
  }

  const rest::ArgumentosRest argumentos(std::move(c.argumentos), req.corpo);
  std::unique_ptr<rest::TServerMethods> modulo = classe->Criar(ctx);
  try {
    const rest::ResultadoRest resultado = metodo->invocar(*modulo, argumentos);
    modulo.reset();
    return {200, resultado.Corpo(), kTipoJson, {}};
  } catch (const rest::ArgumentoInvalido& e) {
    // The method never ran: a malformed call, answered without the log
    // line of a failed method.
    return RespostaErro(500, e.what());
  }
}

RespostaHttp DespachanteRest::Atender(const RequisicaoHttp& req) { return Processar(req, nullptr); }

RespostaHttp DespachanteRest::AtenderComo(const core::UsuarioServidor& usuario, const RequisicaoHttp& req) {
  return Processar(req, &usuario);
}

RespostaHttp DespachanteRest::Processar(const RequisicaoHttp& req, const core::UsuarioServidor* conhecido) {
  const std::string_view caminho = CaminhoDoAlvo(req.alvo);
  // Outside the REST context there is nothing to serve.
  if (!NoContextoKvt(caminho)) return {};

  Chamada chamada;
  RespostaHttp resposta;
  try {
    // The context (and the connection it takes) lives for this call only.
    core::RequestContext ctx(
        [this] {
          auto lease = std::make_shared<core::db::ConnectionLease>(pool_.Acquire());
          return std::shared_ptr<core::db::Connection>(lease, lease->get());
        },
        core::UsuarioServidor{0, {}, req.ip, {}}, {}, catalogo_);
    ctx.DefinirEncerradorSessoes(
        [this](int usuario, const std::string& exceto) { sessoes_.EncerrarSessoesDoUsuario(usuario, exceto); });
    try {
      if (conhecido) {
        ctx.DefinirUsuario(*conhecido);
        chamada.usuario = *conhecido;
        chamada.autenticado = true;
      }
      resposta = (chamada.autenticado || Autenticar(req, ctx, chamada)) ? Executar(req, caminho, ctx)
                                                                        : std::move(chamada.recusa);
    } catch (const core::TExcecoesWebService& e) {
      resposta = RespostaErro(500, e.what());
      const core::UsuarioServidor& u = ctx.Usuario();
      core::AddLog("Usuário: %s | IP: %s | ID: %d \r\n%s", u.Nome, u.IP, u.Id, resposta.corpo);
    }
  } catch (const std::exception& e) {
    resposta = RespostaErro(500, e.what());
    core::AddLog("Erro na requisição do usuário %s (IP %s | ID: %s): %s", chamada.usuario.Nome, req.ip,
                 chamada.usuario.Sessao, e.what());
  } catch (...) {
    resposta = RespostaErro(500, kErroInterno);
  }

  if (chamada.autenticado) {
    if (!chamada.usuario.Sessao.empty()) {
      resposta.cabecalhos.emplace_back("Pragma", "dssession=" + chamada.usuario.Sessao);
    }
    const double segundos =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - req.recebida).count();
    core::AddLog("O usuário %s (IP %s | ID: %s) requisitou (Duração de %f segundos): %s | retorno: HTTP %d %s",
                 chamada.usuario.Nome, req.ip, chamada.usuario.Sessao, segundos, CaminhoParaLog(caminho),
                 resposta.status, TextoStatusHttp(resposta.status));
  }
  return resposta;
}

}  // namespace kvt::server::http
