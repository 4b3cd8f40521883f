// The failed-login limits on a clock of the test's own: per name from one
// address and per address, tries are held back and locked out; across
// addresses a name's failures only delay its checks, a few seconds at most.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "server/http/autenticacao.h"
#include "server/http/limitador_login.h"

namespace kvt::server::http {
namespace {

using namespace std::chrono_literals;

class LimitadorLoginTest : public ::testing::Test {
 protected:
  LimitadorLoginTest() : limitador_(Limites(), [this] { return agora_; }) {}

  static LimitesLogin Limites() {
    LimitesLogin l;
    l.falhasLivresUsuario = 3;
    l.falhasBloqueioUsuario = 10;
    l.falhasLivresIP = 1000;
    l.falhasBloqueioIP = 1000;
    l.atrasoInicial = 1000ms;
    l.atrasoMaximo = 60000ms;
    l.atrasoMaximoUsuario = 2000ms;
    l.janelaBloqueio = 900s;
    return l;
  }
  void Falhas(const std::string& ip, const std::string& usuario, int n) {
    for (int i = 0; i < n; ++i) limitador_.RegistrarFalha(ip, usuario);
  }

  std::chrono::steady_clock::time_point agora_ = std::chrono::steady_clock::now();
  LimitadorLogin limitador_;
};

TEST_F(LimitadorLoginTest, GuessesFromOneAddressOnlyDelayTheNameElsewhere) {
  Falhas("10.0.0.2", "ana", 30);
  // The guessing address is locked out for the name.
  const LimitadorLogin::Decisao daqui = limitador_.Consultar("10.0.0.2", "ana");
  EXPECT_FALSE(daqui.permitido);
  EXPECT_TRUE(daqui.bloqueado);
  // Any other address is let through after a delay within the ceiling, and
  // once it waited, at once.
  for (const char* outro : {"10.0.0.3", "10.0.0.4", ""}) {
    SCOPED_TRACE(outro);
    const LimitadorLogin::Decisao d = limitador_.Consultar(outro, "ana");
    EXPECT_TRUE(d.permitido);
    EXPECT_GT(d.atraso, 0ms);
    EXPECT_LE(d.atraso, 2001ms);
    const LimitadorLogin::Decisao depois = limitador_.Consultar(outro, "ana", /*jaEsperou=*/true);
    EXPECT_TRUE(depois.permitido);
    EXPECT_EQ(depois.atraso, 0ms);
  }
  // Another name is not touched, even from the guessing address.
  EXPECT_TRUE(limitador_.Consultar("10.0.0.2", "davi").permitido);
  EXPECT_EQ(limitador_.Consultar("10.0.0.2", "davi").atraso, 0ms);
  // The delay passes with time.
  agora_ += 3s;
  EXPECT_EQ(limitador_.Consultar("10.0.0.3", "ana").atraso, 0ms);
}

TEST_F(LimitadorLoginTest, FailuresWithinTheFreeOnesDelayNothingAndAGoodLoginForgetsThem) {
  Falhas("10.0.0.2", "ana", 3);
  EXPECT_EQ(limitador_.Consultar("10.0.0.3", "ana").atraso, 0ms);
  EXPECT_TRUE(limitador_.Consultar("10.0.0.2", "ana").permitido);
  Falhas("10.0.0.2", "ana", 2);
  EXPECT_FALSE(limitador_.Consultar("10.0.0.2", "ana").permitido);
  EXPECT_GT(limitador_.Consultar("10.0.0.3", "ana").atraso, 0ms);
  limitador_.RegistrarSucesso("10.0.0.2", "ana");
  EXPECT_TRUE(limitador_.Consultar("10.0.0.2", "ana").permitido);
  EXPECT_EQ(limitador_.Consultar("10.0.0.3", "ana").atraso, 0ms);
}

TEST_F(LimitadorLoginTest, TheMasterIsNeverLockedOutOnlySlowedDown) {
  // Names arrive as their user's key: the master's name folded.
  const std::string mestre = ChaveUsuarioLogin("Tolvin");
  Falhas("10.0.0.2", mestre, 30);
  const LimitadorLogin::Decisao d = limitador_.Consultar("10.0.0.2", mestre);
  EXPECT_FALSE(d.bloqueado);
  agora_ += 61s;
  EXPECT_TRUE(limitador_.Consultar("10.0.0.2", mestre).permitido);
}

}  // namespace
}  // namespace kvt::server::http
