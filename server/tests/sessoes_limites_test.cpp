// The sessions' bounds and pending ids, on a pinned clock: a client that
// logs in by password on every request keeps one session, each pending id
// handed out becomes a session once when it comes back, and a bound drops
// the user's own least recently used session, never a log-in not used yet
// nor another user's session.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "server/http/sessoes.h"

namespace kvt::server::http {
namespace {

using namespace std::chrono_literals;

class SessoesLimitesTest : public ::testing::Test {
 protected:
  std::chrono::steady_clock::time_point agora_ = std::chrono::steady_clock::now();
  Sessoes sessoes_{[this] { return agora_; }};

  // A log-in of ana from `ip` whose pending id comes back at once.
  std::string SessaoEmUso(const std::string& ip, int usuario = 5) {
    agora_ += 1ms;
    const std::string id = sessoes_.Entrar(usuario, "ana", ip, "senha", "credencial").id;
    EXPECT_TRUE(sessoes_.Usar(id));
    return id;
  }
};

TEST_F(SessoesLimitesTest, ACredentialSentOnEveryRequestKeepsOneSessionAndEachPendingIdBecomesOneOnce) {
  std::vector<std::string> ordem;
  std::set<std::string> pendentes;
  int novas = 0;
  for (int i = 0; i < 3 * static_cast<int>(Sessoes::kMaximoPorDono); ++i) {
    bool nova = false;
    // Another spelling of the name is the same user (its key), the same session.
    const Sessao s = sessoes_.Entrar(5, i % 2 ? "ANA" : "ana", "10.0.0.1", "senha", "credencial", &nova);
    novas += nova;
    EXPECT_EQ(s.usuarioId, 5);
    pendentes.insert(s.id);
    ordem.push_back(s.id);
  }
  EXPECT_EQ(novas, 1);
  EXPECT_EQ(pendentes.size(), 3 * Sessoes::kMaximoPorDono);
  EXPECT_EQ(sessoes_.Quantidade(), 1u);

  // Another password or address is another hidden session.
  bool nova = false;
  sessoes_.Entrar(5, "ana", "10.0.0.2", "senha", "credencial", &nova);
  EXPECT_TRUE(nova);
  sessoes_.Entrar(5, "ana", "10.0.0.1", "outra", "credencial", &nova);
  EXPECT_TRUE(nova);

  // The first log-in was logged when it opened the hidden session; a later
  // one is when its id comes back.
  bool aberta = true;
  ASSERT_TRUE(sessoes_.Usar(ordem.front(), &aberta));
  EXPECT_FALSE(aberta);
  const std::string id = ordem[1];
  const std::optional<Sessao> primeira = sessoes_.Usar(id, &aberta);
  ASSERT_TRUE(primeira);
  EXPECT_TRUE(aberta);
  EXPECT_EQ(primeira->id, id);
  EXPECT_EQ(primeira->credencial, "credencial");
  EXPECT_TRUE(sessoes_.SenhaConfere(*primeira, "senha"));
  ASSERT_TRUE(sessoes_.Usar(id, &aberta));
  EXPECT_FALSE(aberta);
  EXPECT_EQ(sessoes_.Quantidade(), 5u);

  // Ended, it does not come back from its pending id.
  sessoes_.Encerrar(id);
  EXPECT_FALSE(sessoes_.Usar(id));
  // A made-up id of the pending form names nothing.
  std::string forjado = ordem[2];
  forjado[3] = forjado[3] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(sessoes_.Usar(forjado));
}

TEST_F(SessoesLimitesTest, AtTheBoundEightFreshLogInsEachUseTheirIdAndAnotherUsersSessionStays) {
  const std::string deBia = SessaoEmUso("10.0.0.1", 6);
  std::vector<std::string> emUso;
  for (std::size_t i = 0; i < Sessoes::kMaximoPorDono; ++i) emUso.push_back(SessaoEmUso("10.0.0.1"));
  std::vector<std::string> novas;
  for (int i = 0; i < 8; ++i) novas.push_back(sessoes_.Entrar(5, "ana", "10.0.0.1", "senha", "credencial").id);
  for (const std::string& id : novas) EXPECT_TRUE(sessoes_.Usar(id));
  // The user's own least recently used went, one for each: the first when
  // the 64th came (the hidden session of the log-ins counts), then eight.
  for (std::size_t i = 0; i < emUso.size(); ++i) EXPECT_EQ(sessoes_.Usar(emUso[i]).has_value(), i >= 9) << i;
  EXPECT_TRUE(sessoes_.Usar(deBia));
}

TEST_F(SessoesLimitesTest, AUsersSessionsFromEveryAddressAreBoundedAndNoOtherUsersGo) {
  const std::string deBia = SessaoEmUso("10.9.9.9", 6);
  for (std::size_t i = 0; i < Sessoes::kMaximoPorUsuario + 100; ++i) {
    SessaoEmUso("10.0." + std::to_string(i / 200) + "." + std::to_string(i % 200));
  }
  // Bia's hidden session and the one of her id beside ana's bound.
  EXPECT_EQ(sessoes_.Quantidade(), Sessoes::kMaximoPorUsuario + 2);
  EXPECT_TRUE(sessoes_.Usar(deBia));
}

TEST_F(SessoesLimitesTest, AFreshSessionNotUsedYetIsNotDroppedTheLogInIsRefused) {
  const Sessao renovada = sessoes_.Abrir(5, "ana", "10.0.0.1", std::nullopt, "credencial");
  // With the hidden session of the log-ins, the bound is reached.
  for (std::size_t i = 2; i < Sessoes::kMaximoPorDono; ++i) SessaoEmUso("10.0.0.1");
  const std::string pendente = sessoes_.Entrar(5, "ana", "10.0.0.1", "senha", "credencial").id;
  EXPECT_THROW(sessoes_.Usar(pendente), SessoesEsgotadas);
  EXPECT_TRUE(sessoes_.Usar(renovada.id));
}

TEST_F(SessoesLimitesTest, IdleSessionsGoWithoutAScanAndTheirPendingIdsWithThem) {
  const std::string pendente = sessoes_.Entrar(5, "ana", "10.0.0.1", "senha", "credencial").id;
  SessaoEmUso("10.0.0.2");
  agora_ += Sessoes::kTempoOcioso;
  const std::string deBia = SessaoEmUso("10.0.0.3", 6);
  EXPECT_EQ(sessoes_.Quantidade(), 2u);  // bia's hidden one and the one of her id
  EXPECT_FALSE(sessoes_.Usar(pendente));
  EXPECT_TRUE(sessoes_.Usar(deBia));
}

TEST_F(SessoesLimitesTest, APasswordChangeEndsPendingIdsTooAndItsReasonIsRemembered) {
  const std::string usada = SessaoEmUso("10.0.0.1");
  const std::string pendente = sessoes_.Entrar(5, "ana", "10.0.0.2", "senha", "credencial").id;
  const std::string deBia = SessaoEmUso("10.0.0.1", 6);
  EXPECT_EQ(sessoes_.EncerrarSessoesDoUsuario(5, FimSessao::SenhaAlterada), 3u);  // two hidden ones, one of an id
  for (const std::string& id : {usada, pendente}) {
    EXPECT_FALSE(sessoes_.Usar(id));
    EXPECT_EQ(sessoes_.Fim(id), FimSessao::SenhaAlterada);
  }
  EXPECT_EQ(sessoes_.Fim(deBia), std::nullopt);
  EXPECT_EQ(sessoes_.Fim("desconhecida"), std::nullopt);
  EXPECT_TRUE(sessoes_.Usar(deBia));
}

}  // namespace
}  // namespace kvt::server::http
