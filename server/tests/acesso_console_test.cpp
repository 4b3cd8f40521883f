// The file through which the command-line options find the running server's
// console: only its owner reads it, what is not the server's own is ignored,
// and it belongs to the process that holds its lock, whatever process id it
// names.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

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
  EXPECT_FALSE(ServidorEmExecucao(arquivo_));
  {
    const PublicacaoAcessoConsole publicacao(arquivo_, {8123, "00ab"});
    EXPECT_EQ(fs::status(arquivo_).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const std::optional<AcessoConsole> lido = LerAcessoConsole(arquivo_);
    ASSERT_TRUE(lido.has_value());
    EXPECT_EQ(lido->porta, 8123);
    EXPECT_EQ(lido->token, "00ab");
    EXPECT_EQ(lido->processo, ::getpid());
    EXPECT_TRUE(ServidorEmExecucao(arquivo_));
  }
  EXPECT_FALSE(fs::exists(arquivo_));
  EXPECT_FALSE(ServidorEmExecucao(arquivo_));
}

// A second server beside a live one (here in the same process: the lock is
// the open file's, not the process's) is refused and the file left as the
// first wrote it; once the first ends, the next one takes the file.
TEST_F(AcessoConsoleTest, ASecondServerBesideALiveOneIsRefusedAndTheFileKept) {
  auto primeiro = std::make_unique<PublicacaoAcessoConsole>(arquivo_, AcessoConsole{8123, "01"});
  try {
    const PublicacaoAcessoConsole segundo(arquivo_, {8124, "02"});
    ADD_FAILURE() << "the second server took the file";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "O arquivo de acesso ao console " + arquivo_.string() +
                                         " é do kvtserver em execução (processo " + std::to_string(::getpid()) +
                                         "); ele não foi trocado.");
  }
  ASSERT_TRUE(LerAcessoConsole(arquivo_).has_value());
  EXPECT_EQ(LerAcessoConsole(arquivo_)->porta, 8123);
  primeiro.reset();
  const PublicacaoAcessoConsole terceiro(arquivo_, {8125, "03"});
  ASSERT_TRUE(LerAcessoConsole(arquivo_).has_value());
  EXPECT_EQ(LerAcessoConsole(arquivo_)->porta, 8125);
}

// The file of a server killed without a word names a process id the system
// may since have given to another process that runs (here a `sleep`): no
// process holds the file's lock, so the next server takes the file over.
TEST_F(AcessoConsoleTest, AFileLeftByAKilledServerIsTakenOverWhateverProcessNowHasItsId) {
  const char* const argumentos[] = {"sleep", "300", nullptr};
  pid_t outro = 0;
  ASSERT_EQ(::posix_spawnp(&outro, "sleep", nullptr, nullptr, const_cast<char* const*>(argumentos), environ), 0);
  Escrever(R"({"porta": 8123, "token": "00ab", "processo": )" + std::to_string(outro) + "}",
           fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(::kill(outro, 0), 0);  // the id names a process that runs
  EXPECT_FALSE(ServidorEmExecucao(arquivo_));
  {
    const PublicacaoAcessoConsole publicacao(arquivo_, {8124, "02"});
    ASSERT_TRUE(LerAcessoConsole(arquivo_).has_value());
    EXPECT_EQ(LerAcessoConsole(arquivo_)->porta, 8124);
    EXPECT_EQ(LerAcessoConsole(arquivo_)->processo, ::getpid());
  }
  EXPECT_FALSE(fs::exists(arquivo_));
  ::kill(outro, SIGKILL);
  ::waitpid(outro, nullptr, 0);
}

// A server in another process holds the file while it runs, and the kernel
// lets it go when that process is killed: the next server then takes it.
TEST_F(AcessoConsoleTest, TheFileOfAServerInAnotherProcessIsFreedWhenThatProcessIsKilled) {
  int aviso[2];
  ASSERT_EQ(::pipe(aviso), 0);
  const pid_t servidor = ::fork();
  if (servidor == 0) {
    ::close(aviso[0]);
    try {
      const PublicacaoAcessoConsole publicacao(arquivo_, {8123, "01"});
      const char pronto = 1;
      if (::write(aviso[1], &pronto, 1) != 1) ::_exit(1);
      for (;;) ::pause();  // until killed
    } catch (...) {
      ::_exit(1);
    }
  }
  ASSERT_GT(servidor, 0);
  ::close(aviso[1]);
  char pronto = 0;
  const bool publicou = ::read(aviso[0], &pronto, 1) == 1;
  ::close(aviso[0]);
  if (!publicou) ::kill(servidor, SIGKILL);
  ASSERT_TRUE(publicou);

  EXPECT_TRUE(ServidorEmExecucao(arquivo_));
  EXPECT_THROW(PublicacaoAcessoConsole(arquivo_, {8124, "02"}), std::runtime_error);
  ASSERT_TRUE(LerAcessoConsole(arquivo_).has_value());
  EXPECT_EQ(LerAcessoConsole(arquivo_)->processo, servidor);

  ::kill(servidor, SIGKILL);
  ::waitpid(servidor, nullptr, 0);
  EXPECT_FALSE(ServidorEmExecucao(arquivo_));
  const PublicacaoAcessoConsole publicacao(arquivo_, {8124, "02"});
  ASSERT_TRUE(LerAcessoConsole(arquivo_).has_value());
  EXPECT_EQ(LerAcessoConsole(arquivo_)->porta, 8124);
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

// A link planted at the file's name is refused, named, and left as it is;
// what it leads to is not written.
TEST_F(AcessoConsoleTest, ALinkPlantedAtTheFilesNameIsRefusedAndNeverFollowed) {
  const fs::path fora = pasta_ / "fora.txt";
  std::ofstream(fora) << "de outra pessoa";
  fs::create_symlink(fora, arquivo_);
  try {
    const PublicacaoAcessoConsole publicacao(arquivo_, {8123, "00ab"});
    ADD_FAILURE() << "gravou através do link";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Não foi possível gravar o arquivo de acesso ao console: O arquivo " +
                                         arquivo_.string() +
                                         " é um link simbólico: o kvtserver não grava através de links; remova-o "
                                         "da pasta.");
  }
  EXPECT_TRUE(fs::is_symlink(arquivo_));
  EXPECT_EQ(fs::file_size(fora), std::string("de outra pessoa").size());
  EXPECT_FALSE(ServidorEmExecucao(arquivo_));
}

}  // namespace
}  // namespace kvt::server
