// Logins through the real listener and dispatcher over the real schema:
// failed tries slow down and lock out (per user name from one address and
// per address, the master user never locked out; guesses from elsewhere
// only delay a name's checks), and a session id goes with its own
// credentials only. Each suite starts the server with the limits it needs
// in the settings, so that a lockout window ends within the test.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <barrier>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/security/criptografia.h"
#include "core/security/etiqueta_sessao.h"
#include "server/http/autenticacao.h"
#include "server/http/despachante_rest.h"
#include "server/settings/configuracoes_globais.h"
#include "testing/contexto.h"
#include "testing/espera.h"
#include "testing/linhas_teste.h"
#include "testing/log_teste.h"
#include "testing/rest/cliente_http_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"
#include "testing/rest/servidor_real.h"
#include "testing/usuarios_teste.h"

namespace kvt::server::http {
namespace {

using teste::Basic;
using teste::Cabecalhos;
using teste::ClienteTeste;
using teste::RespostaTeste;
using namespace std::chrono_literals;

constexpr const char* kAlvo = "/kvt/rest/TServerMethods/GetIdUsuarioAutenticado";
constexpr const char* kLoginInvalido = "Usuário ou senha inválidos.";
// Far longer than any test takes.
constexpr int kSempre = 100000;

std::string Erro(const RespostaTeste& r) {
  const nlohmann::json corpo = nlohmann::json::parse(r.corpo, nullptr, false);
  return corpo.is_object() && corpo.contains("erro") ? corpo["erro"].get<std::string>() : r.corpo;
}

// A lock-out's refusal: its sentence names the wait Retry-After gives.
void ExpectTentativasDemais(const RespostaTeste& r) {
  const std::string segundos = r.Cabecalho("retry-after");
  EXPECT_EQ(Erro(r), "Tentativas de login demais. Tente novamente em " + segundos +
                         (segundos == "1" ? " segundo." : " segundos."));
}

class LoginTest : public teste::TesteServidorReal {
 protected:
  // The settings this suite's server starts with.
  virtual void Limites(TINIWS& ini) const { (void)ini; }

  void SetUp() override {
    anteriores_ = INIWS();
    TINIWS ini = *anteriores_;
    Limites(ini);
    DefinirINIWS(ini);
    TesteServidorReal::SetUp();
    CriarUsuario("ana", "segredo");
    CriarUsuario("davi", "senha-davi");
  }

  void TearDown() override {
    TesteServidorReal::TearDown();
    DefinirINIWS(*anteriores_);
  }

  int CriarUsuario(const std::string& nome, const std::string& senha) {
    core::Parametros p;
    p.Add("NOME").SetText(nome);
    p.Add("CHAVE").SetText(core::HashChaveAcesso(core::TCriptografia().Criptografar(senha)));
    auto conexao = pool().Acquire();
    conexao->Execute(teste::SqlInserirUsuario(nome, "TCHAVEACESSO, LATIVO", ":CHAVE, 'T'"), &p);
    return static_cast<int>(conexao->ScalarInteger("SELECT CHAVE FROM TUSUARIOS WHERE TDESCRICAO = :NOME", &p));
  }

  RespostaTeste Login(const std::string& usuario, const std::string& senha, const Cabecalhos& outros = {},
                      const std::string& origem = {}) {
    Cabecalhos cabecalhos = outros;
    cabecalhos.emplace_back("Authorization", Basic(usuario, senha));
    ClienteTeste cliente(Porta());
    cliente.DefinirOrigem(origem);
    return cliente.Enviar("GET", kAlvo, cabecalhos);
  }

