// Every rule about a user's log-ins holds for the user, whatever spelling
// of the name reaches it (the lock-out, the delay across addresses, the
// master's exemption, the bounds on sessions), over the real listener and
// dispatcher, as the master and as an ordinary user; one user's log-ins
// never end another's session in use; a client that sends its credentials
// on every request keeps one session; programs logging in together each
// keep the id they were handed; and a session its password's change ended
// is refused with the reason.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <barrier>
#include <cctype>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/http/despachante_rest.h"
#include "server/http/sessoes.h"
#include "server/settings/configuracoes_globais.h"
#include "testing/linhas_teste.h"
#include "testing/log_teste.h"
#include "testing/rest/cliente_http_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/servidor_real.h"

namespace kvt::server::http {
namespace {

using teste::Basic;
using teste::Cabecalhos;
using teste::ClienteTeste;
using teste::RespostaTeste;
using namespace std::chrono_literals;

constexpr const char* kAlvo = "/kvt/rest/TServerMethods/GetIdUsuarioAutenticado";
constexpr const char* kLoginInvalido = "Usuário ou senha inválidos.";
constexpr const char* kTentativasDemais = "Tentativas de login demais. Tente novamente em ";
constexpr const char* kSenhaAlterada = "A senha deste usuário foi alterada; entre de novo com a nova senha.";
constexpr int kSempre = 100000;

std::string Erro(const RespostaTeste& r) {
  return teste::RespostaRest{r.status, nlohmann::json::parse(r.corpo, nullptr, false), r.corpo}.Erro();
}

// A code point in UTF-8.
std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  s += static_cast<char>(0x80 | (c & 0x3F));
  return s;
}

// The letter `c` (ASCII) in the block whose "a" and "A" are given.
std::string Letra(char c, char32_t a, char32_t maiusculoA) {
  return Utf8(std::islower(static_cast<unsigned char>(c)) ? a + (c - 'a') : maiusculoA + (c - 'A'));
}

// Spellings a person reads as the name itself: another case, full-width
// letters, a soft hyphen, a zero-width space, a leading blank and a letter
// of another script block (mathematical bold).
struct Grafia {
  const char* caso;
  std::string (*escrever)(const std::string& nome);
};
const Grafia kGrafias[] = {
    {"as stored", [](const std::string& n) { return n; }},
    {"upper case",
     [](const std::string& n) {
       std::string s = n;
       for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       return s;
     }},
    {"full-width",
     [](const std::string& n) {
       std::string s;
       for (const char c : n) s += Letra(c, U'\uFF41', U'\uFF21');
       return s;
     }},
    {"soft hyphen", [](const std::string& n) { return n.substr(0, 1) + "\u00ad" + n.substr(1); }},
    {"zero-width space", [](const std::string& n) { return n.substr(0, 2) + "\u200b" + n.substr(2); }},
    {"leading blank", [](const std::string& n) { return " " + n; }},
    {"mathematical bold first letter",
     [](const std::string& n) { return Letra(n[0], U'\U0001D41A', U'\U0001D400') + n.substr(1); }},
};

class SessoesUsuarioTest : public teste::TesteServidorReal {
 protected:
  virtual void Limites(TINIWS& ini) const {
    ini.LoginFalhasLivresUsuario = kSempre;
    ini.LoginFalhasBloqueioUsuario = kSempre;
    ini.LoginFalhasLivresIP = kSempre;
    ini.LoginFalhasBloqueioIP = kSempre;
    ini.LoginAtrasoInicialMs = 0;
  }

  void SetUp() override {
    anteriores_ = INIWS();
    TINIWS ini = *anteriores_;
    Limites(ini);
    DefinirINIWS(ini);
    TesteServidorReal::SetUp();
    CriarUsuarioComum("bia");
    CriarUsuarioComum("ana");
  }

  void TearDown() override {
    TesteServidorReal::TearDown();
    DefinirINIWS(*anteriores_);
  }

  // The users the tables run for: the master and an ordinary user.
  struct Usuario {
    std::string nome;
    std::string senha;
  };
  std::vector<Usuario> Usuarios() const { return {{kUsuario, kSenha}, {"bia", kSenhaUsuarioComum}}; }

