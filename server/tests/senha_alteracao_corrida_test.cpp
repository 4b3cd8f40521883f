// A password changes once, under its row's lock, and ends every session of
// the old one, over the real listener and dispatcher: each log-in holds a
// session of its own (also two from one address), a change and a reset
// racing each other end as one after the other would, the current password
// given to a change is a log-in try of its address, and a change of a
// rights group is seen by the next request of its users.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <barrier>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/context/request_context.h"
#include "core/system_tables/usuario.h"
#include "server/http/autenticacao.h"
#include "server/http/despachante_rest.h"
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

constexpr const char* kIdUsuarioSenha = "/kvt/rest/TServerMethods/GetIdUsuarioAutenticado";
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

std::string ErroDe(const RespostaTeste& r) {
  const nlohmann::json corpo = nlohmann::json::parse(r.corpo, nullptr, false);
  return corpo.is_object() && corpo.contains("erro") ? corpo["erro"].get<std::string>() : r.corpo;
}

// The server with the limits a test needs, ana as an ordinary user.
class SenhaServidorTest : public teste::TesteServidorReal {
 protected:
  virtual void AjustarLimites(TINIWS& ini) const = 0;

  void SetUp() override {
    anteriores_ = INIWS();
    TINIWS ini = *anteriores_;
    AjustarLimites(ini);
    DefinirINIWS(ini);
    TesteServidorReal::SetUp();
    CriarUsuarioComum("ana");
    ana_ = static_cast<int>(pool().Acquire()->ScalarInteger("SELECT CHAVE FROM TUSUARIOS WHERE TDESCRICAO = 'ana'"));
  }

  void TearDown() override {
    TesteServidorReal::TearDown();
    DefinirINIWS(*anteriores_);
  }

  // A log-in of its own connection: the session it opened, empty when refused.
  std::string EntrarDe(const std::string& origem, const std::string& usuario, const std::string& senha) {
    ClienteTeste cliente(Porta());
    cliente.DefinirOrigem(origem);
    const RespostaTeste r = cliente.Enviar("GET", kIdUsuarioSenha, {{"Authorization", Basic(usuario, senha)}});
    return r.status == 200 ? teste::SessaoDe(r) : std::string();
  }
  bool Entra(const std::string& usuario, const std::string& senha) {
    return !EntrarDe(kOutroEndereco, usuario, senha).empty();
  }
  int StatusDaSessao(const std::string& sessao) {
    ClienteTeste cliente(Porta());
    return cliente.Enviar("GET", kIdUsuarioSenha, {{"Pragma", "dssession=" + sessao}}).status;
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

  int ana_ = 0;

 private:
  std::shared_ptr<const TINIWS> anteriores_;
};

// The races refuse many current passwords: no lock-out may hide what the
// changes do.
class AlteracaoSenhaCorridaTest : public SenhaServidorTest {
 protected:
  void AjustarLimites(TINIWS& ini) const override {
    constexpr int kNuncaLimita = 100000;
    ini.LoginFalhasLivresUsuario = kNuncaLimita;
    ini.LoginFalhasBloqueioUsuario = kNuncaLimita;
    ini.LoginFalhasLivresIP = kNuncaLimita;
    ini.LoginFalhasBloqueioIP = kNuncaLimita;
    ini.LoginAtrasoInicialMs = 0;
  }
};

// Two log-ins of one user from one address hold two sessions; a change of
// the password, from that address, from another or by the master, ends
// both, and its caller goes on in a fresh session its answer names.
TEST_F(AlteracaoSenhaCorridaTest, APasswordChangeEndsTheSessionOfEveryLogInAndGivesItsCallerAFreshOne) {
  struct Caso {
    const char* nome;
    bool mestre;         // the master resets it; otherwise ana changes it
    const char* origem;  // of ana's change
  };
  const Caso casos[] = {{"ana from the address of the other log-in", false, "127.0.0.1"},
                        {"ana from another address", false, kOutroEndereco},
                        {"the master's reset", true, "127.0.0.1"}};
  std::string atual = "inicial";
  DefinirSenha(ana_, atual);
  int n = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string nova = "nova-" + std::to_string(++n);
    const std::string programa = EntrarDe("127.0.0.1", "ana", atual);
    const std::string outroDaqui = EntrarDe("127.0.0.1", "ana", atual);
    ASSERT_FALSE(programa.empty());
    ASSERT_FALSE(outroDaqui.empty());
    EXPECT_NE(programa, outroDaqui);

    const std::string sessaoDaMudanca = caso.mestre ? EntrarDe(caso.origem, kUsuario, kSenha)
                                        : std::string(caso.origem) == "127.0.0.1" ? programa
                                                                                   : EntrarDe(caso.origem, "ana", atual);
    ClienteTeste cliente(Porta());
    cliente.DefinirOrigem(caso.origem);
    const RespostaTeste r = AlterarNaSessao(cliente, sessaoDaMudanca, "ana", caso.mestre ? "" : atual, nova);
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
        return comSenha.Enviar("GET", kIdUsuarioSenha,
                               {{"Pragma", "dssession=" + renovada}, {"Authorization", Basic("ana", senha)}})
            .status;
      };
      EXPECT_EQ(status(nova), 200);
    }
    EXPECT_TRUE(Entra("ana", nova));
  }
}

