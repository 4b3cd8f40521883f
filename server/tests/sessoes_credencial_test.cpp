// A session belongs to the credential its login was checked against, over
// the real listener and dispatcher: a password change (by the master or by
// the user), a rename or a deactivation leaves no session of the old one
// working, not even one opened by a login that was still checking the old
// password while the change committed. And the flags of a user's row read
// at log-in are read as every door reads a flag.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <barrier>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/params/parametros.h"
#include "core/system_tables/usuario.h"
#include "core/tables/alteracoes_tabelas.h"
#include "server/http/autenticacao.h"
#include "server/settings/configuracoes_globais.h"
#include "testing/contexto.h"
#include "testing/rest/cliente_http_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"
#include "testing/rest/servidor_real.h"

namespace kvt::server::http {
namespace {

using teste::Basic;
using teste::ClienteTeste;
using teste::RespostaTeste;

constexpr const char* kIdUsuario = "/kvt/rest/TServerMethods/GetIdUsuarioAutenticado";
constexpr int kRodadasCredencial = 30;
constexpr int kLoginsDaCorrida = 6;
// Far longer than any test takes.
constexpr int kNuncaBloqueia = 100000;

class SessaoCredencialTest : public teste::TesteServidorReal {
 protected:
  void SetUp() override {
    anteriores_ = INIWS();
    TINIWS ini = *anteriores_;
    // The logins that lose the race to the change fail by the hundred: no
    // lock-out nor delay may hide what the sessions do.
    ini.LoginFalhasLivresUsuario = kNuncaBloqueia;
    ini.LoginFalhasBloqueioUsuario = kNuncaBloqueia;
    ini.LoginFalhasLivresIP = kNuncaBloqueia;
    ini.LoginFalhasBloqueioIP = kNuncaBloqueia;
    ini.LoginAtrasoInicialMs = 0;
    DefinirINIWS(ini);
    TesteServidorReal::SetUp();
    CriarUsuarioComum("ana");
    ana_ = static_cast<int>(pool().Acquire()->ScalarInteger("SELECT CHAVE FROM TUSUARIOS WHERE TDESCRICAO = 'ana'"));
  }

  void TearDown() override {
    TesteServidorReal::TearDown();
    DefinirINIWS(*anteriores_);
  }

  // A fresh connection's login: the session it opened, empty when refused.
  std::string Entrar(const std::string& usuario, const std::string& senha) {
    ClienteTeste cliente(Porta());
    const RespostaTeste r = cliente.Enviar("GET", kIdUsuario, {{"Authorization", Basic(usuario, senha)}});
    return r.status == 200 ? teste::SessaoDe(r) : std::string();
  }
  // A request carrying the session id alone.
  int StatusDaSessao(const std::string& sessao) {
    ClienteTeste cliente(Porta());
    return cliente.Enviar("GET", kIdUsuario, {{"Pragma", "dssession=" + sessao}}).status;
  }
  static std::string CorpoSenhas(const std::string& atual, const std::string& nova) {
    return nlohmann::json{{"SenhaAtual", atual}, {"NovaSenha", nova}}.dump();
  }

  int ana_ = 0;