 private:
  std::shared_ptr<const TINIWS> anteriores_;
};

// Three failures of a name lock it out for two seconds; no delay before that.
class LoginBloqueioTest : public LoginTest {
 protected:
  void Limites(TINIWS& ini) const override {
    ini.LoginFalhasLivresUsuario = 1;
    ini.LoginFalhasBloqueioUsuario = 3;
    ini.LoginFalhasLivresIP = kSempre;
    ini.LoginFalhasBloqueioIP = kSempre;
    ini.LoginAtrasoInicialMs = 0;
    ini.LoginJanelaBloqueioSegundos = 2;
  }
};

TEST_F(LoginBloqueioTest, ALockedOutUserIsRefusedEvenWithTheRightPasswordUntilTheWindowEnds) {
  const teste::LinhasNovasDoLog log;
  // Trailing blanks name the same login: they do not escape its count.
  for (const char* nome : {"ana", "ana ", "ana   "}) {
    const RespostaTeste r = Login(nome, "errada");
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(Erro(r), kLoginInvalido);
  }
  EXPECT_EQ(log.Contar("Login do usuário ana pelo IP 127.0.0.1 bloqueado por 2 segundos após 3 tentativas sem sucesso."),
            1);

  const RespostaTeste bloqueado = Login("ana", "segredo");
  EXPECT_EQ(bloqueado.status, 401);
  ExpectTentativasDemais(bloqueado);
  EXPECT_TRUE(bloqueado.Cabecalho("retry-after") == "1" || bloqueado.Cabecalho("retry-after") == "2");
  EXPECT_EQ(bloqueado.Cabecalho("www-authenticate").rfind("Basic", 0), 0u);
  EXPECT_EQ(bloqueado.Cabecalho("pragma"), "");
  EXPECT_EQ(log.Contar("Falha no login do usuário ana"), 3);
  // The lockout is the name's: another user from the same address goes on.
  EXPECT_EQ(Login("davi", "senha-davi").status, 200);

  RespostaTeste depois = bloqueado;
  for (const auto limite = std::chrono::steady_clock::now() + 30s;
       depois.status == 401 && std::chrono::steady_clock::now() < limite;) {
    std::this_thread::sleep_for(50ms);
    depois = Login("ana", "segredo");
    if (depois.status == 401) {
      ExpectTentativasDemais(depois);
    }
  }
  EXPECT_EQ(depois.status, 200);
  EXPECT_EQ(log.Contar("bloqueado"), 1);
  // A good login starts the count over.
  EXPECT_EQ(Erro(Login("ana", "errada")), kLoginInvalido);
  EXPECT_EQ(Login("ana", "segredo").status, 200);
}

// Five failures from one address lock it out; names lock out after three.
class LoginBloqueioIPTest : public LoginTest {
 protected:
  void Limites(TINIWS& ini) const override {
    ini.LoginFalhasLivresUsuario = 1;
    ini.LoginFalhasBloqueioUsuario = 3;
    ini.LoginFalhasLivresIP = 1;
    ini.LoginFalhasBloqueioIP = 5;
    ini.LoginAtrasoInicialMs = 0;
    ini.LoginJanelaBloqueioSegundos = 600;
  }
};

TEST_F(LoginBloqueioIPTest, TheMasterUserIsNeverLockedOutNeitherByNameNorByAddress) {
  const teste::LinhasNovasDoLog log;
  for (int i = 0; i < 8; ++i) {
    const RespostaTeste r = Login(kUsuario, "errada");
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(Erro(r), kLoginInvalido);
  }
  EXPECT_EQ(log.Contar("Login do usuário Tolvin bloqueado"), 0);
  EXPECT_EQ(log.Contar("Logins do IP 127.0.0.1 bloqueados por 600 segundos após 5 tentativas sem sucesso."), 1);

  struct Caso {
    std::string usuario;
    std::string senha;
    int status;
  };
  const Caso casos[] = {
      {"davi", "senha-davi", 401},  // the address is locked out for everyone else
      {kUsuario, kSenha, 200},
  };
  for (const Caso& caso : casos) {
    const RespostaTeste r = Login(caso.usuario, caso.senha);
    EXPECT_EQ(r.status, caso.status) << caso.usuario;
    if (caso.status == 401) {
      ExpectTentativasDemais(r);
    }
  }
}

// After two failures each further try waits a minute.
class LoginAtrasoTest : public LoginTest {
 protected:
  void Limites(TINIWS& ini) const override {
    ini.LoginFalhasLivresUsuario = 2;
    ini.LoginFalhasBloqueioUsuario = kSempre;
    ini.LoginFalhasLivresIP = kSempre;
    ini.LoginFalhasBloqueioIP = kSempre;
    ini.LoginAtrasoInicialMs = 60000;
  }
};

TEST_F(LoginAtrasoTest, ATryThatMustWaitIsRefusedAtOnceWithoutLookingAtThePassword) {
  for (const auto& [usuario, senha] : {std::pair<std::string, std::string>{"ana", "segredo"}, {kUsuario, kSenha}}) {
    SCOPED_TRACE(usuario);
    const teste::LinhasNovasDoLog log;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Erro(Login(usuario, "errada")), kLoginInvalido);
    const RespostaTeste r = Login(usuario, senha);
    EXPECT_EQ(r.status, 401);
    ExpectTentativasDemais(r);
    const int segundos = std::stoi(r.Cabecalho("retry-after"));
    EXPECT_GT(segundos, 0);
    EXPECT_LE(segundos, 60);
    // Only the tries that were checked are logged.
    EXPECT_EQ(log.Contar("Falha no login"), 3);
  }
}

TEST_F(LoginAtrasoTest, AClientThatLoggedInAMomentAgoIsNotHeldBackByGuessesAtItsName) {
  ASSERT_EQ(Login("ana", "segredo").status, 200);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Erro(Login("ana", "errada")), kLoginInvalido);
  // The password this address proved goes on working; guesses wait.
  EXPECT_EQ(Login("ana", "segredo").status, 200);
  ExpectTentativasDemais(Login("ana", "outra-errada"));
}