// The master resets ana's password while ana changes it herself, released
// together: a reset answered true holds, unless the change answered after
// it; otherwise the change holds.
TEST_F(AlteracaoSenhaCorridaTest, AResetAndAChangeAtOnceEndAsOneAfterTheOther) {
  std::string atual = "inicial";
  DefinirSenha(ana_, atual);
  for (int rodada = 0; rodada < kRodadasSenha; ++rodada) {
    SCOPED_TRACE(rodada);
    const std::string doMestre = "mestre-" + std::to_string(rodada);
    const std::string daAna = "ana-" + std::to_string(rodada);
    const std::string sessaoMestre = EntrarDe("127.0.0.1", kUsuario, kSenha);
    const std::string sessaoAna = EntrarDe("127.0.0.1", "ana", atual);
    ASSERT_FALSE(sessaoAna.empty());
    ClienteTeste mestre(Porta());
    ClienteTeste ana(Porta());
    mestre.Conectar();
    ana.Conectar();
    std::barrier largada(2);
    RespostaTeste reset;
    RespostaTeste mudanca;
    std::thread t([&] {
      largada.arrive_and_wait();
      reset = AlterarNaSessao(mestre, sessaoMestre, "ana", "", doMestre);
    });
    largada.arrive_and_wait();
    mudanca = AlterarNaSessao(ana, sessaoAna, "ana", atual, daAna);
    t.join();

    const bool resetValeu = reset.corpo == "[true]";
    const bool mudancaValeu = mudanca.corpo == "[true]";
    if (!resetValeu) {
      EXPECT_EQ(ErroDe(reset), kAlteradaPorOutra);
    }
    // A reset done before ana's request came in ended her session (401).
    if (!mudancaValeu && mudanca.status != 401) {
      EXPECT_TRUE(ErroDe(mudanca) == kAlteradaPorOutra || ErroDe(mudanca) == kSenhaNaoConfere) << mudanca.corpo;
    }
    ASSERT_TRUE(resetValeu || mudancaValeu);
    // Both answered true only when the change was done before the reset
    // read the row: the reset is then the later, and holds.
    atual = resetValeu ? doMestre : daAna;
    EXPECT_TRUE(Entra("ana", atual));
    EXPECT_FALSE(Entra("ana", resetValeu ? daAna : doMestre));
    EXPECT_EQ(StatusDaSessao(sessaoAna), 401);
  }
}

// Two changes of ana's own password from the same old one, from two
// programs on one machine: one answers true, the other is refused, and the
// password is the one answered true.
TEST_F(AlteracaoSenhaCorridaTest, TwoChangesFromOneOldPasswordLeaveOneOfThem) {
  std::string atual = "inicial";
  DefinirSenha(ana_, atual);
  for (int rodada = 0; rodada < kRodadasSenha; ++rodada) {
    SCOPED_TRACE(rodada);
    const std::string novas[] = {"p1-" + std::to_string(rodada), "p2-" + std::to_string(rodada)};
    std::vector<std::string> sessoes;
    std::vector<std::unique_ptr<ClienteTeste>> clientes;
    for (int i = 0; i < 2; ++i) {
      sessoes.push_back(EntrarDe("127.0.0.1", "ana", atual));
      ASSERT_FALSE(sessoes.back().empty());
      clientes.push_back(std::make_unique<ClienteTeste>(Porta()));
      clientes.back()->Conectar();
    }
    std::barrier largada(2);
    RespostaTeste respostas[2];
    std::thread t([&] {
      largada.arrive_and_wait();
      respostas[1] = AlterarNaSessao(*clientes[1], sessoes[1], "ana", atual, novas[1]);
    });
    largada.arrive_and_wait();
    respostas[0] = AlterarNaSessao(*clientes[0], sessoes[0], "ana", atual, novas[0]);
    t.join();

    int verdadeiras = 0;
    for (int i = 0; i < 2; ++i) {
      if (respostas[i].corpo == "[true]") {
        ++verdadeiras;
        atual = novas[i];
      } else if (respostas[i].status != 401) {
        const std::string erro = ErroDe(respostas[i]);
        EXPECT_TRUE(erro == kAlteradaPorOutra || erro == kSenhaNaoConfere) << erro;
      }
    }
    ASSERT_EQ(verdadeiras, 1);
    EXPECT_TRUE(Entra("ana", atual));
    EXPECT_FALSE(Entra("ana", atual == novas[0] ? novas[1] : novas[0]));
  }
}

