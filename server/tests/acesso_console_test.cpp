// The file through which the command-line options find the running server's
// console: only its owner reads it, what is not the server's own is ignored,
// and a server removes only the file it wrote.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "server/console/acesso_console.h"

namespace kvt::server {
namespace {

namespace fs = std::filesystem;

class AcessoConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pasta_ = fs::temp_directory_path() /
             ("kvt_acesso_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(pasta_);
    fs::create_directories(pasta_);
    arquivo_ = ArquivoAcessoConsole(pasta_ / "kvtserver.ini");
  }
  void TearDown() override { fs::remove_all(pasta_); }

  void Escrever(const std::string& texto, fs::perms permissoes) {
    std::ofstream(arquivo_) << texto;
    fs::permissions(arquivo_, permissoes);
  }

  fs::path pasta_;
  fs::path arquivo_;
};

TEST_F(AcessoConsoleTest, TheServerWritesAFileOnlyItsUserReadsAndRemovesIt) {
  EXPECT_EQ(arquivo_, pasta_ / "kvtserver.ini.console");
  EXPECT_EQ(ArquivoAcessoConsole(pasta_ / "." / "kvtserver.ini"), arquivo_);
  {
    const PublicacaoAcessoConsole publicacao(arquivo_, {8123, "00ab"});
    EXPECT_EQ(fs::status(arquivo_).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const std::optional<AcessoConsole> lido = LerAcessoConsole(arquivo_);
    ASSERT_TRUE(lido.has_value());
    EXPECT_EQ(lido->porta, 8123);
    EXPECT_EQ(lido->token, "00ab");
  }
  EXPECT_FALSE(fs::exists(arquivo_));
}

TEST_F(AcessoConsoleTest, AServerThatStopsLeavesTheFileOfOneStartedAfterIt) {
  auto primeiro = std::make_unique<PublicacaoAcessoConsole>(arquivo_, AcessoConsole{8123, "01"});
  const PublicacaoAcessoConsole segundo(arquivo_, {8124, "02"});
  primeiro.reset();
  ASSERT_TRUE(LerAcessoConsole(arquivo_).has_value());
  EXPECT_EQ(LerAcessoConsole(arquivo_)->porta, 8124);
}

// The file names its process: one of another process that still runs (here
// the test's parent) is neither replaced nor removed; one of a process that
// has ended is replaced.
TEST_F(AcessoConsoleTest, TheFileOfAnotherProcessIsReplacedOnlyOnceThatProcessHasEnded) {
  const fs::perms dono = fs::perms::owner_read | fs::perms::owner_write;
  const auto deProcesso = [](long processo) {
    return R"({"porta": 8123, "token": "00ab", "processo": )" + std::to_string(processo) + "}";
  };
  Escrever(deProcesso(::getppid()), dono);
  EXPECT_THROW(PublicacaoAcessoConsole(arquivo_, {8124, "02"}), std::runtime_error);
  ASSERT_TRUE(LerAcessoConsole(arquivo_).has_value());
  EXPECT_EQ(LerAcessoConsole(arquivo_)->processo, ::getppid());
  EXPECT_EQ(LerAcessoConsole(arquivo_)->porta, 8123);

  const pid_t terminado = ::fork();
  if (terminado == 0) ::_exit(0);
  ASSERT_GT(terminado, 0);
  ::waitpid(terminado, nullptr, 0);
  fs::remove(arquivo_);
  Escrever(deProcesso(terminado), dono);
  {
    const PublicacaoAcessoConsole publicacao(arquivo_, {8124, "02"});
    ASSERT_TRUE(LerAcessoConsole(arquivo_).has_value());
    EXPECT_EQ(LerAcessoConsole(arquivo_)->porta, 8124);
    EXPECT_EQ(LerAcessoConsole(arquivo_)->processo, ::getpid());
  }
  EXPECT_FALSE(fs::exists(arquivo_));
}

TEST_F(AcessoConsoleTest, WhatIsNotTheServersOwnFileIsIgnored) {
  const fs::perms dono = fs::perms::owner_read | fs::perms::owner_write;
  struct Caso {
    std::string texto;
    fs::perms permissoes;
  };
  const Caso casos[] = {
      {R"({"porta": 8123, "token": "00ab"})", dono | fs::perms::group_read},
      {R"({"porta": 8123, "token": "00ab"})", dono | fs::perms::others_write},
      {"não é json", dono},
      {R"({"porta": 0, "token": "00ab"})", dono},
      {R"({"porta": 70000, "token": "00ab"})", dono},
      {R"({"porta": 8123, "token": "00ab\r\nX-Outro: 1"})", dono},
      {R"({"porta": 8123})", dono},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    fs::remove(arquivo_);
    Escrever(caso.texto, caso.permissoes);
    EXPECT_EQ(LerAcessoConsole(arquivo_), std::nullopt);
  }
  fs::remove(arquivo_);
  EXPECT_EQ(LerAcessoConsole(arquivo_), std::nullopt);
  fs::create_symlink(pasta_ / "outro", arquivo_);
  Escrever(R"({"porta": 8123, "token": "00ab"})", dono);  // through the link
  EXPECT_EQ(LerAcessoConsole(arquivo_), std::nullopt);
}

}  // namespace
}  // namespace kvt::server
