// The REST dispatcher behind the real listener, over a database built from
// the real schema, with a small module of its own.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <future>
#include <iterator>
#include <thread>

#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/db/connection_pool.h"
#include "core/errors/excecao_conflito.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/security/criptografia.h"
#include "core/security/etiqueta_sessao.h"
#include "core/tables/escrita_generica.h"
#include "rest/registro_modulos.h"
#include "rest/server_methods.h"
#include "server/http/despachante_rest.h"
#include "server/http/servidor_http.h"
#include "testing/espera.h"
#include "testing/log_teste.h"
#include "testing/rest/cliente_http_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/servidor_real.h"
#include "testing/usuarios_teste.h"

namespace kvt::server::http {
namespace {

using teste::Basic;
using teste::Cabecalhos;
using teste::ClienteTeste;
using teste::ContarLinhasCom;
using teste::LinhasDoLogDesde;
using teste::RespostaTeste;
using namespace std::chrono_literals;

using rest::CorpoRequisicao;
using rest::RegistroModulos;

// Endpoints the dispatcher calls for the tests below. Several answer with their own arguments,
// body or caller, so a test reads from the reply how the request was routed and converted; others
// fail, leave a transaction open or meet a conflict, so the handling around the call can be
// checked. ModulosTeste registers them by name, DespachanteRestTest hands that registry to the
// server, and requests reach them through kModulo. FalharNoBanco, Incrementar and some cases of
// Conflitar also need the tables that ErrosBancoTest creates.
class TModuloTesteHttp : public rest::TServerMethods {
 public:
  // kModulo spells the same name in its path, so the two must change together.
  static constexpr const char* kNome = "TModuloTesteHttp";
  using TServerMethods::TServerMethods;