 private:
  std::shared_ptr<const TINIWS> anteriores_;
};

// Logins with the old password released together with the change: once
// the change answered, no session any of them opened answers.
TEST_F(SessaoCredencialTest, SessionsOfTheOldPasswordAreRefusedOnceTheChangeAnswered) {
  struct Quem {
    const char* nome;
    bool mestre;            // the master changes it; otherwise the user herself
    const char* origem;     // of the change; the racing logins come from 127.0.0.1
  };
  for (const Quem quem : {Quem{"master", true, "127.0.0.1"}, Quem{"the user herself", false, "127.0.0.2"},
                          Quem{"the user herself, from the logins' address", false, "127.0.0.1"}}) {
    SCOPED_TRACE(quem.nome);
    std::string atual = "senha-inicial";
    DefinirSenha(ana_, atual);
    for (int rodada = 0; rodada < kRodadasCredencial; ++rodada) {
      SCOPED_TRACE(rodada);
      const std::string nova = std::string("senha-") + (quem.mestre ? "m" : "u") + quem.origem + std::to_string(rodada);
      std::vector<std::unique_ptr<ClienteTeste>> logins;
      for (int i = 0; i < kLoginsDaCorrida; ++i) logins.push_back(std::make_unique<ClienteTeste>(Porta()));
      ClienteTeste mudanca(Porta());
      mudanca.DefinirOrigem(quem.origem);
      for (auto& c : logins) c->Conectar();
      mudanca.Conectar();

      std::barrier largada(kLoginsDaCorrida + 1);
      std::vector<RespostaTeste> respostas(kLoginsDaCorrida);
      RespostaTeste respostaMudanca;
      std::vector<std::thread> threads;
      for (int i = 0; i < kLoginsDaCorrida; ++i) {
        threads.emplace_back([&, i] {
          largada.arrive_and_wait();
          respostas[i] = logins[i]->Enviar("GET", kIdUsuario, {{"Authorization", Basic("ana", atual)}});
        });
      }
      threads.emplace_back([&] {
        const std::string autorizacao = quem.mestre ? Basic(kUsuario, kSenha) : Basic("ana", atual);
        const std::string caminho = teste::ClienteRest::Caminho("TServerMethods", "AlterarSenha", {"ana"});
        largada.arrive_and_wait();
        respostaMudanca =
            mudanca.Enviar("POST", caminho, {{"Authorization", autorizacao}, {"Content-Type", "application/json"}},
                           CorpoSenhas(quem.mestre ? "" : atual, nova));
      });
      for (std::thread& t : threads) t.join();
      ASSERT_EQ(respostaMudanca.corpo, "[true]");
      atual = nova;

      for (const RespostaTeste& r : respostas) {
        const std::string sessao = r.status == 200 ? teste::SessaoDe(r) : std::string();
        if (!sessao.empty()) {
          EXPECT_EQ(StatusDaSessao(sessao), 401);
        }
      }
      // The user's own change goes on in a fresh session, the new password's.
      if (!quem.mestre) {
        EXPECT_EQ(StatusDaSessao(teste::SessaoDe(respostaMudanca)), 200);
      }
    }
    EXPECT_FALSE(Entrar("ana", atual).empty());
  }
}

// The fresh session a user's own change gives its caller is the new
// password's: the old one sent beside its id must pass a login, and fails.
TEST_F(SessaoCredencialTest, TheSessionAnOwnChangeKeepsTakesNoOldPasswordBesideIt) {
  DefinirSenha(ana_, "antiga");
  ClienteTeste cliente(Porta());
  const RespostaTeste mudou = cliente.Enviar(
      "POST", teste::ClienteRest::Caminho("TServerMethods", "AlterarSenha", {"ana"}),
      {{"Authorization", Basic("ana", "antiga")}, {"Content-Type", "application/json"}}, CorpoSenhas("antiga", "nova"));
  ASSERT_EQ(mudou.corpo, "[true]");
  const std::string sessao = teste::SessaoDe(mudou);
  ClienteTeste outro(Porta());
  const auto comSenha = [&](const std::string& senha) {
    return outro.Enviar("GET", kIdUsuario, {{"Pragma", "dssession=" + sessao}, {"Authorization", Basic("ana", senha)}})
        .status;
  };
  EXPECT_EQ(comSenha("antiga"), 401);
  EXPECT_EQ(comSenha("nova"), 200);
  // The id alone is the new password's session still.
  EXPECT_EQ(StatusDaSessao(sessao), 200);
}

// Every other door that writes the user's row: the generic update by the
// master renaming or deactivating her ends the sessions she had.
TEST_F(SessaoCredencialTest, ARenameOrADeactivationEndsTheUsersSessions) {
  struct Caso {
    const char* nome;
    nlohmann::json campos;
    nlohmann::json volta;  // the row as it was
  };
  const Caso casos[] = {
      {"rename", {{"TDESCRICAO", "anabela"}}, {{"TDESCRICAO", "ana"}}},
      {"rename in another case", {{"TDESCRICAO", "Ana"}}, {{"TDESCRICAO", "ana"}}},
      {"deactivation", {{"LATIVO", "F"}}, {{"LATIVO", "T"}}},
  };
  DefinirSenha(ana_, kSenhaUsuarioComum);
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string sessao = Entrar("ana", kSenhaUsuarioComum);
    ASSERT_FALSE(sessao.empty());
    ASSERT_EQ(StatusDaSessao(sessao), 200);
    ASSERT_EQ(teste::AtualizarRest(rest(), "TBD_Usuario", ana_, caso.campos).status, 200);
    EXPECT_EQ(StatusDaSessao(sessao), 401);
    // Put back, the session stays ended.
    ASSERT_EQ(teste::AtualizarRest(rest(), "TBD_Usuario", ana_, caso.volta).status, 200);
    EXPECT_EQ(StatusDaSessao(sessao), 401);
  }
}

// LATIVO spelled as any door spells a flag: a user active in any spelling
// logs in; inactive in any, or in a text that spells no flag, does not.
TEST_F(SessaoCredencialTest, TheActiveFlagIsReadInEverySpellingAtLogIn) {
  struct Caso {
    const char* ativo;
    bool entra;
  };
  const Caso casos[] = {{"T", true},  {"t", true},  {"S", true},  {"s", true},  {"1", true},
                        {"F", false}, {"f", false}, {"N", false}, {"0", false}, {"x", false}};
  DefinirSenha(ana_, kSenhaUsuarioComum);
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.ativo);
    core::Parametros p;
    p.Add("ATIVO").SetText(caso.ativo);
    p.Add("CHAVE").SetInteger(ana_);
    pool().Acquire()->Execute("UPDATE TUSUARIOS SET LATIVO = :ATIVO WHERE CHAVE = :CHAVE", &p);
    // Written round the server's writes: told as they tell it, so that the
    // next login reads the row again.
    core::NotificarAlteracao(core::TBD_Usuario::kTabela);
    EXPECT_EQ(!Entrar("ana", kSenhaUsuarioComum).empty(), caso.entra);
  }
}

// The group's full-control flag as a login reads it, in every spelling.
TEST_F(SessaoCredencialTest, TheFullControlFlagIsReadInEverySpellingAtLogIn) {
  struct Caso {
    const char* controleTotal;
    bool administra;
  };
  const Caso casos[] = {{"T", true},  {"t", true},  {"S", true},  {"1", true},     {"F", false},
                        {"n", false}, {"0", false}, {"x", false}, {nullptr, false}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.controleTotal ? caso.controleTotal : "NULL");
    core::Parametros p;
    if (caso.controleTotal) p.Add("FLAG").SetText(caso.controleTotal);
    p.Add("CHAVE").SetInteger(ana_);
    pool().Acquire()->Execute(std::string("UPDATE TGRUPOSPERMISSOES SET LCONTROLE_TOTAL = ") +
                                  (caso.controleTotal ? ":FLAG" : "NULL") +
                                  " WHERE CHAVE = (SELECT NCHGRUPOPERMISSOES FROM TUSUARIOS WHERE CHAVE = :CHAVE)",
                              &p);
    const auto ctx = teste::ContextoDoPool(pool());
    const std::optional<UsuarioLogin> u = LerUsuarioLogin(*ctx, "ana");
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->controleTotal, caso.administra);
  }
}

}  // namespace
}  // namespace kvt::server::http