// Guesses from one address are held back soon; a name's failures from
// every address together delay its checks a moment.
class LoginEnderecosTest : public LoginTest {
 protected:
  void Limites(TINIWS& ini) const override {
    ini.LoginFalhasLivresUsuario = 1;
    ini.LoginFalhasBloqueioUsuario = kSempre;
    ini.LoginFalhasLivresIP = kSempre;
    ini.LoginFalhasBloqueioIP = kSempre;
    ini.LoginAtrasoInicialMs = 200;
    ini.LoginAtrasoMaximoMs = 200;
    ini.LoginAtrasoMaximoUsuarioMs = 500;
  }
};

TEST_F(LoginEnderecosTest, TheMasterLogsInFromFreshAddressesWhileAnotherAddressGuesses) {
  const teste::LinhasNovasDoLog log;
  std::atomic<bool> parar{false};
  std::atomic<int> palpites{0};
  teste::LinhasTeste adivinho([&] { parar = true; });
  adivinho.Iniciar([&] {
    while (!parar) {
      const RespostaTeste r = Login(kUsuario, "palpite " + std::to_string(palpites.load()), {}, "127.0.0.2");
      EXPECT_EQ(r.status, 401);
      ++palpites;
    }
  });
  ASSERT_TRUE(teste::EsperarAte([&] { return log.Contar("Falha no login do usuário Tolvin (IP 127.0.0.2)") >= 3; }));
  for (int i = 10; i < 25; ++i) {
    const std::string origem = "127.0.0." + std::to_string(i);
    const RespostaTeste r = Login(kUsuario, kSenha, {}, origem);
    EXPECT_EQ(r.status, 200) << origem << " " << r.corpo;
  }
  parar = true;
  adivinho.Juntar();
  // The guesses went on meanwhile, each checked or held back, never let in.
  EXPECT_GT(palpites.load(), 3);
  EXPECT_EQ(log.Contar("O usuário Tolvin (IP 127.0.0.2) conectou"), 0);
}

TEST_F(LoginTest, ASessionIdGoesOnlyWithItsOwnCredentials) {
  const RespostaTeste login = Login("ana", "segredo");
  ASSERT_EQ(login.status, 200);
  const std::string id = SessaoDe(login);
  ASSERT_FALSE(id.empty());
  const Cabecalhos comSessao = {{"Pragma", "dssession=" + id}};

  struct Caso {
    const char* nome;
    std::string autorizacao;  // empty: none
    int status;
  };
  const Caso casos[] = {
      {"the id alone", "", 200},
      {"its own credentials", Basic("ana", "segredo"), 200},
      {"its own name with trailing blanks", Basic("ana  ", "segredo"), 200},
      {"another user's valid credentials", Basic("davi", "senha-davi"), 401},
      {"another password", Basic("ana", "errada"), 401},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cabecalhos cabecalhos = comSessao;
    if (!caso.autorizacao.empty()) cabecalhos.emplace_back("Authorization", caso.autorizacao);
    const RespostaTeste r = ClienteTeste(Porta()).Enviar("GET", kAlvo, cabecalhos);
    EXPECT_EQ(r.status, caso.status);
    if (caso.status == 401) {
      EXPECT_EQ(Erro(r), kLoginInvalido);
      EXPECT_EQ(r.Cabecalho("pragma"), "");
    } else {
      EXPECT_EQ(SessaoDe(r), id);
    }
  }
  // Refused credentials do not end the session they came with.
  EXPECT_EQ(ClienteTeste(Porta()).Enviar("GET", kAlvo, comSessao).status, 200);
}