  RespostaTeste Login(const std::string& usuario, const std::string& senha, const std::string& origem = "127.0.0.1",
                      const std::string& sessao = {}) {
    Cabecalhos cabecalhos = {{"Authorization", Basic(usuario, senha)}};
    if (!sessao.empty()) cabecalhos.emplace_back("Pragma", "dssession=" + sessao);
    ClienteTeste cliente(Porta());
    cliente.DefinirOrigem(origem);
    return cliente.Enviar("GET", kAlvo, cabecalhos);
  }
  RespostaTeste ComSessao(const std::string& sessao, const std::string& origem = "127.0.0.1") {
    ClienteTeste cliente(Porta());
    cliente.DefinirOrigem(origem);
    return cliente.Enviar("GET", kAlvo, {{"Pragma", "dssession=" + sessao}});
  }
  std::size_t Abertas() { return despachante().SessoesAbertas().Quantidade(); }

 private:
  std::shared_ptr<const TINIWS> anteriores_;
};

// Three failures of a name from one address lock it out for a while.
class SessoesUsuarioBloqueioTest : public SessoesUsuarioTest {
 protected:
  void Limites(TINIWS& ini) const override {
    SessoesUsuarioTest::Limites(ini);
    ini.LoginFalhasLivresUsuario = 1;
    ini.LoginFalhasBloqueioUsuario = 3;
    ini.LoginJanelaBloqueioSegundos = 600;
  }
};

TEST_F(SessoesUsuarioBloqueioTest, FailuresInAnySpellingAreTheUsersAndTheMasterIsNeverLockedOut) {
  int origem = 10;
  for (const Usuario& u : Usuarios()) {
    SCOPED_TRACE(u.nome);
    // Three wrong passwords from each address, each in another spelling,
    // then the right one in every spelling.
    for (const std::size_t primeira : {1u, 4u}) {
      const std::string ip = "127.0.1." + std::to_string(++origem);
      for (std::size_t i = primeira; i < primeira + 3; ++i) {
        EXPECT_EQ(Erro(Login(kGrafias[i].escrever(u.nome), "errada", ip)), kLoginInvalido) << kGrafias[i].caso;
      }
      // At once: a refusal is answered a second after its try.
      std::vector<RespostaTeste> certas(std::size(kGrafias));
      {
        teste::LinhasTeste linhas;
        for (std::size_t i = 0; i < certas.size(); ++i) {
          linhas.Iniciar([&, i] { certas[i] = Login(kGrafias[i].escrever(u.nome), u.senha, ip); });
        }
        linhas.Juntar();
      }
      for (std::size_t i = 0; i < certas.size(); ++i) {
        SCOPED_TRACE(kGrafias[i].caso);
        const RespostaTeste& certa = certas[i];
        if (u.nome == kUsuario) {
          EXPECT_EQ(certa.status, 200) << certa.corpo;
        } else {
          EXPECT_EQ(certa.status, 401);
          EXPECT_EQ(Erro(certa).rfind(kTentativasDemais, 0), 0u) << certa.corpo;
        }
      }
      // Another user from the same address goes on.
      EXPECT_EQ(Login("ana", kSenhaUsuarioComum, ip).status, 200);
    }
  }
}

// A name's failures from every address together, past two, delay its next
// check by two seconds (counted from the last failure: more than one
// passes before the next try is answered).
class SessoesUsuarioAtrasoTest : public SessoesUsuarioTest {
 protected:
  void Limites(TINIWS& ini) const override {
    SessoesUsuarioTest::Limites(ini);
    ini.LoginFalhasLivresUsuario = 2;
    ini.LoginAtrasoInicialMs = 2000;
    ini.LoginAtrasoMaximoMs = 2000;
    ini.LoginAtrasoMaximoUsuarioMs = 2000;
  }
};

TEST_F(SessoesUsuarioAtrasoTest, FailuresFromManyAddressesInManySpellingsDelayTheNameInAnySpelling) {
  int origem = 10;
  for (const Usuario& u : Usuarios()) {
    // One failure from each address, each in another spelling.
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(Erro(Login(kGrafias[i].escrever(u.nome), "errada", "127.0.2." + std::to_string(++origem))),
                kLoginInvalido);
    }
    const Grafia& g = u.nome == kUsuario ? kGrafias[6] : kGrafias[4];
    SCOPED_TRACE(u.nome + ", " + g.caso);
    const auto inicio = std::chrono::steady_clock::now();
    const RespostaTeste r = Login(g.escrever(u.nome), "errada", "127.0.2." + std::to_string(++origem));
    EXPECT_EQ(Erro(r), kLoginInvalido);
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, 1s);
  }
}