  // The segments it was given, decoded; the missing ones read as empty and are left out.
  rest::ResultadoRest Eco(const std::string& a, const std::string& b, const std::string& c) {
    nlohmann::json lista = nlohmann::json::array();
    for (const std::string* s : {&a, &b, &c}) {
      // An empty segment is skipped wherever it stands, so a reply from Eco cannot tell an empty
      // argument from a missing one: Eco/a/ answers ["a"].
      if (!s->empty()) lista.push_back(*s);
    }
    // This JSON goes out as it is, without the outer array that plain return values get: Eco/a/
    // answers ["a"], while the int of GetSoma/2/3 answers [5].
    return rest::ResultadoRest::Json(lista.dump());
  }
  // Answers to GET under its full name and under Soma, without the prefix; the routing test calls
  // both.
  int GetSoma(int a, int b) { return a + b; }
  // The word put before the body tells the three Gravar methods apart: PUT Gravar lands here, POST
  // on UpdateGravar and DELETE on CancelGravar. The body text comes back unchanged, so the test
  // also sees that it was not reformatted.
  std::string AcceptGravar(CorpoRequisicao corpo) { return "PUT " + corpo.texto; }
  std::string UpdateGravar(CorpoRequisicao corpo) { return "POST " + corpo.texto; }
  std::string CancelGravar(int chave) { return "DELETE " + std::to_string(chave); }
  // ordered_json keeps the keys in the order they were sent, so {"b":1,"a":2} comes back the same;
  // plain nlohmann::json would sort them and the expected text would no longer match.
  std::string UpdateJuntar(const std::string& nome, const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
    return nome + " " + a.dump() + " " + b.dump();
  }
  // The name begins with Accept but is one word. A router that simply joined the prefix of PUT to
  // the path would send PUT ance here; the routing test expects 404 for that and 200 for GET
  // Acceptance.
  std::string Acceptance() { return "Acceptance"; }
  // Returns nothing, which the client reads as []. With no argument and no body it serves as the
  // plain call for login checks, and as the route held to kLimiteCorpoSemArgumento.
  void Nada() {}
  void Falhar(const std::string& campo) { throw core::TExcecoesWebService("O campo \"%s\" é obrigatório.", campo); }
  rest::ResultadoRest Quem() {
    // The identity is read from the context of this call, so a mix-up between concurrent requests
    // would show in the reply; EveryRequestSeesItsOwnCaller relies on that.
    const core::UsuarioServidor& u = Contexto().Usuario();
    return rest::ResultadoRest::Json(
        nlohmann::json{{"id", u.Id}, {"nome", u.Nome}, {"ip", u.IP}, {"sessao", u.Sessao}}.dump());
  }
  // The arguments are ignored: the trace test only needs a call with this path shape, whose second
  // argument is a JSON text that must stay out of the log.
  bool GetDados(const std::string&, const std::string&, bool, int, bool) { return true; }
  // Each statement the engine refuses, one kind each.
  void FalharNoBanco(int caso) {
    // The position of each statement is the case number, and
    // EngineRefusalsReachTheClientAsMessagesOfOurs holds the expected messages in the same order.
    // A new statement needs its message at the same index, and caso must stay between 0 and 7.
    static const char* const kComandos[] = {
        "INSERT INTO TFILHO_ERROS (CHAVE, NCHPAI) VALUES (1, 999)",
        "INSERT INTO TPAI_ERROS (CHAVE, TNOME) VALUES (2, 'um')",
        "INSERT INTO TPAI_ERROS (CHAVE, TNOME) VALUES (3, 'um texto longo demais')",
        "UPDATE TPAI_ERROS SET NCONTADOR = 1e300 WHERE CHAVE = 1",
        "DELETE FROM TPAI_ERROS WHERE CHAVE = 1",
        "SELECT CNAOEXISTE FROM TPAI_ERROS",
        "INSERT INTO TPAR_ERROS (CHAVE, NA, TB) VALUES (2, 7, 'x')",
        "INSERT INTO TPAR_ERROS (CHAVE, NA) VALUES (3, 1)",
    };
    IniciarTransacao();
    // Case 4 deletes parent row 1, which the engine refuses only while a child points at it. The
    // child is added in the same transaction, so it must vanish with the rollback; the test counts
    // the rows left in TFILHO_ERROS.
    if (caso == 4) Contexto().Conexao().Execute("INSERT INTO TFILHO_ERROS (CHAVE, NCHPAI) VALUES (5, 1)");
    Contexto().Conexao().Execute(kComandos[caso]);
    // Not reached when the statement above is refused: the exception leaves the transaction open
    // for the code around the call to undo.
    FinalizarTransacao(true);
  }
  // One more on the counter, in one transaction.
  int Incrementar() {
    IniciarTransacao();
    // The conflict test finds this statement by searching the running SQL for 'NCONTADOR + 1 '
    // with its trailing space. Changing the spacing here would make that test wait in vain.
    Contexto().Conexao().Execute("UPDATE TPAI_ERROS SET NCONTADOR = NCONTADOR + 1 WHERE CHAVE = 1");
    // Read before the commit, in the same transaction, so the value includes this call's own
    // increment and no later one.
    const int valor = static_cast<int>(
        Contexto().Conexao().ScalarInteger("SELECT NCONTADOR FROM TPAI_ERROS WHERE CHAVE = 1"));
    FinalizarTransacao(true);
    return valor;
  }
  // Meets a conflict after doing, by `caso`: nothing, something outside the
  // server, a write outside a transaction (auto-committed), a plain read.
  static inline std::atomic<int> chamadasConflito{0};
  void Conflitar(int caso) {
    // Counted before anything else, so a repeated run shows as 2. The counter is static because
    // the test has no hold on the object that serves the request, and atomic because the call runs
    // on a thread of the server.
    ++chamadasConflito;
    core::RequestContext& ctx = Contexto();
    if (caso == 1) ctx.MarcarEfeitoExterno();
    // No transaction was started here, so the write commits by itself and a second run would add 1
    // again; that is why this case must not be repeated.
    if (caso == 2) ctx.Conexao().Execute("UPDATE TPAI_ERROS SET NCONTADOR = NCONTADOR + 1 WHERE CHAVE = 1");
    if (caso == 3) ctx.Conexao().ScalarInteger("SELECT NCONTADOR FROM TPAI_ERROS WHERE CHAVE = 1");
    // Thrown in each of the cases, on a repeated run too, so the client ends with 409 whether or
    // not the call was run again; only the counter shows the difference.
    throw core::TExcecaoConflito("%s", core::kMensagemRegistroEmAlteracao);
  }
  // Returns without FinalizarTransacao on purpose: the inserted row must be gone after the call
  // and the log must name the user, though the reply is still 200.
  bool DeixarTransacaoAberta() {
    IniciarTransacao();
    Contexto().Conexao().Execute("INSERT INTO TDETALHES_AUDITORIA (TDESCRICAO) VALUES ('esquecida')");
    return true;
  }
};

// Both the registry and the flag are function-local statics: the first call fills the registry and
// later calls get the same one, whichever test asks.
const RegistroModulos& ModulosTeste() {
  static RegistroModulos registro;
  // Initialising this flag is what runs the registration, once for the process. Run as a plain
  // statement, it would register the same methods again on each call.
  static const bool feito = [] {
    using M = TModuloTesteHttp;
    // Methods are registered under their full names, prefix included; the short forms used in the
    // paths, such as Soma or Gravar, are worked out from the verb when a request is routed.
    registro.Registrar<M>()
        .Metodo<&M::Eco>("Eco")
        .Metodo<&M::GetSoma>("GetSoma")
        .Metodo<&M::AcceptGravar>("AcceptGravar")
        .Metodo<&M::UpdateGravar>("UpdateGravar")
        .Metodo<&M::CancelGravar>("CancelGravar")
        .Metodo<&M::UpdateJuntar>("UpdateJuntar")
        .Metodo<&M::Acceptance>("Acceptance")
        .Metodo<&M::Nada>("Nada")
        .Metodo<&M::Falhar>("Falhar")
        .Metodo<&M::Quem>("Quem")
        .Metodo<&M::GetDados>("GetDados")
        .Metodo<&M::DeixarTransacaoAberta>("DeixarTransacaoAberta")
        .Metodo<&M::FalharNoBanco>("FalharNoBanco")
        .Metodo<&M::Incrementar>("Incrementar")
        .Metodo<&M::Conflitar>("Conflitar");
    return true;
  }();
  (void)feito;
  return registro;
}

// Checks the shape shared by the error replies: JSON type and an object with the single key erro.
// The ASSERT leaves only this helper, so the calling test goes on after a failure here.
void EsperarCorpoDeErro(const RespostaTeste& r) {
  EXPECT_EQ(r.Cabecalho("content-type"), kTipoJson);
  // With exceptions turned off, text that is not JSON gives a discarded value, which is not an
  // object; the check below then fails and prints the body instead of the test ending in an
  // exception.
  const nlohmann::json corpo = nlohmann::json::parse(r.corpo, nullptr, false);
  ASSERT_TRUE(corpo.is_object()) << r.corpo;
  EXPECT_EQ(corpo.size(), 1u) << r.corpo;
  EXPECT_TRUE(corpo.contains("erro")) << r.corpo;
}

constexpr const char* kModulo = "/kvt/rest/TModuloTesteHttp/";

// Runs the module above behind the listener of the base fixture, with one active user, ana with
// password segredo, whose credentials are also the defaults of Chamar. The helpers write users
// straight to the table, behind the server's back, so tests that change a user already seen must
// allow for the row the server has cached.
class DespachanteRestTest : public teste::TesteServidorReal {
 protected:
  const RegistroModulos& Modulos() const override { return ModulosTeste(); }

  void SetUp() override {
    // The base set-up comes first, because CriarUsuario writes through the pool it provides.
    TesteServidorReal::SetUp();
    CriarUsuario("ana", "segredo");
  }

  // The two forms in which a key can be stored: a hash made over the digest, or the older bare
  // digest, which a successful login replaces.
  enum class Guardada { Hash, DigestAntigo };

