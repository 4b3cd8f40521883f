// The settings a newcomer writes, run as `make run` runs them (scripts/run.sh
// from the build folder, the settings path in the environment) and as the
// server is started directly, from a folder other than the settings file's:
// a mistake is refused before any database, folder, password or settings
// line is made; what the settings say is what the server does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/log/server_log.h"
#include "testing/espera.h"
#include "testing/pasta_ligada.h"
#include "testing/esquema_real.h"
#include "testing/processo_teste.h"
#include "testing/rede.h"
#include "testing/test_database.h"

namespace kvt::app {
namespace {

namespace fs = std::filesystem;

// How the server is started: by the run command or directly, each from the
// test's folder (never the checkout, never the settings file's folder).
enum class Inicio { RunSh, Servidor };

const char* Nome(Inicio inicio) { return inicio == Inicio::RunSh ? "make run" : "kvtserver"; }

class ConfiguracaoCaminhosTest : public ::testing::TestWithParam<Inicio> {
 protected:
  void SetUp() override {
    static int n = 0;
    pasta_ = teste::TestDatabases::Folder() / ("configuracao-caminhos-" + std::to_string(++n));
    fs::remove_all(pasta_);
    fs::create_directories(pasta_ / "meu");
  }

  fs::path Ini() const { return pasta_ / "meu" / "kvtserver.ini"; }
  void Escrever(const fs::path& arquivo, const std::string& texto) const {
    std::ofstream(arquivo, std::ios::binary) << texto;
  }
  static std::string Ler(const fs::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The README's first steps with the database named relative: meu/kvt.fdb
  // beside meu/kvtserver.ini, which names it "kvt.fdb"; the HTTP port.
  std::string ConfigurarBancoRelativo() const {
    fs::copy_file(teste::TestDatabases::FreshCopy(teste::EsquemaReal()), pasta_ / "meu" / "kvt.fdb");
    const std::string porta = std::to_string(teste::PortaLivre());
    Escrever(Ini(), "[SERVIDOR]\nCaminhoBancoDados=kvt.fdb\nPortaHTTP=" + porta +
                        "\nPortaConsole=0\nEnderecoEscuta=127.0.0.1\n");
    return porta;
  }

  // The command line that starts the server of `ini` from the test's folder
  // (the path passed as data, as make hands it over), `opcoes` after it.
  std::vector<std::string> Comando(Inicio inicio, const fs::path& ini,
                                   const std::vector<std::string>& opcoes = {}) const {
    std::vector<std::string> argumentos{"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh", pasta_.string()};
    if (inicio == Inicio::RunSh) {
      const std::string build = fs::path(KVT_SERVIDOR).parent_path().parent_path().string();
      argumentos.insert(argumentos.end(), {"/bin/bash", KVT_SCRIPT_RUN, build, ini.string()});
    } else {
      argumentos.insert(argumentos.end(), {KVT_SERVIDOR, "--config", ini.string()});
    }
    argumentos.insert(argumentos.end(), opcoes.begin(), opcoes.end());
    return argumentos;
  }
  int Executar(const std::vector<std::string>& argumentos, std::string& saida) {
    return teste::ExecutarAteOFim(argumentos, pasta_ / ("saida-" + std::to_string(++execucoes_) + ".txt"), &saida);
  }

  // The names in a folder, sorted.
  static std::vector<std::string> Nomes(const fs::path& pasta) {
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(pasta)) nomes.push_back(e.path().filename().string());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
  }

