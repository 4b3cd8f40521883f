#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "core/backup/backup.h"
#include "core/backup/md5_ini.h"
#include "core/db/connection.h"
#include "core/files/arquivos.h"
#include "core/log/server_log.h"
#include "testing/esquema_real.h"
#include "testing/pasta_ligada.h"
#include "testing/pasta_temporaria.h"
#include "testing/test_database.h"

namespace kvt::core {
namespace {

namespace fs = std::filesystem;

const DateTime kDia = DateTime::FromDate(2026, 3, 9) + DateTime::FromTime(7, 5, 3).Serial();

// The log lines written since `desde`, without their time stamps.
std::vector<std::string> LinhasDesde(std::uint64_t desde) {
  Log().Flush();
  std::vector<std::string> linhas;
  for (const LogLine& l : Log().LinesAfter(desde)) {
    const std::size_t seta = l.text.find("-> ");
    linhas.push_back(seta == std::string::npos ? l.text : l.text.substr(seta + 3));
  }
  return linhas;
}

TEST(BackupNomesTest, FileNamesFollowTheKindOfBackup) {
  EXPECT_EQ(NomeArquivoBackup(kDia, true), "20260309.fbk");
  EXPECT_EQ(NomeArquivoBackup(kDia, false), "20260309070503.fbk");
}

TEST(BackupNomesTest, TheFolderIsBesideTheDatabaseFile) {
  const struct {
    const char* banco;
    const char* pasta;
  } casos[] = {
      {"/dados/kvt/banco.fdb", "/dados/kvt/bkp"},
      {"banco.fdb", "bkp"},                               // beside the current folder
      {"servidor:/dados/banco.fdb", "/dados/bkp"},        // the path on the server
      {"servidor/3051:/dados/banco.fdb", "/dados/bkp"},
      {"C:\\dados\\kvt\\banco.fdb", "C:/dados/kvt/bkp"},  // a Windows setting
  };
  for (const auto& c : casos) EXPECT_EQ(PastaBackup(c.banco).generic_string(), c.pasta) << c.banco;
}

class BackupTest : public teste::DatabaseTest {
 protected:
  teste::TestSchema Schema() const override { return teste::EsquemaReal(); }
  bool WritesData() const override { return false; }

  void TearDown() override {
    for (const fs::path& f : criados_) fs::remove(f);
    DatabaseTest::TearDown();
  }

  ConexaoServico Conexao() const { return {databaseFile().string(), "sysdba", ""}; }
  fs::path Arquivo(DateTime quando, bool automatico) {
    const fs::path f = PastaBackup(databaseFile().string()) / NomeArquivoBackup(quando, automatico);
    criados_.push_back(f);
    return f;
  }