  void CriarUsuario(const std::string& nome, const std::string& senha, bool ativo = true,
                    Guardada guardada = Guardada::Hash) {
    // The key is made in two steps, first the digest of the password and then the hash of that
    // digest; DigestAntigo stops after the first.
    const std::string digest = core::TCriptografia().Criptografar(senha);
    core::Parametros p;
    p.Add("NOME").SetText(nome);
    p.Add("CHAVE").SetText(guardada == Guardada::Hash ? core::HashChaveAcesso(digest) : digest);
    p.Add("ATIVO").SetText(ativo ? "T" : "F");
    pool().Acquire()->Execute(teste::SqlInserirUsuario(nome, "TCHAVEACESSO, LATIVO", ":CHAVE, :ATIVO"), &p);
  }

  // Sets the access key of a user (by name) or of the service identity (empty name).
  void GuardarSenha(const std::string& nome, const std::string& senha) {
    core::Parametros p;
    // Always stores the hashed form. The direct UPDATE does not tell the server, which may go on
    // using the row it read until kValidadeLinhaUsuario has passed.
    p.Add("VALOR").SetText(core::HashChaveAcesso(core::TCriptografia().Criptografar(senha)));
    p.Add("NOME").SetText(nome);
    pool().Acquire()->Execute(nome.empty() ? "UPDATE TUSUARIOS SET TCHAVEACESSO = :VALOR WHERE CHAVE = -1"
                                           : "UPDATE TUSUARIOS SET TCHAVEACESSO = :VALOR WHERE TDESCRICAO = :NOME",
                              &p);
  }

  // A direct UPDATE as well, noticed only once the cached row has aged. The test that deactivates
  // through AtualizarDados covers the change that takes effect at once.
  void Desativar(const std::string& nome) {
    core::Parametros p;
    p.Add("NOME").SetText(nome);
    pool().Acquire()->Execute("UPDATE TUSUARIOS SET LATIVO = 'F' WHERE TDESCRICAO = :NOME", &p);
  }

  std::string ChaveGuardada(const std::string& nome) {
    core::Parametros p;
    p.Add("NOME").SetText(nome);
    return pool().Acquire()->ScalarText("SELECT TCHAVEACESSO FROM TUSUARIOS WHERE TDESCRICAO = :NOME", &p);
  }

  RespostaTeste Chamar(const std::string& metodo, const std::string& alvo, const std::string& corpo = {},
                       const std::string& usuario = "ana", const std::string& senha = "segredo") {
    // Each call opens a client of its own and sends only credentials, no session id, so it is a
    // fresh log-in and not a continuation of the one before.
    return ClienteTeste(Porta()).Enviar(metodo, alvo, {{"Authorization", Basic(usuario, senha)}}, corpo);
  }
};

TEST_F(DespachanteRestTest, RoutesByPathVerbAndMethodName) {
  struct Caso {
    const char* metodo;
    std::string alvo;
    std::string corpo;
    int status;
    const char* resposta;  // nullptr: an error body, checked for its shape
  };
  const std::string m = kModulo;
  const Caso casos[] = {
      {"GET", m + "Eco/a/b%2Fc/%C3%A7%20x", "", 200, R"(["a","b/c","ç x"])"},
      {"GET", m + "Eco/a/", "", 200, R"(["a"])"},
      {"GET", "/kvt/rest/tmodulotestehttp/ECO/x", "", 200, R"(["x"])"},
      {"GET", m + "GetSoma/2/3", "", 200, "[5]"},
      {"GET", m + "Soma/2/3", "", 200, "[5]"},
      {"PUT", m + "Gravar", R"({"a":1})", 200, R"(["PUT {\"a\":1}"])"},
      {"POST", m + "Gravar", "[1,2]", 200, R"(["POST [1,2]"])"},
      {"DELETE", m + "Gravar/7", "", 200, R"(["DELETE 7"])"},
      {"GET", m + "Acceptance", "", 200, R"(["Acceptance"])"},
      {"GET", m + "Nada", "", 200, "[]"},
      {"GET", m + "Gravar", "", 404, nullptr},
      {"PUT", m + "AcceptGravar", "{}", 404, nullptr},
      {"PUT", m + "ance", "{}", 404, nullptr},
      {"PATCH", m + "Eco", "", 404, nullptr},
      {"GET", m + "NaoExiste", "", 404, nullptr},
      {"GET", "/kvt/rest/TNaoExiste/Eco", "", 404, nullptr},
      {"GET", "/kvt/rest/TModuloTesteHttp", "", 404, nullptr},
      {"GET", "/kvt/outra/coisa", "", 404, nullptr},
      {"GET", m + "GetSoma/x/3", "", 500,
       R"({"erro":"O argumento 1 ('x') não é um valor válido para o método."})"},
      {"GET", m + "Eco/%ZZ", "", 500, nullptr},
      {"PUT", m + "Gravar", "não é JSON", 500,
       R"({"erro":"O corpo da requisição não é um JSON válido (linha 1, coluna 2): envie-o como texto JSON em UTF-8."})"},
  };
  // One keep-alive connection for all: errors never stop it from serving.
  ClienteTeste c(Porta());
  const Cabecalhos credenciais = {{"Authorization", Basic("ana", "segredo")}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.metodo) + " " + caso.alvo);
    const RespostaTeste r = c.Enviar(caso.metodo, caso.alvo, credenciais, caso.corpo);
    EXPECT_EQ(r.status, caso.status);
    EXPECT_EQ(r.Cabecalho("content-type"), kTipoJson);
    if (caso.resposta) {
      EXPECT_EQ(r.corpo, caso.resposta);
    }
    if (caso.status != 200) {
      EsperarCorpoDeErro(r);
    }
    // Refused routes carry a session id too, because the login comes before the route is looked
    // up. Even /kvt/outra/coisa, under /kvt but outside the REST path, is logged in first, unlike
    // the paths of the next-but-one test.
    EXPECT_FALSE(SessaoDe(r).empty());
  }
}

