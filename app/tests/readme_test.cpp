// The README's walk-through, run as a newcomer pastes it: every fenced block
// tagged `sh`, in order, in bash from a folder laid out as the repository
// (`build/app/kvtserver`, a reader's own folder `meu/kvtserver.ini` named
// in `D`, as "First steps" offers, and no `data/`), against a kvtserver on a
// fresh database. A block whose command fails (the README's `k` fails on an
// HTTP error answer or after its time limit, its `confere` when an answer
// lacks the figure the text states) or that gets an empty answer fails the
// test, so the README stays true. Every block that calls the server says
// what an answer must hold, and every curl call has a time limit, so that a
// wrong figure or a hung call cannot pass unseen.
//
// The tags after `sh` say what a person does by hand around a block:
// `sh terminal` is a program left running in a terminal of its own (the test
// starts it in the background and waits until it says Ctrl+C stops it);
// `sh stopped` runs while the server is stopped (the test stops its server
// before the block and starts it again after, as Ctrl+C and `make run` do).
// Shell functions defined by a block serve the blocks after it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/espera.h"
#include "testing/esquema_real.h"
#include "testing/pasta_temporaria.h"
#include "testing/processo_teste.h"
#include "testing/rede.h"
#include "testing/test_database.h"

namespace kvt::app {
namespace {

namespace fs = std::filesystem;

struct BlocoReadme {
  std::string marca;  // the words after "sh" in the fence ("", "terminal", "stopped")
  std::string texto;
  int linha = 0;  // of the opening fence, for the failure message
};

// The blocks tagged `sh` of a Markdown text, in order; a block indented
// under a list item loses the fence's indentation.
std::vector<BlocoReadme> BlocosShell(const std::string& markdown) {
  std::vector<BlocoReadme> blocos;
  std::istringstream entrada(markdown);
  std::string linha;
  bool dentro = false;
  bool executavel = false;
  std::size_t recuo = 0;
  BlocoReadme atual;
  for (int numero = 1; std::getline(entrada, linha); ++numero) {
    const std::size_t inicio = linha.find_first_not_of(' ');
    const bool cerca = inicio != std::string::npos && linha.compare(inicio, 3, "```") == 0;
    if (cerca && !dentro) {
      std::istringstream info(linha.substr(inicio + 3));
      std::string linguagem;
      info >> linguagem;
      executavel = linguagem == "sh";
      atual = BlocoReadme{};
      info >> atual.marca;
      atual.linha = numero;
      recuo = inicio;
      dentro = true;
    } else if (cerca) {
      if (executavel) blocos.push_back(atual);
      dentro = false;
    } else if (dentro) {
      const std::size_t corte = std::min(recuo, linha.find_first_not_of(' '));
      atual.texto += linha.substr(std::min(corte, linha.size())) + "\n";
    }
  }
  return blocos;
}

std::string LerArquivo(const fs::path& arquivo) {
  std::ifstream in(arquivo);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether a block calls the server with the README's functions (a line
// that starts with `k`, `i` or `u` and a blank).
bool ChamaOServidor(const std::string& texto) {
  std::istringstream linhas(texto);
  std::string linha;
  while (std::getline(linhas, linha)) {
    const std::size_t inicio = linha.find_first_not_of(' ');
    if (inicio == std::string::npos || linha.size() < inicio + 2 || linha[inicio + 1] != ' ') continue;
    if (std::string_view("kiu").find(linha[inicio]) != std::string_view::npos) return true;
  }
  return false;
}

// A curl call that may wait for ever: one without `--max-time` on its line.
bool CurlSemLimite(const std::string& texto) {
  std::istringstream linhas(texto);
  std::string linha;
  while (std::getline(linhas, linha)) {
    if (linha.find("curl ") != std::string::npos && linha.find("--max-time") == std::string::npos) return true;
  }
  return false;
}

TEST(ReadmeBlocos, OnlyBlocksTaggedShAreTakenWithTheirTagAndWithoutTheListIndent) {
  const std::vector<BlocoReadme> blocos = BlocosShell(
      "text\n```\nmake run\n```\n```sh\nk a\n\nk b\n```\n1. step\n\n   ```sh terminal\n   prog --x\n   ```\n"
      "```json\n{}\n```\n```sh stopped\nimport\n```\n");
  ASSERT_EQ(blocos.size(), 3u);
  EXPECT_EQ(blocos[0].marca, "");
  EXPECT_EQ(blocos[0].texto, "k a\n\nk b\n");
  EXPECT_EQ(blocos[0].linha, 5);
  EXPECT_EQ(blocos[1].marca, "terminal");
  EXPECT_EQ(blocos[1].texto, "prog --x\n");
  EXPECT_EQ(blocos[2].marca, "stopped");
  EXPECT_EQ(blocos[2].texto, "import\n");
}

TEST(ReadmeBlocos, ABlockCallsTheServerThroughKIOrUAndACurlCallNamesItsTimeLimit) {
  EXPECT_TRUE(ChamaOServidor("k $B/X/Y | confere '[1]'\n"));
  EXPECT_TRUE(ChamaOServidor("for d in 1 2; do\n  i TBD_X '{}'\ndone\n"));
  EXPECT_TRUE(ChamaOServidor("u TBD_X 1 '{}'\n"));
  EXPECT_FALSE(ChamaOServidor("k() { curl --max-time 60 \"$@\"; }\ni() { k -X PUT $B; }\n"));
  EXPECT_FALSE(ChamaOServidor("cat data/mapa.txt >> data/kvtserver.ini\n"));
  EXPECT_TRUE(CurlSemLimite("k() { curl -sS \"$@\"; }\n"));
  EXPECT_FALSE(CurlSemLimite("k() { curl -sS --max-time 60 \"$@\"; }\n"));
}

// The folder the blocks run in: `build/` names the build's programs, the
// reader's folder (`D`) holds the settings file and a fresh database, as
// `make run CONFIG=meu/kvtserver.ini` makes them. There is no `data/`: a
// block that names it instead of the reader's folder fails.
class ReadmeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::pair<const char*, const char*> programas[] = {
        {"app/kvtserver", KVT_SERVIDOR},
        {"testing/kvt_autoridade_fiscal_local", KVT_AUTORIDADE_LOCAL},
        {"testing/kvt_provedor_mapa_local", KVT_PROVEDOR_MAPA_LOCAL},
    };
    for (const auto& [caminho, programa] : programas) {
      fs::create_directories((pasta_ / "build" / caminho).parent_path());
      fs::create_symlink(programa, pasta_ / "build" / caminho);
    }
    fs::create_directories(pasta_ / kPastaLeitor);
    const fs::path banco = teste::TestDatabases::FreshCopy(teste::EsquemaReal());
    fs::copy_file(banco, pasta_ / kPastaLeitor / "kvt.fdb");
    fs::remove(banco);
    pasta_.Gravar(std::string(kPastaLeitor) + "/kvtserver.ini",
                  "[SERVIDOR]\nCaminhoBancoDados=" + (pasta_ / kPastaLeitor / "kvt.fdb").string() +
                                            "\nEnderecoEscuta=127.0.0.1\nPortaConsole=0\nPortaHTTP=" +
                                            std::to_string(porta_) + "\nSenhaInicialMestre=" + kSenha + "\n");
  }