  std::vector<fs::path> criados_;
};

// The temporary files a backup left in the folder (their names are each run's own).
int ArquivosParciais(const fs::path& pasta) {
  int parciais = 0;
  std::error_code ec;
  for (const auto& entrada : fs::directory_iterator(pasta, ec)) parciais += entrada.path().extension() == ".tmp";
  return parciais;
}

TEST_F(BackupTest, AManualBackupCanBeRestored) {
  const DateTime quando = kDia + 1;
  const fs::path arquivo = Arquivo(quando, false);
  const std::uint64_t antes = Log().LastSequence();

  ASSERT_TRUE(RealizarBackup(Conexao(), false, quando));

  ASSERT_TRUE(fs::exists(arquivo));
  EXPECT_EQ(ArquivosParciais(arquivo.parent_path()), 0);
  EXPECT_EQ(LinhasDesde(antes), (std::vector<std::string>{"Backup do banco de dados iniciado.",
                                                          "Backup do banco de dados foi realizado com sucesso!"}));

  // gbak restores it into a database that holds the same rows.
  const fs::path restaurado = teste::TestDatabases::Folder() / "restaurado-backup-test.fdb";
  criados_.push_back(restaurado);
  const std::string comando = "gbak -c -user sysdba '" + arquivo.string() + "' '" + restaurado.string() + "' 2>&1";
  ASSERT_EQ(std::system(comando.c_str()), 0) << comando;
  db::Connection copia(teste::TestDatabases::ConfigFor(restaurado));
  EXPECT_EQ(copia.ScalarText("SELECT TDESCRICAO FROM TUSUARIOS WHERE CHAVE = 1"), "Tolvin");
  EXPECT_GT(copia.ScalarInteger("SELECT COUNT(*) FROM TCONTROLE_ATUALIZACAO"), 0);
}

// A backup is as private as the database: no access for others, its
// group's access (read or read and write) only where the database gives it,
// to the file and to the folder the server makes for it. A folder already
// there is the operator's: it keeps its mode (see the test of linked
// folders below).
TEST_F(BackupTest, TheBackupAndItsFolderAreAsPrivateAsTheDatabase) {
  using fs::perms;
  const fs::path banco = databaseFile();
  const perms original = fs::status(banco).permissions();
  const fs::path pasta = PastaBackup(banco.string());
  const struct {
    perms banco;
    perms arquivo;
    perms pasta;
  } casos[] = {
      {perms::owner_read | perms::owner_write | perms::others_read, perms::owner_read | perms::owner_write,
       perms::owner_all},
      {perms::owner_read | perms::owner_write | perms::group_read | perms::group_write,
       perms::owner_read | perms::owner_write | perms::group_read | perms::group_write,
       perms::owner_all | perms::group_all},
      {perms::owner_read | perms::owner_write | perms::group_read,
       perms::owner_read | perms::owner_write | perms::group_read,
       perms::owner_all | perms::group_read | perms::group_exec},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(++n);
    fs::permissions(banco, c.banco);
    fs::remove_all(pasta);  // made by the backup
    const DateTime quando = kDia + 4 + n;
    const fs::path arquivo = Arquivo(quando, false);
    ASSERT_TRUE(RealizarBackup(Conexao(), false, quando));
    EXPECT_EQ(fs::status(arquivo).permissions(), c.arquivo);
    EXPECT_EQ(fs::status(pasta).permissions(), c.pasta);
  }
  // A folder already there, open to read, takes the backup as it is.
  fs::permissions(pasta, perms(0755));
  const DateTime quando = kDia + 8;
  const fs::path arquivo = Arquivo(quando, false);
  ASSERT_TRUE(RealizarBackup(Conexao(), false, quando));
  EXPECT_EQ(fs::status(arquivo).permissions(), perms::owner_read | perms::owner_write | perms::group_read);
  EXPECT_EQ(fs::status(pasta).permissions(), perms(0755));
  fs::permissions(banco, original);
}

// A database of its own in a folder of the test's, for the backups that
// change what stands beside it.
struct BancoProprio {
  teste::PastaTemporaria raiz{"kvt-backup"};
  fs::path banco = raiz / "dados" / "kvt.fdb";
  BancoProprio() {
    fs::create_directories(banco.parent_path());
    fs::copy_file(teste::TestDatabases::FreshCopy(teste::EsquemaReal()), banco);
  }
  ConexaoServico Conexao() const { return {banco.string(), "sysdba", ""}; }
  fs::path Pasta() const { return banco.parent_path() / "bkp"; }
};

// A database restored from `arquivo` has the master user.
void ConferirRestauravel(const fs::path& arquivo, const fs::path& restaurado) {
  const std::string comando = "gbak -c -user sysdba '" + arquivo.string() + "' '" + restaurado.string() + "' 2>&1";
  ASSERT_EQ(std::system(comando.c_str()), 0) << comando;
  db::Connection copia(teste::TestDatabases::ConfigFor(restaurado));
  EXPECT_EQ(copia.ScalarText("SELECT TDESCRICAO FROM TUSUARIOS WHERE CHAVE = 1"), "Tolvin");
}

// Two manual backups of one second, asked at once (the console and a
// script, or two servers on one database): both succeed and each keeps a
// whole file of its own, the later one's name marked after the second.
TEST(BackupsSimultaneosTest, TwoManualBackupsOfOneSecondEachKeepAWholeFile) {
  BancoProprio b;
  bool resultados[2] = {false, false};
  std::thread outro([&] { resultados[1] = RealizarBackup(b.Conexao(), false, kDia); });
  resultados[0] = RealizarBackup(b.Conexao(), false, kDia);
  outro.join();
  EXPECT_TRUE(resultados[0]);
  EXPECT_TRUE(resultados[1]);
  const fs::path primeiro = b.Pasta() / "20260309070503.fbk";
  const fs::path segundo = b.Pasta() / "20260309070503-2.fbk";
  ASSERT_TRUE(fs::is_regular_file(primeiro));
  ASSERT_TRUE(fs::is_regular_file(segundo));
  EXPECT_EQ(fs::file_size(primeiro), fs::file_size(segundo));
  ConferirRestauravel(primeiro, b.raiz / "primeiro.fdb");
  ConferirRestauravel(segundo, b.raiz / "segundo.fdb");
  EXPECT_EQ(ArquivosParciais(b.Pasta()), 0);
}

// The backup folder beside the database may be a link the operator made to
// a disk elsewhere: one of the server's own account, closed to others, takes
// the backups and keeps its mode; one others may write in (or of another
// account) is refused in the log, naming it, and left as it was, empty.
TEST(BackupsSimultaneosTest, ABackupFolderThatIsALinkIsUsedOnlyWhenItLeadsToAFolderOfTheServersOwn) {
  BancoProprio b;
  int n = 0;
  for (const teste::DestinoLigado& caso : teste::kDestinosLigados) {
    SCOPED_TRACE(caso.nome);
    const fs::path destino = teste::LigarPasta(b.Pasta(), b.raiz.Caminho(), caso);
    const std::uint64_t antes = Log().LastSequence();
    EXPECT_EQ(RealizarBackup(b.Conexao(), false, kDia + ++n), caso.aceito);
    const std::vector<std::string> linhas = LinhasDesde(antes);
    EXPECT_EQ(fs::status(destino).permissions(), caso.modo);
    EXPECT_TRUE(fs::is_symlink(b.Pasta()));
    if (caso.aceito) {
      EXPECT_FALSE(fs::is_empty(destino));
      continue;
    }
    EXPECT_TRUE(fs::is_empty(destino));
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0], "Ocorreu um erro ao gerar o backup do sistema.");
    EXPECT_NE(linhas[1].find("Outros usuários podem gravar na pasta " + b.Pasta().string() + " (que leva a " +
                             destino.string() + ")"),
              std::string::npos)
        << linhas[1];
  }
}