TEST_F(DespachanteRestTest, AMethodTakingTwoObjectsReadsThemFromAnArrayOrTakesOneObjectAsTheFirst) {
  struct Caso {
    const char* corpo;
    int status;
    const char* resposta;
  };
  // An array fills the two objects in order and what is missing becomes {}, so [] gives two empty
  // objects. Three elements, an element that is not an object, a bare number and an empty body are
  // refused.
  const Caso casos[] = {
      {R"([{"b":1,"a":2},{"c":3}])", 200, R"(["x {\"b\":1,\"a\":2} {\"c\":3}"])"},
      {R"({"b":1})", 200, R"(["x {\"b\":1} {}"])"},
      {R"([{"b":1}])", 200, R"(["x {\"b\":1} {}"])"},
      {"[]", 200, R"(["x {} {}"])"},
      {R"([{},{},{}])", 500, nullptr},
      {R"([{"b":1},2])", 500, nullptr},
      {"[1]", 500, nullptr},
      {"7", 500, nullptr},
      {"", 500, R"({"erro":"O corpo da requisição não é um JSON válido (o corpo está vazio): envie-o como texto JSON em UTF-8."})"},
  };
  ClienteTeste c(Porta());
  const Cabecalhos credenciais = {{"Authorization", Basic("ana", "segredo")}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.corpo);
    // The x in the path fills nome, the first parameter; only the two JSON parameters are taken
    // from the body.
    const RespostaTeste r = c.Enviar("POST", std::string(kModulo) + "Juntar/x", credenciais, caso.corpo);
    EXPECT_EQ(r.status, caso.status);
    if (caso.resposta) {
      EXPECT_EQ(r.corpo, caso.resposta);
    }
    if (caso.status != 200) {
      EsperarCorpoDeErro(r);
    }
  }
}

TEST_F(DespachanteRestTest, PathsOutsideTheRestContextAnswer404BeforeAnyLogin) {
  ClienteTeste c(Porta());
  // /KVTX begins with the letters of the context but is another segment, so comparing a mere
  // prefix would let it through. No credentials are sent: a 401 here would mean the login was
  // asked for first.
  for (const char* alvo : {"/", "/index.html?x=1", "/KVTX/rest/TModuloTesteHttp/Nada", "/console/"}) {
    SCOPED_TRACE(alvo);
    const RespostaTeste r = c.Enviar("GET", alvo);
    EXPECT_EQ(r.status, 404);
    EsperarCorpoDeErro(r);
    EXPECT_FALSE(c.FechadaPeloServidor());
  }
  // This size would be accepted by a method without a body, as the test of admitted bodies shows.
  // Here the path is refused before the body is read, so the connection has to close: the bytes
  // left over would otherwise be taken for the next request.
  const RespostaTeste comCorpo = c.Enviar("PUT", "/", {}, std::string(kLimiteCorpoSemArgumento, 'x'));
  EXPECT_EQ(comCorpo.status, 404);
  EXPECT_TRUE(c.FechadaPeloServidor());
}

// The head of a request with a body of `tamanho` bytes, announced by
// Content-Length or sent in chunks.
std::string CabecalhoComCorpo(const std::string& linha, const std::string& autorizacao, std::uint64_t tamanho,
                              bool emPedacos, bool esperarContinuar) {
  std::string cabecalho = linha + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!autorizacao.empty()) cabecalho += "Authorization: " + autorizacao + "\r\n";
  if (esperarContinuar) cabecalho += "Expect: 100-continue\r\n";
  // Only one of the two headers is sent, since a chunked body carries its own lengths; tamanho is
  // then ignored.
  cabecalho +=
      emPedacos ? std::string("Transfer-Encoding: chunked\r\n") : "Content-Length: " + std::to_string(tamanho) + "\r\n";
  return cabecalho + "\r\n";
}

TEST_F(DespachanteRestTest, ABodyIsReadOnlyAfterTheLoginAndNoFurtherThanItsRouteTakes) {
  // Only announced, never sent: at most 16 KB of body follow the head. A server that waited for
  // the whole body before answering would leave the client without a reply.
  constexpr std::uint64_t kGrande = 60ull * 1024 * 1024;
  // What follows the head at once: a small part of the body, or nothing when
  // the client waits for the go-ahead.
  const std::string parte(16 * 1024, 'x');
  // Chunk sizes are hexadecimal, so 100000 announces 1,048,576 bytes, of which 16,384 follow; the
  // chunk stays unfinished.
  const std::string pedacoInicial = "100000\r\n" + parte;  // the first part of a chunk of 1 MB
  const std::string gravar = "PUT " + std::string(kModulo) + "Gravar";
  struct Caso {
    const char* nome;
    std::string linha;
    std::string autorizacao;
    std::uint64_t tamanho;
    bool emPedacos;
    bool esperarContinuar;
    int status;
  };
  const Caso casos[] = {
      {"no credentials", gravar, "", kGrande, false, false, 401},
      {"wrong password", gravar, Basic("ana", "errada"), kGrande, false, false, 401},
      {"wrong password, chunked", gravar, Basic("ana", "errada"), kGrande, true, false, 401},
      {"no credentials, waiting for the go-ahead", gravar, "", kGrande, false, true, 401},
      {"beyond the limit of a method without body", "GET " + std::string(kModulo) + "Nada", Basic("ana", "segredo"),
       kLimiteCorpoSemArgumento + 1, false, false, 413},
      {"beyond it in chunks", "GET " + std::string(kModulo) + "Nada", Basic("ana", "segredo"), kGrande, true, false,
       413},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ClienteTeste c(Porta());
    std::string bytes =
        CabecalhoComCorpo(caso.linha, caso.autorizacao, caso.tamanho, caso.emPedacos, caso.esperarContinuar);
    // A client that asked for the go-ahead holds its body back, so the refusal must come in place
    // of the 100 reply.
    if (!caso.esperarContinuar) bytes += caso.emPedacos ? pedacoInicial : parte;
    // The reply comes while nearly all of the body is still to be sent.
    const RespostaTeste r = c.EnviarBruto(bytes);
    EXPECT_EQ(r.status, caso.status);
    EsperarCorpoDeErro(r);
    EXPECT_TRUE(c.FechadaPeloServidor());  // the unread body cannot be skipped
  }
  // The closed connections were the only cost: a new one is served as usual.
  EXPECT_EQ(Chamar("GET", std::string(kModulo) + "Nada").status, 200);
}