// A plain change, then a reset, each with log-ins by the new password.
TEST_F(AlteracaoSenhaCorridaTest, APlainChangeAndAResetWorkOneAfterTheOther) {
  DefinirSenha(ana_, "inicial");
  const std::string sessao = EntrarDe("127.0.0.1", "ana", "inicial");
  EXPECT_EQ(Alterar(sessao, "ana", "inicial", "segunda").corpo, "[true]");
  EXPECT_FALSE(Entra("ana", "inicial"));
  EXPECT_TRUE(Entra("ana", "segunda"));
  const std::string mestre = EntrarDe("127.0.0.1", kUsuario, kSenha);
  EXPECT_EQ(Alterar(mestre, "ana", "", "terceira").corpo, "[true]");
  EXPECT_FALSE(Entra("ana", "segunda"));
  EXPECT_TRUE(Entra("ana", "terceira"));
  // The master's own password, with his current one.
  EXPECT_EQ(Alterar(mestre, kUsuario, kSenha, "outra do mestre").corpo, "[true]");
  EXPECT_TRUE(Entra(kUsuario, "outra do mestre"));
  EXPECT_FALSE(Entra(kUsuario, kSenha));
}

// Full control given to ana's group and taken back through the generic
// write: the next look at her row sees it, with no wait.
TEST_F(AlteracaoSenhaCorridaTest, ARightsGroupChangeIsSeenByTheNextRequestOfItsUsers) {
  DefinirSenha(ana_, "inicial");
  ASSERT_TRUE(Entra("ana", "inicial"));  // her row is in the log-in's memory now
  const int grupo = static_cast<int>(pool().Acquire()->ScalarInteger(
      "SELECT NCHGRUPOPERMISSOES FROM TUSUARIOS WHERE TDESCRICAO = 'ana'"));
  VerificadorLogin& verificador = despachante().Verificador();
  const auto ctx = teste::ContextoDoPool(pool());
  for (const char* flag : {"T", "F", "T", "F"}) {
    SCOPED_TRACE(flag);
    ASSERT_EQ(teste::AtualizarRest(rest(), "TBD_GruposPermissoes", grupo, {{"LCONTROLE_TOTAL", flag}}).status, 200);
    EXPECT_EQ(verificador.Administra(*ctx, "ana"), std::string(flag) == "T");
    ctx->LiberarConexao();
  }
}

// A current password refused by a change is a failed log-in of its address,
// and failed log-ins hold a change back as they hold a log-in: the first
// few pass, the next waits a long time (far longer than any test).
class SenhaAtualLimitadaTest : public SenhaServidorTest {
 protected:
  static constexpr int kLivres = 3;
  void AjustarLimites(TINIWS& ini) const override {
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
  DefinirSenha(ana_, "certa");
  int origem = 10;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string usuario = caso.mestre ? kUsuario : "ana";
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
        EXPECT_EQ(ErroDe(AlterarNaSessao(cliente, sessao, usuario, "errada", "nova")), kSenhaNaoConfere);
      }
    }
    // Held back now, whatever the password: nothing is written.
    for (const char* atual : {"errada", certa.c_str()}) {
      const std::string erro = ErroDe(AlterarNaSessao(cliente, sessao, usuario, atual, "nova"));
      EXPECT_EQ(erro.rfind(kTentativasDemais, 0), 0u) << erro;
    }
    EXPECT_EQ(StatusDaSessao(sessao), 200);
    EXPECT_TRUE(Entra(usuario, certa));
    EXPECT_FALSE(Entra(usuario, "nova"));
  }
}

}  // namespace
}  // namespace kvt::server::http