TEST_F(LoginTest, LogsNameASessionByItsTagNeverByItsId) {
  const teste::LinhasNovasDoLog log;
  const RespostaTeste login = Login("ana", "segredo");
  ASSERT_EQ(login.status, 200);
  const std::string id = SessaoDe(login);
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(ClienteTeste(Porta()).Enviar("GET", kAlvo, {{"Pragma", "dssession=" + id}}).status, 200);

  const std::string etiqueta = core::EtiquetaSessao(id);
  EXPECT_EQ(etiqueta.size(), 8u);
  EXPECT_EQ(etiqueta.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(log.Contar("O usuário ana (IP 127.0.0.1) conectou via rest (seção: " + etiqueta + ")."), 1);
  EXPECT_EQ(log.Contar("O usuário ana (IP 127.0.0.1 | ID: " + etiqueta + ") requisitou"), 2);
  EXPECT_EQ(log.Contar(id), 0) << log.Todas();
}

TEST_F(LoginTest, TrailingBlanksInTheNameLogInAsTheUserItself) {
  const teste::LinhasNovasDoLog log;
  const RespostaTeste r = Login("ana  ", "segredo");
  ASSERT_EQ(r.status, 200);
  core::Parametros p;
  p.Add("NOME").SetText("ana");
  EXPECT_EQ(r.corpo, "[" + std::to_string(pool().Acquire()->ScalarInteger(
                                 "SELECT CHAVE FROM TUSUARIOS WHERE TDESCRICAO = :NOME", &p)) +
                         "]");
  // Its session is opened under the name itself.
  EXPECT_FALSE(SessaoDe(r).empty());
  EXPECT_EQ(log.Contar("O usuário ana (IP 127.0.0.1) conectou"), 1);
}

}  // namespace
}  // namespace kvt::server::http

namespace kvt::server::http {
namespace {

// One hash at a time and no queue: a program that opens many connections
// and logs in on each at once must still get in on every one of them, the
// one hash shared by all, not "busy" for all but the first.
class LoginPoolEstreitoTest : public LoginTest {
 protected:
  void Limites(TINIWS& ini) const override {
    ini.LoginVerificacoesSimultaneas = 1;
    ini.LoginVerificacoesEmEspera = 1;
  }
};

TEST_F(LoginPoolEstreitoTest, ManyConnectionsLoggingInAtOnceWithOnePasswordShareOneHash) {
  constexpr int kConexoes = 12;
  std::vector<int> status(kConexoes, 0);
  teste::LinhasTeste clientes;
  for (int i = 0; i < kConexoes; ++i) {
    clientes.Iniciar([&, i] { status[i] = Login("ana", "segredo").status; });
  }
  clientes.Juntar();
  for (int i = 0; i < kConexoes; ++i) EXPECT_EQ(status[i], 200) << i;
}

}  // namespace
}  // namespace kvt::server::http

namespace kvt::server::http {
namespace {

// A storm of guesses from ever new addresses: every failure holds the
// name's checks back two seconds, and one hash at a time with no queue
// leaves the guesses all the room there is to hash.
class LoginTempestadeTest : public LoginTest {
 protected:
  static constexpr int kTempestade = 16;  // threads guessing

  void Limites(TINIWS& ini) const override {
    ini.LoginFalhasLivresUsuario = 0;
    ini.LoginFalhasBloqueioUsuario = kSempre;
    ini.LoginFalhasLivresIP = kSempre;
    ini.LoginFalhasBloqueioIP = kSempre;
    ini.LoginAtrasoInicialMs = 2000;
    ini.LoginAtrasoMaximoMs = 2000;
    ini.LoginAtrasoMaximoUsuarioMs = 2000;
    ini.LoginVerificacoesSimultaneas = 1;
    ini.LoginVerificacoesEmEspera = 0;
  }