  // What `make run` does once the build is there.
  void IniciarServidor() {
    servidor_ = std::make_unique<teste::ProcessoTeste>(
        std::vector<std::string>{(pasta_ / "build" / "app" / "kvtserver").string(), "--config",
                                 (pasta_ / kPastaLeitor / "kvtserver.ini").string()},
        pasta_ / ("servidor-" + std::to_string(++inicios_) + ".txt"));
    ASSERT_TRUE(servidor_->EsperarNaSaida("servindo na porta")) << servidor_->Saida();
  }

  // Runs one block in bash from the folder, with the functions the blocks
  // before it defined; its exit code, its output in `saida`.
  int Rodar(const BlocoReadme& bloco, int numero, std::string& saida) {
    const fs::path script = pasta_.Gravar("bloco-" + std::to_string(numero) + ".sh",
                                          "set -eo pipefail\ncd '" + pasta_.Caminho().string() +
                                              "'\nif [ -f funcoes.sh ]; then . ./funcoes.sh; fi\n" + bloco.texto +
                                              "declare -f > funcoes.sh\n");
    return teste::ExecutarAteOFim({"/bin/bash", script.string()}, pasta_ / ("bloco-" + std::to_string(numero) + ".txt"),
                                  &saida,
                                  {"B=http://127.0.0.1:" + std::to_string(porta_) + "/kvt/rest", "SENHA=" + kSenha,
                                   std::string("D=") + kPastaLeitor});
  }