TEST_F(DespachanteRestTest, AnAdmittedBodyIsReadUpToTheLimitOfItsRoute) {
  // The quotes make the text a valid JSON string, which the route demands. The body is four times
  // the limit of a method without one, plus 2 bytes, and passes because AcceptGravar takes a body.
  const std::string corpo = "\"" + std::string(4 * kLimiteCorpoSemArgumento, 'a') + "\"";
  ClienteTeste c(Porta());
  const Cabecalhos credenciais = {{"Authorization", Basic("ana", "segredo")}};
  const RespostaTeste grande = c.Enviar("PUT", std::string(kModulo) + "Gravar", credenciais, corpo);
  EXPECT_EQ(grande.status, 200);
  // Built with dump, because the quotes of the body are escaped when it is put inside the reply's
  // own string.
  EXPECT_EQ(grande.corpo, nlohmann::json::array({"PUT " + corpo}).dump());
  EXPECT_FALSE(c.FechadaPeloServidor());
  const std::string sessao = SessaoDe(grande);
  ASSERT_FALSE(sessao.empty());

  // The go-ahead comes once the session is known; the body then follows.
  const RespostaTeste continuar =
      c.EnviarBruto("POST " + std::string(kModulo) + "Gravar HTTP/1.1\r\nHost: x\r\nPragma: dssession=" + sessao +
                    "\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
  // The head carries the session id and no credentials, so the id alone is enough for the body to
  // be admitted.
  EXPECT_EQ(continuar.status, 100);
  // Exactly the 5 bytes announced in the head; the final reply comes only after them.
  const RespostaTeste r = c.EnviarBruto("[1,2]");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.corpo, R"(["POST [1,2]"])");
  EXPECT_EQ(SessaoDe(r), sessao);

  // Exactly the limit is still read and the connection is kept; one byte more gets 413 in the test
  // before this one.
  const RespostaTeste pequeno =
      c.Enviar("GET", std::string(kModulo) + "Nada", credenciais, std::string(kLimiteCorpoSemArgumento, 'x'));
  EXPECT_EQ(pequeno.status, 200);
  EXPECT_FALSE(c.FechadaPeloServidor());
}

TEST_F(DespachanteRestTest, RefusesWrongUnknownInactiveAndServiceLogins) {
  CriarUsuario("bruno", "senha-bruno", false);
  // The service identity gets a known password, so its refusal below comes from who it is and not
  // from a wrong password. Bruno likewise sends the right password and is refused as inactive.
  GuardarSenha("", "senha-servico");
  struct Caso {
    const char* nome;
    std::string usuario;
    std::string senha;
  };
  const Caso casos[] = {
      {"wrong password", "ana", "errada-123"},
      {"name read alike, wrong password", "ANA", "errada-123"},
      {"unknown user", "ninguem", "qualquer-456"},
      {"inactive user", "bruno", "senha-bruno"},
      {"service identity", "Volmar", "senha-servico"},
      {"name longer than the column", std::string(100, 'a'), "comprida-789"},
  };
  // Marks the place in the log, so the counts at the end cover only the lines written by this
  // test's requests.
  const std::uint64_t antes = core::Log().LastSequence();
  // Every refusal is the same reply: it tells nothing about which names exist.
  const RespostaTeste primeira = Chamar("GET", std::string(kModulo) + "Nada", {}, casos[0].usuario, casos[0].senha);
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The first case reuses the reply already received. Sending it again would add a login failure
    // to the log and upset the count below.
    const RespostaTeste r =
        &caso == casos ? primeira : Chamar("GET", std::string(kModulo) + "Nada", {}, caso.usuario, caso.senha);
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.Cabecalho("www-authenticate").rfind("Basic", 0), 0u);
    EXPECT_EQ(r.Cabecalho("pragma"), "");
    EsperarCorpoDeErro(r);
    EXPECT_EQ(r.corpo, primeira.corpo);
    EXPECT_EQ(r.Cabecalho("www-authenticate"), primeira.Cabecalho("www-authenticate"));
  }
  const RespostaTeste semCredenciais = ClienteTeste(Porta()).Enviar("GET", std::string(kModulo) + "Nada");
  EXPECT_EQ(semCredenciais.status, 401);
  EsperarCorpoDeErro(semCredenciais);
  // A name or password that is not UTF-8 can match no user: the reply says
  // why, whichever names exist.
  for (const auto& [usuario, senha] : {std::pair<std::string, std::string>{"an\xC3(a", "invalida-135"},
                                       std::pair<std::string, std::string>{"ana", "segr\xEA" "do-246"}}) {
    // In the first pair, C3 opens a two-byte character that the parenthesis does not complete. In
    // the second, the literal is cut after \xEA because the d that follows is a hexadecimal digit
    // and would be read as part of the escape.
    const RespostaTeste r = Chamar("GET", std::string(kModulo) + "Nada", {}, usuario, senha);
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.corpo,
              R"({"erro":"Usuário ou senha inválidos: o usuário e a senha devem ser enviados como texto em UTF-8."})");
  }

  const std::vector<std::string> log = LinhasDoLogDesde(antes);
  // Six cases plus the two pairs that are not UTF-8 make 8. The request without credentials is not
  // counted as a failed login.
  EXPECT_EQ(ContarLinhasCom(log, "Falha no login"), std::size(casos) + 2);
  EXPECT_EQ(ContarLinhasCom(log, "invalida-135"), 0u);
  // Each password tried is searched for in the log, so these values must be distinctive: a common
  // word could match an unrelated line.
  for (const Caso& caso : casos) EXPECT_EQ(ContarLinhasCom(log, caso.senha), 0u) << caso.senha;
  EXPECT_EQ(ContarLinhasCom(log, "requisitou"), 0u);
  EXPECT_EQ(Chamar("GET", std::string(kModulo) + "Nada").status, 200);
  // A name is found as a person reads it: in another case it is the same user.
  EXPECT_EQ(Chamar("GET", std::string(kModulo) + "Nada", {}, "ANA", "segredo").status, 200);
}