  // Guesses at `nome`, each from an address of 127.8.0.0/16 never used
  // before; `respondidos` counts the answers (a refusal for room included).
  std::jthread Tempestade(const std::string& nome, int primeiro, std::atomic<int>& respondidos) {
    return std::jthread([this, nome, primeiro, &respondidos](std::stop_token parar) {
      for (int i = primeiro; !parar.stop_requested(); i += kTempestade) {
        const std::string origem = "127.8." + std::to_string(i / 250 % 250) + "." + std::to_string(i % 250 + 1);
        const RespostaTeste r = Login(nome, "palpite " + std::to_string(i), {}, origem);
        EXPECT_NE(r.status, 200) << origem;
        ++respondidos;
      }
    });
  }
};

TEST_F(LoginTempestadeTest, TheRightPasswordOfAnyoneWhoLoggedInBeforePassesFromFreshAddresses) {
  ASSERT_EQ(Login(kUsuario, kSenha).status, 200);
  ASSERT_EQ(Login("ana", "segredo").status, 200);
  const teste::LinhasNovasDoLog log;
  std::atomic<int> respondidosMestre{0};
  std::atomic<int> respondidosAna{0};
  {
    std::vector<std::jthread> tempestade;
    // Twelve at the master's name: more than his pool's thread and queue.
    for (int t = 0; t < kTempestade; ++t) {
      tempestade.push_back(t % 4 != 3 ? Tempestade(kUsuario, t, respondidosMestre) : Tempestade("ana", t, respondidosAna));
    }
    // Guesses at both names checked, held back and refused for room.
    ASSERT_TRUE(teste::EsperarAte([&] {
      return log.Contar("Falha no login do usuário Tolvin (IP 127.8.") >= 2 &&
             log.Contar("Falha no login do usuário ana (IP 127.8.") >= 2 && respondidosMestre >= 8 &&
             respondidosAna >= 8;
    }));
    for (int i = 1; i <= 10; ++i) {
      for (const auto& [nome, senha] : {std::pair<std::string, std::string>{kUsuario, kSenha}, {"ana", "segredo"}}) {
        const std::string origem = "127.9." + std::to_string(nome == "ana") + "." + std::to_string(i);
        const RespostaTeste r = Login(nome, senha, {}, origem);
        EXPECT_EQ(r.status, 200) << nome << " " << origem << " " << r.corpo;
      }
    }
  }
  // The guesses met the delay and the busy pool all along, never a way in.
  EXPECT_EQ(log.Contar("O usuário Tolvin (IP 127.8."), 0);
  EXPECT_EQ(log.Contar("O usuário ana (IP 127.8."), 0);
}

TEST_F(LoginTest, AChangedPasswordOrADisabledUserIsNoLongerKnownRight) {
  const int bia = CriarUsuario("bia", "antiga");
  ASSERT_EQ(Login("bia", "antiga", {}, "127.0.3.1").status, 200);
  EXPECT_EQ(rest().Chamar("TServerMethods", "UpdateAlterarSenha", {"bia"}, R"({"NovaSenha":"nova"})").corpo, "[true]");
  EXPECT_EQ(Erro(Login("bia", "antiga", {}, "127.0.3.2")), kLoginInvalido);
  ASSERT_EQ(Login("bia", "nova", {}, "127.0.3.3").status, 200);

  const std::string inativa = R"([{"ClasseServidor":"TBD_Usuario"},{"LATIVO":["F",1,1]}])";
  EXPECT_EQ(rest().Chamar("TServerMethods", "UpdateAtualizarDados", {std::to_string(bia)}, inativa).corpo, "[true]");
  EXPECT_EQ(Erro(Login("bia", "nova", {}, "127.0.3.4")), kLoginInvalido);
}

// A password changes once, under its row's lock, and ends every session of
// the old one: each log-in holds a session of its own (also two from one
// address), a change and a reset racing each other end as one after the
// other would, the current password given to a change is a log-in try of
// its address, and a change of a rights group is seen by the next request
// of its users.
constexpr int kRodadasSenha = 30;
constexpr const char* kAlteradaPorOutra = "A senha foi alterada por outra chamada; entre de novo.";
constexpr const char* kSenhaNaoConfere = "A senha atual não confere.";
constexpr const char* kTentativasDemais = "Tentativas de login demais. Tente novamente em ";
// The loopback address a second machine's requests come from.
constexpr const char* kOutroEndereco = "127.0.0.2";

std::string CorpoAlteracaoSenha(const std::string& atual, const std::string& nova) {
  nlohmann::json corpo{{"NovaSenha", nova}};
  if (!atual.empty()) corpo["SenhaAtual"] = atual;
  return corpo.dump();
}


// Password changes over the same server: bia is an ordinary user of a
// group of her own.
class AlteracaoSenhaTest : public LoginTest {
 protected:
  void SetUp() override {
    LoginTest::SetUp();
    CriarUsuarioComum("bia");
    bia_ = static_cast<int>(pool().Acquire()->ScalarInteger("SELECT CHAVE FROM TUSUARIOS WHERE TDESCRICAO = 'bia'"));
  }

