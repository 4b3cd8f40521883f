#include "server/http/despachante_rest.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/db/connection.h"
#include "core/db/connection_pool.h"
#include "core/db/database_error.h"
#include "core/db/mensagem_erro_banco.h"
#include "core/errors/excecao_conflito.h"
#include "core/errors/excecoes_web_service.h"
#include "core/errors/mensagem_excecao.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/security/etiqueta_sessao.h"
#include "core/system_tables/usuario.h"
#include "core/text/format.h"
#include "core/text/utf8.h"
#include "core/types/regional.h"
#include "rest/corpo_json.h"
#include "rest/registro_modulos.h"
#include "rest/resultado_rest.h"
#include "rest/server_methods.h"
#include "server/http/caminho_rest.h"

namespace kvt::server::http {
namespace {

using rest::VerboHttp;

constexpr const char* kNaoAutenticado = "Usuário não autenticado.";
constexpr const char* kLoginInvalido = "Usuário ou senha inválidos.";
// Passwords are set as JSON text, which is UTF-8: one sent in another
// encoding (Latin-1, most often) can never match, and the client is told why.
constexpr const char* kLoginForaUtf8 =
    "Usuário ou senha inválidos: o usuário e a senha devem ser enviados como texto em UTF-8.";
constexpr const char* kErroInterno = "Erro interno do servidor.";
constexpr const char* kVerificacoesDemais = "O servidor está ocupado verificando senhas. Tente novamente em instantes.";
constexpr const char* kSessaoDeOutro = "credenciais diferentes das da sessão";
// A session of a credential the user's row no longer holds.
constexpr const char* kCredencialAlterada =
    "A senha ou o nome deste usuário foram alterados depois que a sessão foi aberta; entre de novo.";

// Why an id that named a session is refused now.
const char* MensagemFimSessao(FimSessao fim) {
  switch (fim) {
    case FimSessao::SenhaAlterada: return "A senha deste usuário foi alterada; entre de novo com a nova senha.";
  }
  return kNaoAutenticado;
}

RespostaHttp RespostaErro(int status, const std::string& mensagem) {
  return {status, core::CorpoErroJson(mensagem), kTipoJson, {}};
}

RespostaHttp RespostaNaoAutorizada(const std::string& mensagem) {
  RespostaHttp r = RespostaErro(401, mensagem);
  r.cabecalhos.emplace_back("WWW-Authenticate", "Basic realm=\"kvt\"");
  return r;
}

// The lock-out's sentence: the wait it names is the one Retry-After gives,
// for the clients that show the message and not the header.
std::string MensagemTentativasDemais(long long segundos) {
  return core::Format("Tentativas de login demais. Tente novamente em %d %s.", segundos,
                      segundos == 1 ? "segundo" : "segundos");
}

// A refused guess is answered this long after it came at most (or when it
// may be tried again, if sooner): a flood gets its refusals at that pace.
constexpr std::chrono::milliseconds kAtrasoMaximoRecusa{1000};
// A password checked and refused is answered this long after the check (on
// the listener's timer, no worker waits): each connection of a flood of
// wrong passwords then asks a few times a second, not as fast as the
// workers answer, and leaves them to the clients that logged in.
constexpr std::chrono::milliseconds kAtrasoSenhaRecusada{250};

// A login that was not checked now: too many failures (401), or no room to
// check a password (503). Retry-After tells when a try may pass.
RespostaHttp RespostaParaTentarDepois(const VerificadorLogin::Resultado& r) {
  const long long segundos = std::max<long long>(1, r.tentarApos.count());
  RespostaHttp resposta = r.resultado == ResultadoLogin::Limitado
                              ? RespostaNaoAutorizada(MensagemTentativasDemais(segundos))
                              : RespostaErro(503, kVerificacoesDemais);
  resposta.cabecalhos.emplace_back("Retry-After", std::to_string(segundos));
  if (r.resultado == ResultadoLogin::Limitado) {
    resposta.atrasoEnvio = std::min<std::chrono::milliseconds>(r.tentarApos, kAtrasoMaximoRecusa);
  }
  return resposta;
}

// A login to be checked after `atraso`: the listener runs the request again
// then; a caller that cannot gets a refusal to try again after that time.
RespostaHttp RespostaAdiada(std::chrono::milliseconds atraso) {
  const long long segundos = std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(atraso).count());
  RespostaHttp resposta = RespostaNaoAutorizada(MensagemTentativasDemais(segundos));
  resposta.cabecalhos.emplace_back("Retry-After", std::to_string(segundos));
  resposta.repetirApos = atraso;
  return resposta;
}

// The credential (CredencialUsuario) the user's row holds right after a
// change of its password committed, read on the change's connection; empty
// when the row holds another stored value than `chaveAcesso`, the one the
// change wrote (a later change committed meanwhile).
std::string CredencialGravada(core::RequestContext& ctx, int usuario, const std::string& chaveAcesso) {
  core::Parametros p;
  p.Add("CHAVE").SetInteger(usuario);
  const core::db::RowSet linha =
      ctx.Conexao().Query("SELECT TDESCRICAO, TCHAVEACESSO FROM TUSUARIOS WHERE CHAVE = :CHAVE", &p);
  if (linha.RecordCount() == 0 || linha.AsText(0, 1) != chaveAcesso) return {};
  return CredencialUsuario(linha.AsText(0, 0), linha.AsText(0, 1));
}

void RegistrarConexao(const std::string& usuario, const std::string& ip, const std::string& sessao) {
  core::AddLog("O usuário %s (IP %s) conectou via rest (seção: %s).", usuario, ip, core::EtiquetaSessao(sessao));
}

RespostaHttp RecursoNaoEncontrado(std::string_view caminho) {
  return RespostaErro(404, core::Format("Recurso não encontrado: %s", core::TextoParaMensagem(caminho)));
}

bool RecebeCorpo(const rest::MetodoRest& metodo) {
  return std::ranges::find(metodo.argumentos, rest::TipoArgumento::CorpoJson) != metodo.argumentos.end();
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
  bool semLimite = false;  // the caller administers the server (LimiteChamadasBanco)
  RespostaHttp recusa;  // the reply when the login failed
};

// The class and the method that a path and a verb reach, when they exist.
struct DespachanteRest::Rota {
  CaminhoSeparado separado;
  const rest::ClasseServidor* classe = nullptr;
  const rest::MetodoRest* metodo = nullptr;
};

DespachanteRest::DespachanteRest(core::db::ConnectionPool& pool, core::db::CatalogueCache* catalogo,
                                 std::string alfabetoSenha, const rest::RegistroModulos& modulos,
                                 const LimitesLogin& limites, std::size_t chamadasBanco,
                                 std::chrono::seconds tempoLimiteConsulta)
    : pool_(pool),
      chamadas_(std::make_shared<ChamadasEmCurso>(tempoLimiteConsulta)),
      limiteBanco_(chamadasBanco, chamadas_.get()),
      catalogo_(catalogo),
      modulos_(modulos),
      verificador_(std::move(alfabetoSenha), limites) {}

bool DespachanteRest::Autenticar(const RequisicaoHttp& req, core::RequestContext& ctx, Chamada& chamada) {
  const std::optional<CredenciaisBasic> credenciais = LerCredenciaisBasic(req.autorizacao);
  const std::string idSessao = LerSessaoPragma(req.pragma);
  std::optional<FimSessao> fim;
  if (!idSessao.empty()) {
    bool nova = false;
    std::optional<Sessao> s;
    try {
      s = sessoes_.Usar(idSessao, &nova);
    } catch (const SessoesEsgotadas& e) {
      chamada.recusa = RespostaNaoAutorizada(e.what());
      return false;
    }
    if (s) {
      if (nova) RegistrarConexao(s->usuarioNome, req.ip, s->id);
      return AutenticarSessao(req, ctx, *s, credenciais ? &*credenciais : nullptr, chamada);
    }
    fim = sessoes_.Fim(idSessao);
  }
  if (!credenciais) {
    chamada.recusa = RespostaNaoAutorizada(fim ? MensagemFimSessao(*fim) : kNaoAutenticado);
    return false;
  }
  if (!core::UTF8Valido(credenciais->usuario) || !core::UTF8Valido(credenciais->senha)) {
    core::AddLog("Falha no login do usuário %s (IP %s): usuário ou senha fora de UTF-8.", credenciais->usuario, req.ip);
    chamada.recusa = RespostaNaoAutorizada(kLoginForaUtf8);
    return false;
  }
  return AutenticarSenha(req, ctx, *credenciais, nullptr, chamada, fim);
}

bool DespachanteRest::AutenticarAdmitido(const RequisicaoHttp& req, core::RequestContext& ctx, Chamada& chamada) {
  // The master and the total-control users are never shut out by the
  // clients of their own address (an office behind one router); anyone
  // else beyond the cap is refused before a password is looked at.
  if (req.acimaDoLimiteEndereco && !verificador_.Administra(ctx, NomeAlegado(req))) {
    chamada.recusa = RespostaLimiteEndereco();
    return false;
  }
  if (!Autenticar(req, ctx, chamada)) return false;
  if (!req.acimaDoLimiteEndereco || chamada.semLimite || chamada.usuario.Id == core::TBD_Usuario::kChaveMestre) {
    return true;
  }
  chamada.autenticado = false;
  chamada.recusa = RespostaLimiteEndereco();
  return false;
}

std::string DespachanteRest::NomeAlegado(const RequisicaoHttp& req) {
  const std::string idSessao = LerSessaoPragma(req.pragma);
  if (!idSessao.empty()) {
    if (std::optional<std::string> nome = sessoes_.NomeDoUsuario(idSessao)) return std::move(*nome);
  }
  const std::optional<CredenciaisBasic> credenciais = LerCredenciaisBasic(req.autorizacao);
  return credenciais ? credenciais->usuario : std::string();
}

bool DespachanteRest::AutenticarSessao(const RequisicaoHttp& req, core::RequestContext& ctx, const Sessao& s,
                                       const CredenciaisBasic* credenciais, Chamada& chamada) {
  if (credenciais) {
    // An id goes with its own login: credentials of someone else beside it
    // are refused, not taken as a new login.
    if (ChaveUsuarioLogin(credenciais->usuario) != ChaveUsuarioLogin(s.usuarioNome)) {
      core::AddLog("Falha no login do usuário %s (IP %s): %s.", credenciais->usuario, req.ip, kSessaoDeOutro);
      chamada.recusa = RespostaNaoAutorizada(kLoginInvalido);
      return false;
    }
    // Another password must pass as a login would (the user's password
    // may have changed since the session began).
    if (!sessoes_.SenhaConfere(s, credenciais->senha)) return AutenticarSenha(req, ctx, *credenciais, &s, chamada);
  }
  ctx.DefinirUsuario({s.usuarioId, s.usuarioNome, req.ip, s.id});
  const auto r = verificador_.Confirmar(ctx, s.usuarioNome, s.usuarioId, s.credencial);
  if (r.resultado == ResultadoLogin::Valido) {
    chamada.usuario = ctx.Usuario();
    chamada.semLimite = r.controleTotal;
    return chamada.autenticado = true;
  }
  sessoes_.Encerrar(s.id);
  core::AddLog("Falha no login do usuário %s (IP %s): %s.", s.usuarioNome, req.ip,
               DescricaoResultadoLogin(r.resultado));
  chamada.recusa =
      RespostaNaoAutorizada(r.resultado == ResultadoLogin::CredencialAlterada ? kCredencialAlterada : kLoginInvalido);
  return false;
}

bool DespachanteRest::AutenticarSenha(const RequisicaoHttp& req, core::RequestContext& ctx,
                                      const CredenciaisBasic& credenciais, const Sessao* sessaoAtual,
                                      Chamada& chamada, std::optional<FimSessao> fim) {
  const auto r = verificador_.Verificar(ctx, credenciais.usuario, credenciais.senha, req.ip, req.loginAdiado);
  if (r.resultado == ResultadoLogin::Adiado) {
    chamada.recusa = RespostaAdiada(r.atraso);
    return false;
  }
  if (r.resultado == ResultadoLogin::Limitado || r.resultado == ResultadoLogin::Ocupado) {
    // Not a try: nothing logged, so that a flood does not flood the log too.
    chamada.recusa = RespostaParaTentarDepois(r);
    return false;
  }
  if (r.resultado != ResultadoLogin::Valido) {
    core::AddLog("Falha no login do usuário %s (IP %s): %s.", credenciais.usuario, req.ip,
                 DescricaoResultadoLogin(r.resultado));
    // The old password of a session its change ended: the client is told why.
    chamada.recusa = RespostaNaoAutorizada(fim ? MensagemFimSessao(*fim) : kLoginInvalido);
    chamada.recusa.atrasoEnvio = kAtrasoSenhaRecusada;
    return false;
  }
  Sessao s;
  if (sessaoAtual && sessaoAtual->usuarioId == r.chave && sessaoAtual->credencial == r.credencial) {
    // The session's own credential, with a password it did not hold yet
    // (one given to it by a change of the user's own password).
    sessoes_.GuardarSenha(sessaoAtual->id, credenciais.senha);
    s = *sessaoAtual;
  } else {
    // A session of an older credential is not carried over to the new one:
    // whoever else holds its id keeps nothing.
    if (sessaoAtual) sessoes_.Encerrar(sessaoAtual->id);
    bool nova = false;
    try {
      s = sessoes_.Entrar(r.chave, credenciais.usuario, req.ip, credenciais.senha, r.credencial, &nova);
    } catch (const SessoesEsgotadas& e) {
      core::AddLog("Falha no login do usuário %s (IP %s): %s", credenciais.usuario, req.ip, e.what());
      chamada.recusa = RespostaNaoAutorizada(e.what());
      return false;
    }
    // Once for the credential and address: a client that sends its
    // credentials on every request writes no line for each.
    if (nova) RegistrarConexao(credenciais.usuario, req.ip, s.id);
  }
  ctx.DefinirUsuario({r.chave, credenciais.usuario, req.ip, s.id});
  chamada.usuario = ctx.Usuario();
  chamada.semLimite = r.controleTotal;
  return chamada.autenticado = true;
}

DespachanteRest::Rota DespachanteRest::EncontrarRota(const RequisicaoHttp& req, std::string_view caminho) const {
  Rota rota;
  rota.separado = SepararCaminhoRest(caminho);
  if (!rota.separado.caminho) return rota;
  rota.classe = modulos_.Encontrar(rota.separado.caminho->classe);
  const std::optional<VerboHttp> verbo = VerboDe(req.metodo);
  if (rota.classe && verbo) rota.metodo = rota.classe->Encontrar(*verbo, rota.separado.caminho->metodo);
  return rota;
}

RespostaHttp DespachanteRest::Executar(const RequisicaoHttp& req, std::string_view caminho, core::RequestContext& ctx) {
  Rota rota = EncontrarRota(req, caminho);
  if (!rota.separado.caminho) {
    if (rota.separado.erro == ErroCaminho::CodificacaoInvalida) {
      return RespostaErro(500, "O caminho da requisição contém uma codificação inválida.");
    }
    return RecursoNaoEncontrado(caminho);
  }
  CaminhoRest& c = *rota.separado.caminho;
  if (!rota.classe) {
    return RespostaErro(404, core::Format("A classe %s não foi encontrada no servidor.", core::TextoParaMensagem(c.classe)));
  }
  const rest::MetodoRest* metodo = rota.metodo;
  if (!metodo) {
    return RespostaErro(404, core::Format("O método %s (%s) não foi encontrado na classe %s.",
                                          core::TextoParaMensagem(c.metodo), req.metodo, rota.classe->Nome()));
  }
  // A body read into JSON values is checked as it is read, once; any other
  // is checked here by the same reader.
  if ((req.metodo == "PUT" || req.metodo == "POST") && !req.corpo.empty() && !metodo->leCorpoJson) {
    try {
      rest::ConferirCorpoJson(req.corpo);
    } catch (const core::TExcecoesWebService& e) {
      return RespostaErro(500, e.what());
    }
  }

  const rest::ArgumentosRest argumentos(std::move(c.argumentos), &req.corpo);
  try {
    rest::ResultadoRest resultado = InvocarRepetindoConflito(*rota.classe, *metodo, argumentos, ctx);
    RespostaHttp resposta{200, {}, kTipoJson, {}};
    // A body in pieces goes out after the module (and its connection) is let go.
    if (resultado.EmPedacos()) {
      resposta.pedacos = resultado.TomarPedacos();
    } else {
      resposta.corpo = resultado.TomarCorpo();
    }
    return resposta;
  } catch (const rest::ArgumentoInvalido& e) {
    // The method never ran: a malformed call, answered without the log
    // line of a failed method.
    return RespostaErro(500, e.what());
  }
}

rest::ResultadoRest DespachanteRest::InvocarRepetindoConflito(const rest::ClasseServidor& classe,
                                                              const rest::MetodoRest& metodo,
                                                              const rest::ArgumentosRest& argumentos,
                                                              core::RequestContext& ctx) {
  const int confirmadasAntes = ctx.TransacoesConfirmadas();
  // Another request changed or held a row this one needed: when nothing of
  // this call was committed and nothing of it left the server, all of it was
  // undone and it runs once more, now seeing the other's result. Otherwise
  // the conflict is answered (409).
  const auto repetir = [&](const std::exception& e) {
    if (ctx.TransacoesConfirmadas() != confirmadasAntes || ctx.TeveEfeitoExterno()) return false;
    core::AddLog("Conflito com outra transação; a chamada é repetida uma vez: %s", e.what());
    // A transaction the method opened by hand is still open: undo it first.
    if (ctx.TemConexao() && ctx.Conexao().InTransaction()) ctx.Conexao().Rollback();
    return true;
  };
  try {
    std::unique_ptr<rest::TServerMethods> modulo = classe.Criar(ctx);
    return metodo.invocar(*modulo, argumentos);
  } catch (const core::db::DatabaseError& e) {
    if (!e.ConflitoBloqueio() || !repetir(e)) throw;
  } catch (const core::TExcecaoConflito& e) {
    if (!repetir(e)) throw;
  }
  std::unique_ptr<rest::TServerMethods> modulo = classe.Criar(ctx);
  return metodo.invocar(*modulo, argumentos);
}

RespostaHttp DespachanteRest::RespostaErroBanco(const core::db::DatabaseError& e, core::RequestContext& ctx) {
  std::shared_ptr<const core::db::Catalogue> catalogo;
  // The catalogue names the table a foreign key points at, and the table
  // and columns of a unique index.
  if (e.ViolacaoChaveEstrangeira() || e.ViolacaoChaveUnica()) {
    try {
      catalogo = ctx.Catalogo();
    } catch (const std::exception&) {
      // The message then names the key without its table.
    }
  }
  const core::db::MensagemErroBanco m = core::db::MensagemParaCliente(e, catalogo.get());
  const core::UsuarioServidor& u = ctx.Usuario();
  core::AddLog("Erro do banco de dados na requisição do usuário %s (IP %s | ID: %s): %s", u.Nome, u.IP,
               core::EtiquetaSessao(u.Sessao), e.what());
  if (e.SemVaga()) return RespostaLimite(m.texto);
  return RespostaErro(m.conflito ? 409 : 500, m.texto);
}

template <class Passo>
RespostaHttp DespachanteRest::Protegido(const RequisicaoHttp& req, const Chamada& chamada, Passo&& passo) {
  try {
    // The context (and the connection it takes) lives for this step only;
    // its place among the database calls counts against its caller, once
    // known: until then it is a log-in check's, free of the bounds.
    const core::RequestContext* dono = nullptr;
    core::RequestContext ctx(
        [this, &dono, &req, &chamada] {
          const int usuario = chamada.autenticado && dono ? dono->Usuario().Id : 0;
          return limiteBanco_.Conexao(pool_, usuario, req.descritorCliente, chamada.semLimite);
        },
        core::UsuarioServidor{0, {}, req.ip, {}}, relogio_, catalogo_);
    dono = &ctx;
    ctx.DefinirParada(req.parada);
    ctx.DefinirAvisoEfeitoExterno([this](core::db::Connection& conexao) {
      if (!chamadas_->IniciarEfeitoExterno(conexao)) conexao.ExigirNaoCancelada();
    });
    ctx.DefinirEncerradorSessoes([this, &ctx](int usuario, const std::string& chaveAcesso) {
      RenovarSessoes(ctx, usuario, chaveAcesso);
    });
    ctx.DefinirConferidorSenhaAtual([this, &ctx](const std::string& armazenado, const std::string& digest) {
      const core::UsuarioServidor& chamador = ctx.Usuario();
      const VerificadorLogin::Resultado r =
          verificador_.ConferirSenhaAtual(chamador.Nome, chamador.IP, armazenado, digest);
      if (r.resultado == ResultadoLogin::Limitado) {
        throw core::TExcecoesWebService("%s", MensagemTentativasDemais(std::max<long long>(1, r.tentarApos.count())));
      }
      return r.resultado == ResultadoLogin::Valido;
    });
    try {
      return passo(ctx);
    } catch (const core::db::DatabaseError& e) {
      return RespostaErroBanco(e, ctx);
    } catch (const core::TExcecoesWebService& e) {
      const bool conflito = dynamic_cast<const core::TExcecaoConflito*>(&e) != nullptr;
      RespostaHttp resposta = RespostaErro(conflito ? 409 : 500, e.what());
      const core::UsuarioServidor& u = ctx.Usuario();
      core::AddLog("Usuário: %s | IP: %s | ID: %d \r\n%s", u.Nome, u.IP, u.Id, resposta.corpo);
      return resposta;
    }
  } catch (const std::exception& e) {
    core::AddLog("Erro na requisição do usuário %s (IP %s | ID: %s): %s", chamada.usuario.Nome, req.ip,
                 core::EtiquetaSessao(chamada.usuario.Sessao), e.what());
    return RespostaErro(500, core::MensagemDaExcecao(e));
  } catch (...) {
    return RespostaErro(500, kErroInterno);
  }
}

void DespachanteRest::RenovarSessoes(core::RequestContext& ctx, int usuario, const std::string& chaveAcesso) {
  sessoes_.EncerrarSessoesDoUsuario(usuario, FimSessao::SenhaAlterada);
  const core::UsuarioServidor& chamador = ctx.Usuario();
  if (chamador.Id != usuario || chamador.Sessao.empty()) return;
  // The caller goes on as the new password's, in a session no one else
  // holds; none when its password changed again meanwhile.
  const std::string credencial = CredencialGravada(ctx, usuario, chaveAcesso);
  if (credencial.empty()) return;
  Sessao s;
  try {
    s = sessoes_.Abrir(usuario, chamador.Nome, chamador.IP, std::nullopt, credencial);
  } catch (const SessoesEsgotadas& e) {
    // The change is committed: its caller logs in again with the new password.
    core::AddLog("O usuário %s (IP %s) ficou sem sessão depois de alterar a senha: %s", chamador.Nome, chamador.IP,
                 e.what());
    return;
  }
  RegistrarConexao(chamador.Nome, chamador.IP, s.id);
  core::UsuarioServidor renovado = chamador;
  renovado.Sessao = s.id;
  ctx.DefinirUsuario(std::move(renovado));
}

AdmissaoHttp DespachanteRest::Admitir(RequisicaoHttp& req) {
  AdmissaoHttp admissao;
  const std::string_view caminho = CaminhoDoAlvo(req.alvo);
  if (!NoContextoKvt(caminho)) {
    admissao.recusa = RecursoNaoEncontrado(caminho);
    return admissao;
  }
  Chamada chamada;
  RespostaHttp recusa = Protegido(req, chamada, [&](core::RequestContext& ctx) -> RespostaHttp {
    return AutenticarAdmitido(req, ctx, chamada) ? RespostaHttp{} : std::move(chamada.recusa);
  });
  if (!chamada.autenticado) {
    admissao.recusa = std::move(recusa);
    return admissao;
  }
  req.chamador = chamada.usuario;
  req.chamadorSemLimite = chamada.semLimite;
  const Rota rota = EncontrarRota(req, caminho);
  admissao.limiteCorpo = rota.metodo && RecebeCorpo(*rota.metodo) ? kLimiteCorpo : kLimiteCorpoSemArgumento;
  return admissao;
}

RespostaHttp DespachanteRest::Atender(const RequisicaoHttp& req) {
  return Processar(req, req.chamador ? &*req.chamador : nullptr, req.chamadorSemLimite);
}

RespostaHttp DespachanteRest::AtenderComo(const core::UsuarioServidor& usuario, const RequisicaoHttp& req) {
  RespostaHttp resposta = Processar(req, &usuario);
  // An in-process caller reads the body as text.
  if (resposta.pedacos) {
    try {
      resposta.corpo = rest::JuntarPedacos(*resposta.pedacos);
    } catch (const std::exception& e) {
      resposta = RespostaErro(500, e.what());
    }
    resposta.pedacos.reset();
  }
  return resposta;
}

RespostaHttp DespachanteRest::Processar(const RequisicaoHttp& req, const core::UsuarioServidor* conhecido,
                                        bool semLimite) {
  const std::string_view caminho = CaminhoDoAlvo(req.alvo);
  if (!NoContextoKvt(caminho)) return RecursoNaoEncontrado(caminho);
  const core::RegionalDaRequisicao regional;
  const AtendimentosEmCurso::Registro emCurso(
      *atendimentos_, core::Format("%s %s (IP %s)", req.metodo, CaminhoParaLog(caminho), req.ip));

  Chamada chamada;
  if (conhecido) {
    chamada.usuario = *conhecido;
    chamada.semLimite = semLimite;
    chamada.autenticado = true;
  }
  RespostaHttp resposta = Protegido(req, chamada, [&](core::RequestContext& ctx) -> RespostaHttp {
    if (chamada.autenticado) {
      ctx.DefinirUsuario(chamada.usuario);
    } else if (!AutenticarAdmitido(req, ctx, chamada)) {
      return std::move(chamada.recusa);
    } else if (!chamada.semLimite) {
      // The log-in took its connection on a place free of the bounds: an
      // ordinary caller's call takes one within them.
      ctx.LiberarConexao();
    }
    RespostaHttp executada = Executar(req, caminho, ctx);
    // A change of the caller's own password gave it a fresh session.
    chamada.usuario = ctx.Usuario();
    return executada;
  });

  if (chamada.autenticado) {
    if (!chamada.usuario.Sessao.empty()) {
      resposta.cabecalhos.emplace_back("Pragma", "dssession=" + chamada.usuario.Sessao);
    }
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - req.recebida).count();
    core::AddLog("O usuário %s (IP %s | ID: %s) requisitou (Duração de %f segundos): %s | retorno: HTTP %d %s",
                 chamada.usuario.Nome, req.ip, core::EtiquetaSessao(chamada.usuario.Sessao), segundos,
                 CaminhoParaLog(caminho), resposta.status, TextoStatusHttp(resposta.status));
  }
  return resposta;
}

}  // namespace kvt::server::http