TEST_F(BackupTest, TheAutomaticBackupRunsOnceADay) {
  const DateTime manha = kDia + 2;
  const fs::path arquivo = Arquivo(manha, true);
  ASSERT_TRUE(RealizarBackup(Conexao(), true, manha));
  ASSERT_TRUE(fs::exists(arquivo));

  const std::uint64_t antes = Log().LastSequence();
  EXPECT_FALSE(RealizarBackup(Conexao(), true, manha + 0.3));  // later that day
  EXPECT_TRUE(LinhasDesde(antes).empty());
  // A manual backup the same day is still made.
  const DateTime tarde = manha + 0.3;
  Arquivo(tarde, false);
  EXPECT_TRUE(RealizarBackup(Conexao(), false, tarde));
}

TEST_F(BackupTest, AFailedBackupIsLoggedAndDoesNotBlockTheNextTry) {
  const DateTime quando = kDia + 3;
  ConexaoServico inexistente = Conexao();
  inexistente.bancoDados = (databaseFile().parent_path() / "nao-existe.fdb").string();
  const fs::path arquivo = PastaBackup(inexistente.bancoDados) / NomeArquivoBackup(quando, true);
  criados_.push_back(arquivo);

  for (int tentativa = 0; tentativa < 2; ++tentativa) {
    const std::uint64_t antes = Log().LastSequence();
    EXPECT_FALSE(RealizarBackup(inexistente, true, quando));
    const std::vector<std::string> linhas = LinhasDesde(antes);
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[0], "Backup do banco de dados iniciado.");
    EXPECT_EQ(linhas[1], "Ocorreu um erro ao gerar o backup do sistema.");
    EXPECT_NE(linhas[2].find("nao-existe.fdb"), std::string::npos) << linhas[2];  // the engine's reason
    EXPECT_FALSE(fs::exists(arquivo));
    EXPECT_EQ(ArquivosParciais(arquivo.parent_path()), 0);
  }
}

