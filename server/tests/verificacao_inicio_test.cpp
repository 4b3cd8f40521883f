/*
 * Runs the start-up validation over a table of inputs and expected messages, where no message
 * means the data is accepted. A second test covers the rule that tells a database on a server from
 * a local path. The fixture puts small files on disk for the rows whose path must exist and
 * removes the folder afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/service/verificacao_inicio.h"

namespace kvt::server {
namespace {

class VerificacaoInicioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / "kvt_start_checks";
    std::filesystem::create_directories(dir_);
    // One byte is enough: rows that name these files are accepted, so presence and extension
    // count, not a real database inside.
    for (const char* name : {"base.fdb", "BASE2.FDB", "base.gdb"}) std::ofstream(dir_ / name) << "x";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(VerificacaoInicioTest, FirstFailingCheckGivesItsMessage) {
  struct Case {
    DadosInicio dados;
    std::optional<std::string> mensagem;
  };
  // Kept as strings because the expected messages quote the whole path.
  const std::string fdb = Path("base.fdb");
  const std::string gdb = Path("base.gdb");
  const std::string missing = Path("nada.fdb");
  // Rows that leave out the sixth member take its default; given outright, -1 is refused and 6
  // accepted. 70000 fails because a TCP port ends at 65535. BASE2.FDB exists under that exact
  // name, so its row tests only that the extension's case is ignored. The two host paths pass
  // although nothing here creates them.
  const Case cases[] = {
      {{true, "211", "8080", 2, fdb}, "O servidor já está ativo."},
      {{false, "abc", "8080", 2, fdb}, "Favor informar a porta de conexão."},
      {{false, "211", "0", 2, fdb}, "Favor informar a porta HTTP."},
      {{false, "211", "70000", 2, fdb}, "Favor informar a porta HTTP."},
      {{false, "211", "8080", -1, fdb}, "Favor informar qual será SGDB."},
      {{false, "211", "8080", 2, "  "}, "Favor informar o caminho do banco de dados."},
      {{false, "211", "8080", 2, missing}, "O banco de dados '" + missing + "' não foi encontrado"},
      {{false, "211", "8080", 2, gdb}, "O banco de dados '" + gdb + "' não é compatível com o SGDB 'Firebird'."},
      // The kind only chooses the extension: the engine is the same for every kind.
      {{false, "211", "8080", 0, gdb}, std::nullopt},
      {{false, "211", "8080", 1, fdb}, "O banco de dados '" + fdb + "' não é compatível com o SGDB 'SQL Server'."},
      {{false, "211", "8080", 2, fdb}, std::nullopt},
      {{false, "211", "8080", 2, Path("BASE2.FDB")}, std::nullopt},
      {{false, "211", "8080", 2, "dbhost:/dados/kvt.fdb"}, std::nullopt},
      {{false, "211", "8080", 2, "db_host/3050:/dados/kvt.fdb"}, std::nullopt},
      {{false, "211", "8080", 2, fdb, -1}, "Favor informar o número de conexões com o banco de dados (ConexoesBanco)."},
      {{false, "211", "8080", 2, fdb, 6}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(VerificarInicio(c.dados), c.mensagem) << c.dados.caminhoBancoDados;
}

// A server spec has a host before the colon, optionally with a slash and a numeric port. So
// "localhost/3051:" counts, while "C:" is a drive letter, "/x:" has no host and "host/abc:" has no
// number as its port.
TEST(CaminhoEmServidorTest, TellsServerSpecsFromLocalPaths) {
  EXPECT_TRUE(CaminhoEmServidor("localhost:/dados/kvt.fdb"));
  EXPECT_TRUE(CaminhoEmServidor("localhost/3051:/dados/kvt.fdb"));
  EXPECT_TRUE(CaminhoEmServidor("db_host:/dados/kvt.fdb"));
  EXPECT_TRUE(CaminhoEmServidor("srv_banco.local/3050:/dados/kvt.fdb"));
  EXPECT_FALSE(CaminhoEmServidor("/dados/kvt.fdb"));
  EXPECT_FALSE(CaminhoEmServidor("C:/dados/kvt.fdb"));
  EXPECT_FALSE(CaminhoEmServidor("./a/b:c.fdb"));
  EXPECT_FALSE(CaminhoEmServidor("/x:y.fdb"));
  EXPECT_FALSE(CaminhoEmServidor("host/abc:/y.fdb"));
}

}  // namespace
}  // namespace kvt::server