  // A log-in of its own connection: the session it opened, empty when refused.
  std::string EntrarDe(const std::string& origem, const std::string& usuario, const std::string& senha) {
    ClienteTeste cliente(Porta());
    cliente.DefinirOrigem(origem);
    const RespostaTeste r = cliente.Enviar("GET", kAlvo, {{"Authorization", Basic(usuario, senha)}});
    return r.status == 200 ? teste::SessaoDe(r) : std::string();
  }
  bool Entra(const std::string& usuario, const std::string& senha) {
    return !EntrarDe(kOutroEndereco, usuario, senha).empty();
  }
  int StatusDaSessao(const std::string& sessao) {
    ClienteTeste cliente(Porta());
    return cliente.Enviar("GET", kAlvo, {{"Pragma", "dssession=" + sessao}}).status;
  }
  // AlterarSenha of `alvo` on a connection already open, in a session.
  static RespostaTeste AlterarNaSessao(ClienteTeste& cliente, const std::string& sessao, const std::string& alvo,
                                       const std::string& atual, const std::string& nova) {
    return cliente.Enviar("POST", teste::ClienteRest::Caminho("TServerMethods", "AlterarSenha", {alvo}),
                          {{"Pragma", "dssession=" + sessao}, {"Content-Type", "application/json"}},
                          CorpoAlteracaoSenha(atual, nova));
  }
  RespostaTeste Alterar(const std::string& sessao, const std::string& alvo, const std::string& atual,
                        const std::string& nova) {
    ClienteTeste cliente(Porta());
    return AlterarNaSessao(cliente, sessao, alvo, atual, nova);
  }