  fs::path pasta_;
  int execucoes_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Inicios, ConfiguracaoCaminhosTest, ::testing::Values(Inicio::RunSh, Inicio::Servidor),
                         [](const ::testing::TestParamInfo<Inicio>& info) {
                           return std::string(info.param == Inicio::RunSh ? "RunSh" : "Servidor");
                         });

// One port for two listeners, a folder named as the settings file, a line
// break in the folder the database would be written in, and a relative
// database that is not there: each is refused with its sentence and code,
// and no database, log, password or settings line is made.
TEST_P(ConfiguracaoCaminhosTest, ANewcomersSettingsMistakeIsRefusedBeforeAnythingIsMade) {
  const Inicio inicio = GetParam();
  const std::string porta = std::to_string(teste::PortaLivre());
  const fs::path quebra = pasta_ / "a\nb";
  fs::create_directories(quebra);
  struct Caso {
    const char* nome;
    fs::path pasta;                   // the settings file's
    std::string texto;                // of its settings file
    fs::path config;                  // what is named as the settings file
    std::vector<std::string> opcoes;  // for the server started directly
    int codigo;
    std::string mensagem;
  };
  const Caso casos[] = {
      {"one port for both listeners",
       pasta_ / "meu",
       "[SERVIDOR]\nPortaHTTP=" + porta + "\nPortaConsole=" + porta + "\nEnderecoEscuta=127.0.0.1\n",
       Ini(),
       {},
       2,
       "chave PortaConsole: o valor '" + porta + "' é a porta de PortaHTTP e de PortaConsole ao mesmo tempo"},
      {"the same, asked by --conferir-porta",
       pasta_ / "meu",
       "[SERVIDOR]\nPortaHTTP=" + porta + "\nPortaConsole=" + porta + "\n",
       Ini(),
       {"--conferir-porta"},
       2,
       "é a porta de PortaHTTP e de PortaConsole ao mesmo tempo"},
      {"a folder named as the settings file",
       pasta_ / "meu",
       "[SERVIDOR]\nPortaConsole=0\n",
       pasta_ / "meu",
       {},
       2,
       "'" + (pasta_ / "meu").string() + "' (" + (inicio == Inicio::RunSh ? "CONFIG" : "--config") +
           ") é uma pasta, não um arquivo de configuração: informe o arquivo dentro dela"},
      {"a line break in the database's folder",
       quebra,
       "[SERVIDOR]\nPortaHTTP=" + porta + "\nPortaConsole=0\nEnderecoEscuta=127.0.0.1\n",
       quebra / "kvtserver.ini",
       {"--gravar-caminho-banco", (quebra / "kvt.fdb").string()},
       2,
       "tem uma quebra de linha, que o arquivo de configuração"},
      {"a relative database that is not there",
       pasta_ / "meu",
       "[SERVIDOR]\nCaminhoBancoDados=kvt.fdb\nPortaHTTP=" + porta + "\nPortaConsole=0\nEnderecoEscuta=127.0.0.1\n",
       Ini(),
       {},
       7,
       "O banco de dados '" + (pasta_ / "meu" / "kvt.fdb").string() + "' não foi encontrado; o kvtserver termina."},
      {"a database setting that names a folder",
       pasta_ / "meu",
       "[SERVIDOR]\nCaminhoBancoDados=.\nPortaHTTP=" + porta + "\nPortaConsole=0\nEnderecoEscuta=127.0.0.1\n",
       Ini(),
       {},
       7,
       "é uma pasta, e não um arquivo: informe em CaminhoBancoDados o arquivo do banco"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(Nome(inicio)) + ": " + caso.nome);
    for (const auto& e : fs::directory_iterator(caso.pasta)) fs::remove_all(e.path());
    Escrever(caso.pasta / "kvtserver.ini", caso.texto);
    std::string saida;
    const int codigo = Executar(
        inicio == Inicio::RunSh ? Comando(inicio, caso.config) : Comando(inicio, caso.config, caso.opcoes), saida);
    EXPECT_EQ(codigo, caso.codigo) << saida;
    EXPECT_NE(saida.find(caso.mensagem), std::string::npos) << saida;
    EXPECT_EQ(saida.find("Senha inicial do usuário mestre Tolvin:"), std::string::npos) << saida;
    EXPECT_EQ(saida.find("servindo na porta"), std::string::npos) << saida;
    EXPECT_EQ(Ler(caso.pasta / "kvtserver.ini"), caso.texto);
    EXPECT_FALSE(fs::exists(caso.pasta / "kvt.fdb"));
    EXPECT_FALSE(fs::exists(caso.pasta / "kvtserver.chave"));
  }
}

// The day's log file of the settings file's folder for `dia`.
fs::path ArquivoDoDia(const fs::path& pasta, core::DateTime dia) {
  const core::DateParts d = dia.Date();
  char nome[32];
  std::snprintf(nome, sizeof nome, "LogWS_%04d%02d%02d.log", d.year, d.month, d.day);
  return pasta / "LogsWS" / nome;
}

// The control of a relative database (the README's first steps: a settings
// file of one's own, its database beside it, named relative), with a FIFO
// planted at the log's day file: the server serves that database, says the
// log's file is refused, and a stop ends it at once, with nothing read from
// the FIFO.
TEST_P(ConfiguracaoCaminhosTest, ARelativeDatabaseServesAndAFifoAtTheLogHoldsNoStop) {
  const Inicio inicio = GetParam();
  const std::string porta = ConfigurarBancoRelativo();
  fs::create_directories(pasta_ / "meu" / "LogsWS");
  const core::DateTime hoje = core::ServerLog::SystemClock();
  for (const core::DateTime dia : {hoje, hoje + 1})
    ASSERT_EQ(::mkfifo(ArquivoDoDia(pasta_ / "meu", dia).c_str(), 0600), 0);

  teste::ProcessoTeste servidor(Comando(inicio, Ini()), pasta_ / "servidor.txt");
  ASSERT_TRUE(servidor.EsperarNaSaida("servindo na porta " + porta)) << servidor.Saida();
  EXPECT_NE(servidor.Saida().find("LogWS_"), std::string::npos) << servidor.Saida();
  EXPECT_NE(servidor.Saida().find("é um FIFO"), std::string::npos) << servidor.Saida();
  // Ended by the signal within the stop's own deadline: Parar kills only
  // past the generous bound, which the exit code would show.
  const int estado = servidor.Parar();
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << servidor.Saida();
  EXPECT_TRUE(fs::is_fifo(ArquivoDoDia(pasta_ / "meu", hoje)));
}

// Backups one after another, run beside the server the run command started
// (through its console) or by the option alone: each answers success and
// keeps a whole file of its own, even within one second. The backup folder
// a link to an open folder outside is refused naming it, and left as it
// was; a link to a folder of the server's own (an operator's disk) is used,
// its mode kept.
TEST_P(ConfiguracaoCaminhosTest, BackupsOneAfterAnotherIntoFoldersOfTheServersOwnOnly) {
  const Inicio inicio = GetParam();
  const std::string porta = ConfigurarBancoRelativo();
  std::unique_ptr<teste::ProcessoTeste> servidor;
  if (inicio == Inicio::RunSh) {
    servidor = std::make_unique<teste::ProcessoTeste>(Comando(inicio, Ini()), pasta_ / "servidor.txt");
    ASSERT_TRUE(servidor->EsperarNaSaida("servindo na porta " + porta)) << servidor->Saida();
  }
  const std::vector<std::string> backup = Comando(Inicio::Servidor, Ini(), {"--backup"});
  const fs::path bkp = pasta_ / "meu" / "bkp";
  for (int vez = 0; vez < 2; ++vez) {
    std::string saida;
    EXPECT_EQ(Executar(backup, saida), 0) << saida;
    EXPECT_NE(saida.find("Backup do banco de dados foi realizado com sucesso!"), std::string::npos) << saida;
  }
  ASSERT_EQ(Nomes(bkp).size(), 2u);
  for (const std::string& nome : Nomes(bkp)) EXPECT_GT(fs::file_size(bkp / nome), 0u) << nome;

  for (const teste::DestinoLigado& caso : teste::kDestinosLigados) {
    SCOPED_TRACE(caso.nome);
    const fs::path destino = teste::LigarPasta(bkp, pasta_, caso);
    std::string saida;
    EXPECT_EQ(Executar(backup, saida), caso.aceito ? 0 : 1) << saida;
    EXPECT_EQ(fs::status(destino).permissions(), caso.modo);
    if (caso.aceito) {
      EXPECT_EQ(Nomes(destino).size(), 1u);
    } else {
      EXPECT_TRUE(fs::is_empty(destino));
      EXPECT_NE(saida.find("Outros usuários podem gravar na pasta " + bkp.string() + " (que leva a " +
                           destino.string() + ")"),
                std::string::npos)
          << saida;
    }
  }
  if (servidor) {
    const int estado = servidor->Parar();
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << servidor->Saida();
  }
}

}  // namespace
}  // namespace kvt::app