// The backup folder may hold links planted before it was narrowed: one at
// the backup's name is refused and named in the log, never followed nor
// replaced, and what it leads to is left as it was.
TEST_F(BackupTest, ALinkPlantedAtTheBackupsNameIsRefusedAndNeverFollowed) {
  const DateTime quando = kDia + 9;
  const fs::path arquivo = Arquivo(quando, false);
  fs::create_directories(arquivo.parent_path());
  const fs::path fora = teste::TestDatabases::Folder() / "fora-backup-test.txt";
  criados_.push_back(fora);
  std::ofstream(fora) << "de outra pessoa";
  fs::permissions(fora, fs::perms(0644));
  fs::create_symlink(fora, arquivo);

  const std::uint64_t antes = Log().LastSequence();
  EXPECT_FALSE(RealizarBackup(Conexao(), false, quando));
  const std::vector<std::string> linhas = LinhasDesde(antes);
  ASSERT_EQ(linhas.size(), 3u);
  EXPECT_EQ(linhas[2], "O arquivo " + arquivo.string() +
                           " é um link simbólico: o kvtserver não grava através de links; remova-o da pasta.");
  EXPECT_TRUE(fs::is_symlink(arquivo));
  EXPECT_EQ(fs::file_size(fora), std::string("de outra pessoa").size());
  EXPECT_EQ(fs::status(fora).permissions(), fs::perms(0644));
  EXPECT_EQ(ArquivosParciais(arquivo.parent_path()), 0);
}

TEST_F(BackupTest, AFolderThatCannotBeCreatedIsALoggedFailure) {
  // A regular file stands where the database's folder would be.
  const fs::path ocupado = teste::TestDatabases::Folder() / "ocupado-backup-test";
  std::ofstream(ocupado) << "x";
  criados_.push_back(ocupado);
  ConexaoServico conexao = Conexao();
  conexao.bancoDados = (ocupado / "banco.fdb").string();

  const std::uint64_t antes = Log().LastSequence();
  EXPECT_FALSE(RealizarBackup(conexao, false, kDia));
  const std::vector<std::string> linhas = LinhasDesde(antes);
  ASSERT_FALSE(linhas.empty());
  EXPECT_EQ(linhas[0], "Ocorreu um erro ao gerar o backup do sistema.");
}

TEST(IniMD5Test, WritesTheExecutablesDigestAndKeepsTheRestOfTheFile) {
  const fs::path pasta = teste::TestDatabases::Folder() / "md5-ini-test";
  fs::create_directories(pasta);
  const fs::path executavel = pasta / "kvtserver";
  std::ofstream(executavel) << "primeira versão";
  std::ofstream(pasta / "MD5.ini") << "[OUTRA]\nCHAVE=valor\n";

  namespace pt = boost::property_tree;
  const auto ler = [&] {
    pt::ptree arvore;
    pt::read_ini((pasta / "MD5.ini").string(), arvore);
    return arvore;
  };
  GravarIniMD5(executavel);
  EXPECT_EQ(ler().get<std::string>("MD5.WS"), MD5Arquivo(executavel.string()));
  EXPECT_EQ(ler().get<std::string>("OUTRA.CHAVE"), "valor");

  std::ofstream(executavel) << "segunda versão";
  GravarIniMD5(executavel);
  EXPECT_EQ(ler().get<std::string>("MD5.WS"), MD5Arquivo(executavel.string()));

  EXPECT_THROW(GravarIniMD5(pasta / "nao-existe"), std::runtime_error);
  fs::remove_all(pasta);
}

}  // namespace
}  // namespace kvt::core