TEST_F(DespachanteRestTest, AnOldPlainDigestIsReplacedByItsHashAtLogin) {
  CriarUsuario("carla", "antiga", true, Guardada::DigestAntigo);
  ASSERT_FALSE(core::EHashChaveAcesso(ChaveGuardada("carla")));
  // A wrong password must leave the old digest as it was; only a login that succeeds knows the key
  // is right and may rewrite it.
  EXPECT_EQ(Chamar("GET", std::string(kModulo) + "Nada", {}, "carla", "errada").status, 401);
  EXPECT_FALSE(core::EHashChaveAcesso(ChaveGuardada("carla")));

  EXPECT_EQ(Chamar("GET", std::string(kModulo) + "Nada", {}, "carla", "antiga").status, 200);
  EXPECT_TRUE(core::EHashChaveAcesso(ChaveGuardada("carla")));
  // The same password must now pass against the hash written by the previous call, and a wrong one
  // must still fail.
  EXPECT_EQ(Chamar("GET", std::string(kModulo) + "Nada", {}, "carla", "antiga").status, 200);
  EXPECT_EQ(Chamar("GET", std::string(kModulo) + "Nada", {}, "carla", "errada").status, 401);
}

TEST_F(DespachanteRestTest, TheSessionIdStandsForTheLoginUntilTheUserChanges) {
  const std::uint64_t antes = core::Log().LastSequence();
  const RespostaTeste login = Chamar("GET", std::string(kModulo) + "Quem");
  ASSERT_EQ(login.status, 200);
  const std::string id = SessaoDe(login);
  ASSERT_FALSE(id.empty());

  // A second connection with the id alone: the session belongs to the id, not to the connection
  // that logged in.
  ClienteTeste outro(Porta());
  const Cabecalhos comSessao = {{"Pragma", "dssession=" + id}};
  const RespostaTeste r = outro.Enviar("GET", std::string(kModulo) + "Quem", comSessao);
  ASSERT_EQ(r.status, 200);
  const nlohmann::json quem = nlohmann::json::parse(r.corpo);
  EXPECT_EQ(quem["nome"], "ana");
  EXPECT_EQ(quem["sessao"], id);
  EXPECT_EQ(quem["ip"], "127.0.0.1");
  EXPECT_GT(quem["id"].get<int>(), 1);
  EXPECT_EQ(SessaoDe(r), id);
  // Credentials sent again without the id are another log-in, with a
  // session of its own; the first goes on.
  const std::string segunda = SessaoDe(Chamar("GET", std::string(kModulo) + "Nada"));
  EXPECT_FALSE(segunda.empty());
  EXPECT_NE(segunda, id);
  EXPECT_EQ(outro.Enviar("GET", std::string(kModulo) + "Nada", comSessao).status, 200);
  // Counted once for the first session: its later uses log no new connection, and the second
  // log-in carries another label. The log shows EtiquetaSessao of the id, so the search has to go
  // through the same function.
  EXPECT_EQ(ContarLinhasCom(LinhasDoLogDesde(antes),
                            "O usuário ana (IP 127.0.0.1) conectou via rest (seção: " + core::EtiquetaSessao(id) + ")."),
            1u);

  EXPECT_EQ(outro.Enviar("GET", std::string(kModulo) + "Nada", {{"Pragma", "dssession=inventada"}}).status, 401);

  // A changed key or an inactive user is noticed once the row read has aged,
  // by a login and by a live session alike.
  GuardarSenha("ana", "nova-senha");
  // Waits out the time the server may rely on a user row it has read, with 100 ms to spare;
  // checked earlier, the old password could still pass.
  std::this_thread::sleep_for(VerificadorLogin::kValidadeLinhaUsuario + 100ms);
  EXPECT_EQ(ClienteTeste(Porta()).Enviar("GET", std::string(kModulo) + "Nada", {{"Authorization", Basic("ana", "segredo")}})
                .status,
            401);
  const std::string novaSessao = SessaoDe(Chamar("GET", std::string(kModulo) + "Nada", {}, "ana", "nova-senha"));
  ASSERT_FALSE(novaSessao.empty());
  Desativar("ana");
  std::this_thread::sleep_for(VerificadorLogin::kValidadeLinhaUsuario + 100ms);
  // Only the id is sent, so the refusal shows that a live session is checked against the user's
  // row again, not just at login.
  EXPECT_EQ(outro.Enviar("GET", std::string(kModulo) + "Nada", {{"Pragma", "dssession=" + novaSessao}}).status, 401);
  EXPECT_EQ(Chamar("GET", std::string(kModulo) + "Nada", {}, "ana", "nova-senha").status, 401);
}

TEST_F(DespachanteRestTest, EveryRequestSeesItsOwnCaller) {
  CriarUsuario("davi", "senha-davi");
  std::vector<std::future<int>> trabalhos;
  for (int t = 0; t < 6; ++t) {
    trabalhos.push_back(std::async(std::launch::async, [this, t] {
      ClienteTeste c(Porta());
      int errados = 0;
      for (int i = 0; i < 30; ++i) {
        // Each connection switches user at each request, and the threads start on different users:
        // thread 0 begins with ana, thread 1 with davi. In all, 180 requests run with the two
        // callers interleaved, so an identity kept per thread or per connection would show.
        const bool ana = (t + i) % 2 == 0;
        const RespostaTeste r = c.Enviar("GET", std::string(kModulo) + "Quem",
                                         {{"Authorization", ana ? Basic("ana", "segredo") : Basic("davi", "senha-davi")}});
        const nlohmann::json quem = nlohmann::json::parse(r.corpo, nullptr, false);
        // Mistakes are counted and returned, so the checks run on the main thread; a reply that is
        // not JSON counts as one too.
        errados += !quem.is_object() || quem["nome"] != (ana ? "ana" : "davi");
      }
      return errados;
    }));
  }
  for (auto& t : trabalhos) EXPECT_EQ(t.get(), 0);
}