  int bia_ = 0;
};

// The races refuse many current passwords: no lock-out may hide what the
// changes do.
class AlteracaoSenhaCorridaTest : public AlteracaoSenhaTest {
 protected:
  void Limites(TINIWS& ini) const override {
    ini.LoginFalhasLivresUsuario = kSempre;
    ini.LoginFalhasBloqueioUsuario = kSempre;
    ini.LoginFalhasLivresIP = kSempre;
    ini.LoginFalhasBloqueioIP = kSempre;
    ini.LoginAtrasoInicialMs = 0;
  }
};

// Two log-ins of one user from one address hold two sessions; a change of
// the password, from that address, from another or by the master, ends
// both, and its caller goes on in a fresh session its answer names.
TEST_F(AlteracaoSenhaCorridaTest, APasswordChangeEndsTheSessionOfEveryLogInAndGivesItsCallerAFreshOne) {
  struct Caso {
    const char* nome;
    bool mestre;         // the master resets it; otherwise bia changes it
    const char* origem;  // of bia's change
  };
  const Caso casos[] = {{"bia from the address of the other log-in", false, "127.0.0.1"},
                        {"bia from another address", false, kOutroEndereco},
                        {"the master's reset", true, "127.0.0.1"}};
  std::string atual = "inicial";
  DefinirSenha(bia_, atual);
  int n = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string nova = "nova-" + std::to_string(++n);
    const std::string programa = EntrarDe("127.0.0.1", "bia", atual);
    const std::string outroDaqui = EntrarDe("127.0.0.1", "bia", atual);
    ASSERT_FALSE(programa.empty());
    ASSERT_FALSE(outroDaqui.empty());
    EXPECT_NE(programa, outroDaqui);

    const std::string sessaoDaMudanca = caso.mestre ? EntrarDe(caso.origem, kUsuario, kSenha)
                                        : std::string(caso.origem) == "127.0.0.1" ? programa
                                                                                   : EntrarDe(caso.origem, "bia", atual);
    ClienteTeste cliente(Porta());
    cliente.DefinirOrigem(caso.origem);
    const RespostaTeste r = AlterarNaSessao(cliente, sessaoDaMudanca, "bia", caso.mestre ? "" : atual, nova);
    ASSERT_EQ(r.corpo, "[true]");
    atual = nova;

    EXPECT_EQ(StatusDaSessao(programa), 401);
    EXPECT_EQ(StatusDaSessao(outroDaqui), 401);
    const std::string renovada = teste::SessaoDe(r);
    if (caso.mestre) {
      EXPECT_EQ(renovada, sessaoDaMudanca);  // the master's own stays
      EXPECT_EQ(StatusDaSessao(renovada), 200);
    } else {
      EXPECT_NE(renovada, sessaoDaMudanca);
      EXPECT_EQ(StatusDaSessao(sessaoDaMudanca), 401);
      EXPECT_EQ(StatusDaSessao(renovada), 200);
      // The fresh session takes the new password beside its id, not the old.
      ClienteTeste comSenha(Porta());
      const auto status = [&](const std::string& senha) {
        return comSenha.Enviar("GET", kAlvo,
                               {{"Pragma", "dssession=" + renovada}, {"Authorization", Basic("bia", senha)}})
            .status;
      };
      EXPECT_EQ(status(nova), 200);
    }
    EXPECT_TRUE(Entra("bia", nova));
  }
}

// The master resets bia's password while bia changes it herself, released
// together: a reset answered true holds, unless the change answered after
// it; otherwise the change holds.
TEST_F(AlteracaoSenhaCorridaTest, AResetAndAChangeAtOnceEndAsOneAfterTheOther) {
  std::string atual = "inicial";
  DefinirSenha(bia_, atual);
  for (int rodada = 0; rodada < kRodadasSenha; ++rodada) {
    SCOPED_TRACE(rodada);
    const std::string doMestre = "mestre-" + std::to_string(rodada);
    const std::string daBia = "bia-" + std::to_string(rodada);
    const std::string sessaoMestre = EntrarDe("127.0.0.1", kUsuario, kSenha);
    const std::string sessaoBia = EntrarDe("127.0.0.1", "bia", atual);
    ASSERT_FALSE(sessaoBia.empty());
    ClienteTeste mestre(Porta());
    ClienteTeste bia(Porta());
    mestre.Conectar();
    bia.Conectar();
    std::barrier largada(2);
    RespostaTeste reset;
    RespostaTeste mudanca;
    std::thread t([&] {
      largada.arrive_and_wait();
      reset = AlterarNaSessao(mestre, sessaoMestre, "bia", "", doMestre);
    });
    largada.arrive_and_wait();
    mudanca = AlterarNaSessao(bia, sessaoBia, "bia", atual, daBia);
    t.join();

    const bool resetValeu = reset.corpo == "[true]";
    const bool mudancaValeu = mudanca.corpo == "[true]";
    if (!resetValeu) {
      EXPECT_EQ(Erro(reset), kAlteradaPorOutra);
    }
    // A reset done before bia's request came in ended her session (401).
    if (!mudancaValeu && mudanca.status != 401) {
      EXPECT_TRUE(Erro(mudanca) == kAlteradaPorOutra || Erro(mudanca) == kSenhaNaoConfere) << mudanca.corpo;
    }
    ASSERT_TRUE(resetValeu || mudancaValeu);
    // Both answered true only when the change was done before the reset
    // read the row: the reset is then the later, and holds.
    atual = resetValeu ? doMestre : daBia;
    EXPECT_TRUE(Entra("bia", atual));
    EXPECT_FALSE(Entra("bia", resetValeu ? daBia : doMestre));
    EXPECT_EQ(StatusDaSessao(sessaoBia), 401);
  }
}

// Two changes of bia's own password from the same old one, from two
// programs on one machine: one answers true, the other is refused, and the
// password is the one answered true.
TEST_F(AlteracaoSenhaCorridaTest, TwoChangesFromOneOldPasswordLeaveOneOfThem) {
  std::string atual = "inicial";
  DefinirSenha(bia_, atual);
  for (int rodada = 0; rodada < kRodadasSenha; ++rodada) {
    SCOPED_TRACE(rodada);
    const std::string novas[] = {"p1-" + std::to_string(rodada), "p2-" + std::to_string(rodada)};
    std::vector<std::string> sessoes;
    std::vector<std::unique_ptr<ClienteTeste>> clientes;
    for (int i = 0; i < 2; ++i) {
      sessoes.push_back(EntrarDe("127.0.0.1", "bia", atual));
      ASSERT_FALSE(sessoes.back().empty());
      clientes.push_back(std::make_unique<ClienteTeste>(Porta()));
      clientes.back()->Conectar();
    }
    std::barrier largada(2);
    RespostaTeste respostas[2];
    std::thread t([&] {
      largada.arrive_and_wait();
      respostas[1] = AlterarNaSessao(*clientes[1], sessoes[1], "bia", atual, novas[1]);
    });
    largada.arrive_and_wait();
    respostas[0] = AlterarNaSessao(*clientes[0], sessoes[0], "bia", atual, novas[0]);
    t.join();

    int verdadeiras = 0;
    for (int i = 0; i < 2; ++i) {
      if (respostas[i].corpo == "[true]") {
        ++verdadeiras;
        atual = novas[i];
      } else if (respostas[i].status != 401) {
        const std::string erro = Erro(respostas[i]);
        EXPECT_TRUE(erro == kAlteradaPorOutra || erro == kSenhaNaoConfere) << erro;
      }
    }
    ASSERT_EQ(verdadeiras, 1);
    EXPECT_TRUE(Entra("bia", atual));
    EXPECT_FALSE(Entra("bia", atual == novas[0] ? novas[1] : novas[0]));
  }
}

// A plain change, then a reset, each with log-ins by the new password.
TEST_F(AlteracaoSenhaCorridaTest, APlainChangeAndAResetWorkOneAfterTheOther) {
  DefinirSenha(bia_, "inicial");
  const std::string sessao = EntrarDe("127.0.0.1", "bia", "inicial");
  EXPECT_EQ(Alterar(sessao, "bia", "inicial", "segunda").corpo, "[true]");
  EXPECT_FALSE(Entra("bia", "inicial"));
  EXPECT_TRUE(Entra("bia", "segunda"));
  const std::string mestre = EntrarDe("127.0.0.1", kUsuario, kSenha);
  EXPECT_EQ(Alterar(mestre, "bia", "", "terceira").corpo, "[true]");
  EXPECT_FALSE(Entra("bia", "segunda"));
  EXPECT_TRUE(Entra("bia", "terceira"));
  // The master's own password, with his current one.
  EXPECT_EQ(Alterar(mestre, kUsuario, kSenha, "outra do mestre").corpo, "[true]");
  EXPECT_TRUE(Entra(kUsuario, "outra do mestre"));
  EXPECT_FALSE(Entra(kUsuario, kSenha));
}

// Full control given to bia's group and taken back through the generic
// write: the next look at her row sees it, with no wait.
TEST_F(AlteracaoSenhaCorridaTest, ARightsGroupChangeIsSeenByTheNextRequestOfItsUsers) {
  DefinirSenha(bia_, "inicial");
  ASSERT_TRUE(Entra("bia", "inicial"));  // her row is in the log-in's memory now
  const int grupo = static_cast<int>(pool().Acquire()->ScalarInteger(
      "SELECT NCHGRUPOPERMISSOES FROM TUSUARIOS WHERE TDESCRICAO = 'bia'"));
  VerificadorLogin& verificador = despachante().Verificador();
  const auto ctx = teste::ContextoDoPool(pool());
  for (const char* flag : {"T", "F", "T", "F"}) {
    SCOPED_TRACE(flag);
    ASSERT_EQ(teste::AtualizarRest(rest(), "TBD_GruposPermissoes", grupo, {{"LCONTROLE_TOTAL", flag}}).status, 200);
    EXPECT_EQ(verificador.Administra(*ctx, "bia"), std::string(flag) == "T");
    ctx->LiberarConexao();
  }
}

// A current password refused by a change is a failed log-in of its address,
// and failed log-ins hold a change back as they hold a log-in: the first
// few pass, the next waits a long time (far longer than any test).
class SenhaAtualLimitadaTest : public AlteracaoSenhaTest {
 protected:
  static constexpr int kLivres = 3;
  void Limites(TINIWS& ini) const override {
    ini.LoginFalhasLivresUsuario = kLivres;
    ini.LoginFalhasBloqueioUsuario = 10;
    ini.LoginFalhasLivresIP = 1000;
    ini.LoginFalhasBloqueioIP = 1000;
    ini.LoginAtrasoInicialMs = 600000;
    ini.LoginAtrasoMaximoMs = 600000;
  }
};

TEST_F(SenhaAtualLimitadaTest, WrongCurrentPasswordsCountAsFailedLogInsAndHoldTheChangeBack) {
  struct Caso {
    const char* nome;
    bool mestre;
    bool falhasPeloLogin;  // the failures come from log-ins, not changes
  };
  const Caso casos[] = {{"ordinary user, guesses through the change", false, false},
                        {"ordinary user, guesses by log-in", false, true},
                        {"master, guesses through the change", true, false}};
  DefinirSenha(bia_, "certa");
  int origem = 10;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string usuario = caso.mestre ? kUsuario : "bia";
    const std::string certa = caso.mestre ? kSenha : "certa";
    // Each case from an address of its own.
    const std::string endereco = "127.0.0." + std::to_string(++origem);
    const std::string sessao = EntrarDe(endereco, usuario, certa);
    ASSERT_FALSE(sessao.empty());
    ClienteTeste cliente(Porta());
    cliente.DefinirOrigem(endereco);
    // The free failures, and one more that starts the wait.
    for (int i = 0; i <= kLivres; ++i) {
      if (caso.falhasPeloLogin) {
        EXPECT_TRUE(EntrarDe(endereco, usuario, "errada").empty());
      } else {
        EXPECT_EQ(Erro(AlterarNaSessao(cliente, sessao, usuario, "errada", "nova")), kSenhaNaoConfere);
      }
    }
    // Held back now, whatever the password: nothing is written.
    for (const char* atual : {"errada", certa.c_str()}) {
      const std::string erro = Erro(AlterarNaSessao(cliente, sessao, usuario, atual, "nova"));
      EXPECT_EQ(erro.rfind(kTentativasDemais, 0), 0u) << erro;
    }
    EXPECT_EQ(StatusDaSessao(sessao), 200);
    EXPECT_TRUE(Entra(usuario, certa));
    EXPECT_FALSE(Entra(usuario, "nova"));
  }
}

}  // namespace
}  // namespace kvt::server::http
