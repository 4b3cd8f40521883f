// What the server opens by name and where it puts private files: only a
// plain file is used, nothing ever waits on a FIFO at the name, and private
// files go only into folders of the server's own account that others cannot
// write, whose mode the server changes only when it made them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/files/arquivo_comum.h"
#include "core/files/arquivos_privados.h"
#include "core/files/gravacao_arquivo.h"
#include "testing/pasta_temporaria.h"

namespace kvt::core {
namespace {

namespace fs = std::filesystem;

// What AbrirArquivoComum did: the text read, "ausente", or the refusal.
std::string Abrir(const fs::path& arquivo, ModoAbertura modo) {
  try {
    const int descritor = AbrirArquivoComum(arquivo, modo);
    if (descritor < 0) return "ausente";
    ::close(descritor);
    std::string texto;
    return LerArquivoComum(arquivo, texto) ? "lido: " + texto : "ausente";
  } catch (const ErroArquivoNaoComum& e) {
    return e.what();
  }
}

TEST(ArquivoComumTest, OnlyAPlainFileIsOpenedAndNothingWaitsOnAFifo) {
  teste::PastaTemporaria raiz("kvt-arquivo-comum");
  raiz.Gravar("comum.txt", "conteúdo");
  const fs::path fora = raiz.Gravar("fora.txt", "de outra pessoa");
  fs::create_symlink(fora, raiz / "link.txt");
  fs::create_directories(raiz / "pasta");
  ASSERT_EQ(::mkfifo((raiz / "fifo").c_str(), 0600), 0);
  const struct {
    const char* nome;
    std::string lido;  // how reading ends
    bool recusado;     // refused as no plain file, for reading and for appending alike
  } casos[] = {
      {"comum.txt", "lido: conteúdo", false},
      {"ausente.txt", "ausente", false},
      {"link.txt", (raiz / "link.txt").string() + " é um link simbólico, e não um arquivo comum", true},
      {"pasta", (raiz / "pasta").string() + " é uma pasta, e não um arquivo comum", true},
      {"fifo", (raiz / "fifo").string() + " é um FIFO", true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string leitura = Abrir(raiz / caso.nome, ModoAbertura::Leitura);
    EXPECT_EQ(leitura.rfind(caso.lido, 0), 0u) << leitura;
    if (!caso.recusado) continue;
    // Appending, as the log does: a FIFO with no one at its other end is
    // refused at once, never waited on.
    const std::string acrescimo = Abrir(raiz / caso.nome, ModoAbertura::Acrescimo);
    EXPECT_NE(acrescimo.find("e não um arquivo comum: o kvtserver não o usa"), std::string::npos) << acrescimo;
  }
  EXPECT_EQ(fs::file_size(fora), std::string("de outra pessoa").size());
}

// Private files go only where the server's account alone decides what
// happens to them: a folder of its own (reached through a link or not) that
// others cannot write. A folder already there keeps its mode; only one the
// server makes is narrowed.
TEST(PastaPrivadaTest, PrivateFilesGoOnlyIntoFoldersOfTheServersOwnWhoseModeItChangesOnlyWhenItMadeThem) {
  teste::PastaTemporaria raiz("kvt-pasta-privada");
  const fs::path aberta = raiz / "aberta";
  fs::create_directories(aberta);
  fs::permissions(aberta, fs::perms(0777));
  const fs::path propria = raiz / "propria";
  fs::create_directories(propria);
  fs::permissions(propria, fs::perms(0750));
  fs::create_symlink(aberta, raiz / "link-aberta");
  fs::create_symlink(propria, raiz / "link-propria");
  fs::permissions(raiz.Gravar("arquivo", "x"), fs::perms(0644));
  const struct {
    const char* nome;
    std::optional<std::string> recusa;  // part of the sentence, or nothing: taken
    fs::perms modo;                     // the folder's mode afterwards
  } casos[] = {
      {"nova/bkp", std::nullopt, fs::perms(0700)},
      {"propria", std::nullopt, fs::perms(0750)},
      {"link-propria", std::nullopt, fs::perms(0750)},
      {"aberta", "Outros usuários podem gravar na pasta " + aberta.string() + ":", fs::perms(0777)},
      {"link-aberta",
       "Outros usuários podem gravar na pasta " + (raiz / "link-aberta").string() + " (que leva a " + aberta.string() +
           "):",
       fs::perms(0777)},
      {"arquivo", "não existe ou não é uma pasta", fs::perms(0644)},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const fs::path pasta = raiz / caso.nome;
    if (caso.recusa) {
      try {
        CriarPastaPrivada(pasta);
        ADD_FAILURE() << "aceita";
      } catch (const ErroGravacaoArquivo& e) {
        EXPECT_NE(std::string(e.what()).find(*caso.recusa), std::string::npos) << e.what();
      }
    } else {
      EXPECT_NO_THROW(CriarPastaPrivada(pasta));
      EXPECT_EQ(PastaImpropria(pasta), std::nullopt);
    }
    EXPECT_EQ(fs::status(pasta).permissions(), caso.modo);
  }
  // A folder of another account is refused however closed it is.
  if (::geteuid() == 0) {
    const fs::path alheia = raiz / "alheia";
    fs::create_directories(alheia);
    ASSERT_EQ(::chown(alheia.c_str(), 65534, 65534), 0);
    const std::optional<std::string> recusa = PastaImpropria(alheia);
    ASSERT_TRUE(recusa.has_value());
    EXPECT_NE(recusa->find("pertence a outra conta"), std::string::npos) << *recusa;
  }
}

}  // namespace
}  // namespace kvt::core