TEST_F(DespachanteRestTest, AWebServiceErrorReachesTheClientAndTheLogWithItsCaller) {
  const std::uint64_t antes = core::Log().LastSequence();
  // The argument decodes to x"y. In the reply the double quotes of the message's own format have
  // become single ones, while the one inside the value is kept and escaped.
  const RespostaTeste r = Chamar("GET", std::string(kModulo) + "Falhar/x%22y");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.corpo, R"({"erro":"O campo 'x\"y' é obrigatório."})");
  EsperarCorpoDeErro(r);
  const std::vector<std::string> log = LinhasDoLogDesde(antes);
  EXPECT_EQ(ContarLinhasCom(log, "Usuário: ana | IP: 127.0.0.1 | ID: "), 1u);
  EXPECT_EQ(ContarLinhasCom(log, " \r\n" + r.corpo), 1u);
  EXPECT_EQ(ContarLinhasCom(log, "| retorno: HTTP 500 Internal Server Error"), 1u);
}

TEST_F(DespachanteRestTest, TheTraceLineShowsTheRequestsOwnDurationWithoutQueryParameters) {
  const RespostaTeste login = Chamar("GET", std::string(kModulo) + "Nada");
  const std::string id = SessaoDe(login);
  std::this_thread::sleep_for(1100ms);  // the session is now older than the request will take

  // Decodes to [{"CPF":["12345678900",1,11]}]. The digits are not changed by the encoding, so
  // searching the trace line for them finds a leak in either form.
  const std::string parametros = "%5B%7B%22CPF%22%3A%5B%2212345678900%22%2C1%2C11%5D%7D%5D";
  // Taken after the login, whose own trace line would otherwise make the count of requisitou 2.
  const std::uint64_t antes = core::Log().LastSequence();
  const auto inicio = std::chrono::steady_clock::now();
  const RespostaTeste r = ClienteTeste(Porta()).Enviar(
      "GET", std::string(kModulo) + "GetDados/TBD_Usuario.SQLListaUsuarios/" + parametros + "/False/0/False",
      {{"Pragma", "dssession=" + id}});
  const std::chrono::duration<double> vistoPeloCliente = std::chrono::steady_clock::now() - inicio;
  EXPECT_EQ(r.status, 200);
  const std::vector<std::string> log = LinhasDoLogDesde(antes);
  ASSERT_EQ(ContarLinhasCom(log, "requisitou"), 1u);
  std::string trace;
  for (const std::string& l : log) {
    if (l.find("requisitou") != std::string::npos) trace = l;
  }
  // However slow the machine, the request took no longer than its client
  // saw it take, while the session is older than that by the pause.
  const std::string prefixo = "O usuário ana (IP 127.0.0.1 | ID: " + core::EtiquetaSessao(id) + ") requisitou (Duração de ";
  const std::size_t duracao = trace.find(prefixo);
  ASSERT_NE(duracao, std::string::npos) << trace;
  std::string mostrado = trace.substr(duracao + prefixo.size());
  mostrado = mostrado.substr(0, mostrado.find(' '));
  // The log writes the decimals with a comma, while from_chars accepts only a point.
  std::replace(mostrado.begin(), mostrado.end(), ',', '.');
  // from_chars leaves the value untouched when it cannot read a number, so -1 makes the next check
  // fail.
  double segundos = -1;
  std::from_chars(mostrado.data(), mostrado.data() + mostrado.size(), segundos);
  EXPECT_GE(segundos, 0.0) << trace;
  EXPECT_LE(segundos, vistoPeloCliente.count()) << trace;
  EXPECT_NE(trace.find(": /kvt/rest/TModuloTesteHttp/GetDados/TBD_Usuario.SQLListaUsuarios/(parâmetros omitidos)/"
                       "False/0/False | retorno: HTTP 200 OK"),
            std::string::npos)
      << trace;
  EXPECT_EQ(trace.find("12345678900"), std::string::npos);
}

TEST_F(DespachanteRestTest, ATransactionLeftOpenIsRolledBackWhenTheCallEnds) {
  const std::uint64_t antes = core::Log().LastSequence();
  EXPECT_EQ(Chamar("GET", std::string(kModulo) + "DeixarTransacaoAberta").status, 200);
  EXPECT_EQ(pool().Acquire()->ScalarInteger("SELECT COUNT(*) FROM TDETALHES_AUDITORIA WHERE TDESCRICAO = 'esquecida'"),
            0);
  EXPECT_EQ(ContarLinhasCom(LinhasDoLogDesde(antes), "Transação ainda aberta ao fim da requisição do usuário ana"), 1u);
}

}  // namespace
}  // namespace kvt::server::http