// Log-ins by password in every spelling, each id then used, keep the
// bound of one user from one address; credentials sent on every request
// keep one session and write one log line.
TEST_F(SessoesUsuarioTest, EverySpellingOfANameCountsTowardTheSameBoundOnSessions) {
  for (const Usuario& u : Usuarios()) {
    SCOPED_TRACE(u.nome);
    const teste::LinhasNovasDoLog log;
    const std::string origem = u.nome == kUsuario ? "127.0.3.1" : "127.0.3.2";
    const std::size_t antes = Abertas();
    for (int i = 0; i < 20; ++i) {
      ASSERT_EQ(Login(kGrafias[i % std::size(kGrafias)].escrever(u.nome), u.senha, origem).status, 200);
    }
    EXPECT_EQ(Abertas(), antes + 1);
    EXPECT_EQ(log.Contar(") conectou via rest"), 1) << log.Todas();

    std::vector<std::string> ids;
    for (std::size_t i = 0; i < Sessoes::kMaximoPorDono + 16; ++i) {
      const RespostaTeste r = Login(kGrafias[i % std::size(kGrafias)].escrever(u.nome), u.senha, origem);
      ASSERT_EQ(r.status, 200);
      ids.push_back(teste::SessaoDe(r));
      ASSERT_EQ(ComSessao(ids.back(), origem).status, 200);
    }
    // The hidden session of the log-ins and the ids of the latest ones.
    EXPECT_EQ(Abertas(), antes + Sessoes::kMaximoPorDono);
    EXPECT_EQ(ComSessao(ids.front(), origem).status, 401);
    EXPECT_EQ(ComSessao(ids.back(), origem).status, 200);
  }
}

// Ana floods the server with credentials on every request from many
// addresses while bia works in her session: every one of bia's requests is
// answered, and ana keeps one session for each address.
TEST_F(SessoesUsuarioTest, AFloodOfCredentialsFromManyAddressesLeavesAnotherUsersSessionWorking) {
  const RespostaTeste login = Login("bia", kSenhaUsuarioComum);
  ASSERT_EQ(login.status, 200);
  const std::string deBia = teste::SessaoDe(login);
  ASSERT_EQ(ComSessao(deBia).status, 200);
  // Ana's password checked once: the flood is answered without the hash.
  ASSERT_EQ(Login("ana", kSenhaUsuarioComum, "127.5.9.9").status, 200);
  const std::size_t antes = Abertas();
  const teste::LinhasNovasDoLog log;

  constexpr int kLinhas = 8;
  constexpr int kEnderecos = 120;
  constexpr int kPorLinha = 150;
  std::atomic<int> feitas{0};
  std::atomic<bool> parar{false};
  teste::LinhasTeste linhas([&] { parar = true; });
  for (int t = 0; t < kLinhas; ++t) {
    linhas.Iniciar([&, t] {
      for (int i = 0; i < kPorLinha && !parar; ++i) {
        const int n = (t * kPorLinha + i) % kEnderecos;
        const std::string origem = "127.5." + std::to_string(n / 100) + "." + std::to_string(n % 100 + 1);
        const std::string nome = kGrafias[(t + i) % std::size(kGrafias)].escrever("ana");
        EXPECT_EQ(Login(nome, kSenhaUsuarioComum, origem).status, 200) << origem;
        ++feitas;
      }
    });
  }
  int respostasBia = 0;
  ClienteTeste bia(Porta());
  for (const auto limite = std::chrono::steady_clock::now() + 60s;
       feitas < kLinhas * kPorLinha && std::chrono::steady_clock::now() < limite;) {
    EXPECT_EQ(bia.Enviar("GET", kAlvo, {{"Pragma", "dssession=" + deBia}}).status, 200);
    ++respostasBia;
    std::this_thread::sleep_for(5ms);
  }
  linhas.Juntar();
  EXPECT_GT(respostasBia, 0);
  EXPECT_EQ(ComSessao(deBia).status, 200);
  EXPECT_LE(Abertas(), antes + kEnderecos);
  EXPECT_LE(log.Contar(") conectou via rest"), kEnderecos);
}