  // A program left running in a terminal of its own. It runs in a process
  // group of its own, so that Ctrl+C's stand-in reaches every program of a
  // pipeline, as Ctrl+C does.
  struct Terminal {
    explicit Terminal(std::unique_ptr<teste::ProcessoTeste> p) : processo(std::move(p)) {}
    Terminal(Terminal&&) = default;
    ~Terminal() {
      if (processo && !processo->Terminou()) kill(-processo->Pid(), SIGTERM);
    }
    std::unique_ptr<teste::ProcessoTeste> processo;
  };
  void Abrir(const BlocoReadme& bloco, int numero) {
    Terminal terminal(std::make_unique<teste::ProcessoTeste>(
        std::vector<std::string>{"/usr/bin/setsid", "/bin/bash", "-c",
                                 "cd '" + pasta_.Caminho().string() + "' && D=" + kPastaLeitor + " && " +
                                     bloco.texto},
        pasta_ / ("terminal-" + std::to_string(numero) + ".txt")));
    teste::ProcessoTeste& processo = *terminal.processo;
    // It says how to stop it once it serves; one that ended will never say.
    const auto disse = [&] { return processo.Saida().find("Ctrl+C") != std::string::npos; };
    teste::EsperarAte([&] { return disse() || processo.Terminou(); });
    const bool pronto = disse() && !processo.Terminou();
    const std::string saida = processo.Saida();
    terminais_.push_back(std::move(terminal));
    ASSERT_TRUE(pronto) << "README.md:" << bloco.linha << "\n" << saida;
  }

  inline static const std::string kSenha = "senha do leitor";
  // The reader's folder of "First steps", in `D`.
  static constexpr const char* kPastaLeitor = "meu";
  teste::PastaTemporaria pasta_{"kvt-readme"};
  const std::uint16_t porta_ = teste::PortaLivre();
  int inicios_ = 0;
  std::unique_ptr<teste::ProcessoTeste> servidor_;
  std::vector<Terminal> terminais_;
};

TEST_F(ReadmeTest, EveryShellBlockOfTheReadmeRunsOnAFreshServer) {
  const std::vector<BlocoReadme> blocos = BlocosShell(LerArquivo(KVT_README));
  ASSERT_FALSE(blocos.empty());
  ASSERT_NO_FATAL_FAILURE(IniciarServidor());
  for (std::size_t i = 0; i < blocos.size(); ++i) {
    const BlocoReadme& bloco = blocos[i];
    SCOPED_TRACE("README.md:" + std::to_string(bloco.linha));
    ASSERT_TRUE(bloco.marca.empty() || bloco.marca == "terminal" || bloco.marca == "stopped") << bloco.marca;
    ASSERT_FALSE(CurlSemLimite(bloco.texto)) << "a curl call without --max-time:\n" << bloco.texto;
    ASSERT_TRUE(!ChamaOServidor(bloco.texto) || bloco.texto.find("| confere ") != std::string::npos)
        << "a block that calls the server states what an answer holds (| confere ...):\n"
        << bloco.texto;
    if (bloco.marca == "terminal") {
      ASSERT_NO_FATAL_FAILURE(Abrir(bloco, static_cast<int>(i)));
      continue;
    }
    if (bloco.marca == "stopped") {
      ASSERT_EQ(servidor_->Parar(), 0) << servidor_->Saida();  // a clean stop, as Ctrl+C's
    }
    std::string saida;
    const int codigo = Rodar(bloco, static_cast<int>(i), saida);
    ASSERT_EQ(codigo, 0) << bloco.texto << "--- output:\n" << saida << "--- server:\n" << servidor_->Saida();
    // A method that did nothing answers false, and a fare it could not
    // price an empty object, both with HTTP 200.
    for (const char* vazia : {"\n[false]\n", "\n{}\n"}) {
      ASSERT_EQ(("\n" + saida).find(vazia), std::string::npos) << bloco.texto << "--- output:\n" << saida;
    }
    if (bloco.marca == "stopped") {
      ASSERT_NO_FATAL_FAILURE(IniciarServidor());
    }
  }
}

}  // namespace
}  // namespace kvt::app