namespace kvt::server::http {
namespace {

TEST_F(DespachanteRestTest, AUserDeactivatedThroughTheGenericWritesIsRefusedAtOnce) {
  // Makes the server read and cache the user's row first; without it the refusal at the end would
  // prove nothing about the cache.
  ASSERT_EQ(Chamar("GET", std::string(kModulo) + "Nada").status, 200);
  core::Parametros p;
  p.Add("NOME").SetText("ana");
  const int chave = static_cast<int>(
      pool().Acquire()->ScalarInteger("SELECT CHAVE FROM TUSUARIOS WHERE TDESCRICAO = :NOME", &p));
  {
    core::RequestContext ctx(
        [this] {
          // The pointer returned shares ownership of the lease but points at the connection, so
          // the connection goes back to the pool only when the last holder lets go.
          auto lease = std::make_shared<core::db::ConnectionLease>(pool().Acquire());
          return std::shared_ptr<core::db::Connection>(lease, lease->get());
        },
        {1, "Tolvin", "127.0.0.1", "teste"}, {}, &catalogo());
    ASSERT_TRUE(core::AtualizarDados(ctx, chave, nlohmann::ordered_json::parse(
        R"([{"ClasseServidor": "TBD_Usuario"}, {"LATIVO": ["F", 1, 1]}])")));
  }
  // No waiting for the cached row to expire.
  EXPECT_EQ(Chamar("GET", std::string(kModulo) + "Nada").status, 401);
}


// Adds the tables that the refused statements run against: a parent with a unique name of at most
// 10 characters, a child that refers to it, and a table whose uniqueness spans two columns. Parent
// row 1 is also the counter of the conflict tests.
class ErrosBancoTest : public DespachanteRestTest {
 protected:
  void SetUp() override {
    DespachanteRestTest::SetUp();
    auto c = pool().Acquire();
    // Created before TFILHO_ERROS, whose foreign key refers to it.
    c->Execute("CREATE TABLE TPAI_ERROS (CHAVE INTEGER NOT NULL PRIMARY KEY, TNOME VARCHAR(10) UNIQUE, NCONTADOR INTEGER)");
    c->Execute("CREATE TABLE TFILHO_ERROS (CHAVE INTEGER NOT NULL PRIMARY KEY, NCHPAI INTEGER REFERENCES TPAI_ERROS)");
    c->Execute("INSERT INTO TPAI_ERROS (CHAVE, TNOME, NCONTADOR) VALUES (1, 'um', 0)");
    c->Execute("CREATE TABLE TPAR_ERROS (CHAVE INTEGER NOT NULL PRIMARY KEY, NA INTEGER, TB VARCHAR(10) NOT NULL, "
               "UNIQUE (NA, TB))");
    // FalharNoBanco inserts the same pair (7, x) under another key, so only the two-column rule
    // can refuse it.
    c->Execute("INSERT INTO TPAR_ERROS (CHAVE, NA, TB) VALUES (1, 7, 'x')");
  }
};

// The engine's text goes to the log; the client reads what went wrong.
TEST_F(ErrosBancoTest, EngineRefusalsReachTheClientAsMessagesOfOurs) {
  // In the order of kComandos. The sixth, an unknown column, is a mistake in the statement and not
  // in what the user typed, so it gets the general message that points to the log.
  const char* const esperados[] = {
      "O registro 999 ",
      "O valor um de TNOME já está cadastrado",
      "Um texto informado passa do tamanho que o campo aceita (no máximo 10 caracteres).",
      "Um número ou data informado está fora da faixa que o campo aceita.",
      "O registro não pode ser excluído: há registros de TFILHO_ERROS que o usam.",
      "O banco de dados recusou a operação. Os detalhes estão no log do servidor.",
      "Os valores de NA, TB (7, x) já estão cadastrados em TPAR_ERROS.",
      "O campo TB de TPAR_ERROS é obrigatório e não foi informado.",
  };
  for (int caso = 0; caso < static_cast<int>(std::size(esperados)); ++caso) {
    SCOPED_TRACE(caso);
    const RespostaTeste r = Chamar("GET", std::string(kModulo) + "FalharNoBanco/" + std::to_string(caso));
    EXPECT_EQ(r.status, 500);
    EsperarCorpoDeErro(r);
    EXPECT_NE(r.corpo.find(esperados[caso]), std::string::npos) << r.corpo;
    EXPECT_EQ(teste::TextoDoMotorEm(r.corpo), "") << r.corpo;
  }
  // Cases 0 and 4 both write to this table; no row left means the refused one was not stored and
  // the child added before the DELETE was rolled back.
  EXPECT_EQ(pool().Acquire()->ScalarInteger("SELECT COUNT(*) FROM TFILHO_ERROS"), 0);
}

// A row another request changed while this one waited: nothing of the call
// was committed, so it runs once more and counts on the other's result.
TEST_F(ErrosBancoTest, ALockConflictWithNothingCommittedRunsTheCallAgain) {
  auto outra = pool().Acquire();
  // Holds row 1 locked with the counter raised by 10 but not committed, so the call below has to
  // wait on it.
  outra->StartTransaction();
  outra->Execute("UPDATE TPAI_ERROS SET NCONTADOR = NCONTADOR + 10 WHERE CHAVE = 1");
  // Runs on another thread because it blocks until this one commits.
  auto chamada = std::async(std::launch::async, [&] { return Chamar("GET", std::string(kModulo) + "Incrementar"); });
  auto monitor = pool().Acquire();
  // The commit must wait until the call's UPDATE is running, or there would be no conflict to
  // meet. The trailing space in the search keeps out the + 10 statement above, and the last
  // condition keeps out the monitor's own query, which contains the same text.
  ASSERT_TRUE(teste::EsperarAte([&] {
    return monitor->ScalarInteger(
               "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$SQL_TEXT CONTAINING 'NCONTADOR + 1 ' "
               "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION") > 0;
  }));
  outra->Commit();
  const RespostaTeste r = chamada.get();
  EXPECT_EQ(r.status, 200) << r.corpo;
  // The counter starts at 0, the other transaction makes it 10 and the repeated call 11.
  EXPECT_EQ(r.corpo, "[11]");
}

// A conflict is run again only when nothing of the call left the server
// and nothing of it was committed, a statement that committed by itself
// included; otherwise the client gets 409 and the call ran once.
TEST_F(ErrosBancoTest, AConflictRunsTheCallAgainOnlyWhenNothingLeftOrWasCommitted) {
  struct Caso {
    const char* nome;
    int caso;
    int chamadas;
  };
  // The last number counts runs of the method: 2 means the first and one repeat. The repeat fails
  // as well and is not tried a third time.
  const Caso casos[] = {
      {"nothing done", 0, 2},
      {"something sent outside", 1, 1},
      {"a write committed by itself", 2, 1},
      {"a plain read outside a transaction", 3, 2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The counter lives as long as the process, so it is cleared before each case.
    TModuloTesteHttp::chamadasConflito = 0;
    const RespostaTeste r = Chamar("GET", std::string(kModulo) + "Conflitar/" + std::to_string(c.caso));
    EXPECT_EQ(r.status, 409) << r.corpo;
    EXPECT_EQ(TModuloTesteHttp::chamadasConflito.load(), c.chamadas);
  }
}

}  // namespace
}  // namespace kvt::server::http