// Ana has 64 sessions in use from one address; eight programs of hers
// start there together, each logging in and then using its id: every one
// of them is answered, and bia's session from that address stays.
TEST_F(SessoesUsuarioTest, EightProgramsLoggingInTogetherAtTheBoundEachKeepTheirId) {
  const RespostaTeste login = Login("bia", kSenhaUsuarioComum);
  ASSERT_EQ(login.status, 200);
  const std::string deBia = teste::SessaoDe(login);
  for (std::size_t i = 0; i < Sessoes::kMaximoPorDono; ++i) {
    const RespostaTeste r = Login("ana", kSenhaUsuarioComum);
    ASSERT_EQ(r.status, 200);
    ASSERT_EQ(ComSessao(teste::SessaoDe(r)).status, 200);
  }
  constexpr int kProgramas = 8;
  for (int rodada = 0; rodada < 3; ++rodada) {
    std::barrier juntos(kProgramas);
    std::vector<std::string> ids(kProgramas);
    std::vector<int> status(kProgramas, 0);
    {
      teste::LinhasTeste programas;
      for (int p = 0; p < kProgramas; ++p) {
        programas.Iniciar([&, p] {
          juntos.arrive_and_wait();
          ids[p] = teste::SessaoDe(Login(p % 2 ? "ANA" : "ana", kSenhaUsuarioComum));
          juntos.arrive_and_wait();
          status[p] = ComSessao(ids[p]).status;
        });
      }
      programas.Juntar();
    }
    for (int p = 0; p < kProgramas; ++p) {
      EXPECT_EQ(status[p], 200) << "round " << rodada << ", program " << p;
      for (int q = 0; q < p; ++q) EXPECT_NE(ids[p], ids[q]);
    }
  }
  EXPECT_EQ(ComSessao(deBia).status, 200);
}

// Bia's two programs: one changes her password (or the master resets it);
// the other's next request is refused with the reason, whether it sends
// its id alone or beside the old password, and logs in with the new one.
TEST_F(SessoesUsuarioTest, TheSecondProgramIsToldItsPasswordWasChanged) {
  std::string atual = kSenhaUsuarioComum;
  int n = 0;
  for (const bool mestre : {false, true}) {
    SCOPED_TRACE(mestre ? "the master's reset" : "bia's own change");
    const std::string nova = "nova-" + std::to_string(++n);
    const std::string primeiro = teste::SessaoDe(Login("bia", atual));
    const std::string segundo = teste::SessaoDe(Login("bia", atual));
    const std::string semUso = teste::SessaoDe(Login("bia", atual, "127.0.4.1"));
    ASSERT_EQ(ComSessao(segundo).status, 200);

    const std::string quemAltera = mestre ? teste::SessaoDe(Login(kUsuario, kSenha)) : primeiro;
    nlohmann::json corpo{{"NovaSenha", nova}};
    if (!mestre) corpo["SenhaAtual"] = atual;
    ClienteTeste cliente(Porta());
    const RespostaTeste alteracao =
        cliente.Enviar("POST", teste::ClienteRest::Caminho("TServerMethods", "AlterarSenha", {"bia"}),
                       {{"Pragma", "dssession=" + quemAltera}, {"Content-Type", "application/json"}}, corpo.dump());
    ASSERT_EQ(alteracao.corpo, "[true]");

    for (const std::string& id : {segundo, semUso}) {
      const RespostaTeste soId = ComSessao(id);
      EXPECT_EQ(soId.status, 401);
      EXPECT_EQ(Erro(soId), kSenhaAlterada);
      EXPECT_EQ(soId.Cabecalho("www-authenticate").rfind("Basic", 0), 0u);
      const RespostaTeste comSenhaAntiga = Login("bia", atual, "127.0.0.1", id);
      EXPECT_EQ(comSenhaAntiga.status, 401);
      EXPECT_EQ(Erro(comSenhaAntiga), kSenhaAlterada);
    }
    atual = nova;
    const RespostaTeste comNova = Login("bia", atual, "127.0.0.1", segundo);
    EXPECT_EQ(comNova.status, 200);
    EXPECT_EQ(ComSessao(teste::SessaoDe(comNova)).status, 200);
    // An id that never named a session is refused as before.
    EXPECT_EQ(Erro(ComSessao("desconhecida")), "Usuário não autenticado.");
  }
}

}  // namespace
}  // namespace kvt::server::http
