/*
 * Checks that a file appears at its final name only when complete, and that symbolic links on the
 * way are not followed. GravarArquivo does the whole job in one call; GravacaoArquivo splits it
 * into writing and publishing, which lets a test change the folder in between or drop the object
 * unpublished. The tests build the same pair of a work folder and a file outside it, and the link
 * tests compare that outside file's content and mode afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/gravacao_arquivo.h"
#include "testing/pasta_temporaria.h"

namespace kvt::core {
namespace {

namespace fs = std::filesystem;

// Binary mode gives the bytes as they are on disk. A file that cannot be opened reads as an empty
// text.
std::string ConteudoGravado(const fs::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  std::ostringstream texto;
  texto << in.rdbuf();
  return texto.str();
}

// Directory iteration has no fixed order, so the names are sorted before a test compares them.
std::vector<std::string> NomesNaPasta(const fs::path& pasta) {
  std::vector<std::string> nomes;
  for (const fs::directory_entry& e : fs::directory_iterator(pasta)) nomes.push_back(e.path().filename().string());
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

// A folder others could write in, and a file outside it that a planted link
// leads to.
struct PastaComLinksGravacao {
  // raiz must stay first: members are initialised in declaration order, and the two paths below
  // are built from it.
  teste::PastaTemporaria raiz{"kvt-gravacao"};
  fs::path pasta = raiz / "pasta";
  fs::path fora = raiz.Gravar("fora.txt", "de outra pessoa");
  PastaComLinksGravacao() {
    fs::create_directories(pasta);
    // Sets the mode explicitly, so that the comparison in ConferirForaIntacto does not depend on
    // the umask.
    fs::permissions(fora, fs::perms(0644));
  }
  void ConferirForaIntacto() const {
    EXPECT_EQ(ConteudoGravado(fora), "de outra pessoa");
    EXPECT_EQ(fs::status(fora).permissions(), fs::perms(0644));
  }
};

TEST(GravacaoArquivoTest, AFileIsWrittenWholeAsTheOwnersAloneAndLeavesNoTemporary) {
  PastaComLinksGravacao p;
  const fs::path destino = p.pasta / "1.att";
  GravarArquivo(destino, "primeiro");
  GravarArquivo(destino, "segundo, que substitui");
  EXPECT_EQ(ConteudoGravado(destino), "segundo, que substitui");
  EXPECT_EQ(fs::status(destino).permissions(), fs::perms(0600));
  EXPECT_EQ(NomesNaPasta(p.pasta), std::vector<std::string>{"1.att"});
  // The extra permissions are added to the owner's read and write, and the execute bit is dropped:
  // 0600 with 0044 gives 0644.
  GravarArquivo(p.pasta / "MD5.ini", "x", fs::perms::group_read | fs::perms::others_read | fs::perms::owner_exec);
  EXPECT_EQ(fs::status(p.pasta / "MD5.ini").permissions(), fs::perms(0644));
}

TEST(GravacaoArquivoTest, LinksPlantedAtTheNamesTheWritersUseAreNeverFollowed) {
  PastaComLinksGravacao p;
  const fs::path destino = p.pasta / "1.att";
  // The temporary names writers used before, and what a guess would plant.
  for (const char* nome : {"1.att.tmp", "1.att.parcial", "1.att.XXXXXX.tmp", ".gravando-XXXXXX", "1.att.nova"}) {
    fs::create_symlink(p.fora, p.pasta / nome);
  }
  GravarArquivo(destino, "anexo");
  EXPECT_EQ(ConteudoGravado(destino), "anexo");
  EXPECT_FALSE(fs::is_symlink(destino));
  p.ConferirForaIntacto();

  // A link at the final name is refused, named, and left as it is.
  const fs::path link = p.pasta / "2.att";
  fs::create_symlink(p.fora, link);
  try {
    GravarArquivo(link, "anexo");
    ADD_FAILURE() << "gravou através do link";
  } catch (const ErroGravacaoArquivo& e) {
    EXPECT_EQ(std::string(e.what()), "O arquivo " + link.string() +
                                         " é um link simbólico: o kvtserver não grava através de links; remova-o "
                                         "da pasta.");
  }
  EXPECT_TRUE(fs::is_symlink(link));
  p.ConferirForaIntacto();
  // A dangling link too: following it would create a file elsewhere.
  const fs::path pendente = p.pasta / "3.att";
  // The target does not exist yet, so its absence after the call proves that the link was not
  // followed.
  fs::create_symlink(p.raiz / "criado-fora.txt", pendente);
  EXPECT_THROW(GravarArquivo(pendente, "anexo"), ErroGravacaoArquivo);
  EXPECT_FALSE(fs::exists(p.raiz / "criado-fora.txt"));

  // A link planted at the final name while the file is being written.
  GravacaoArquivo tardia(p.pasta / "4.att");
  // The final name is still free here; the link comes after the content is written, so Publicar
  // itself has to notice it.
  tardia.Escrever("anexo");
  fs::create_symlink(p.fora, p.pasta / "4.att");
  EXPECT_THROW(tardia.Publicar(), ErroGravacaoArquivo);
  EXPECT_TRUE(fs::is_symlink(p.pasta / "4.att"));
  p.ConferirForaIntacto();
}

TEST(GravacaoArquivoTest, AFolderAtTheFinalNameIsRefusedAndAFailedWriteLeavesNoTemporary) {
  PastaComLinksGravacao p;
  fs::create_directories(p.pasta / "1.att");
  EXPECT_THROW(GravarArquivo(p.pasta / "1.att", "anexo"), ErroGravacaoArquivo);
  {
    // Leaving this block destroys the object without a call to Publicar, and that must remove its
    // temporary file.
    GravacaoArquivo abandonada(p.pasta / "2.att");
    abandonada.Escrever("metade");
  }
  EXPECT_EQ(NomesNaPasta(p.pasta), std::vector<std::string>{"1.att"});
  // A missing parent folder is an error; it is not created on the way.
  EXPECT_THROW(GravarArquivo(p.pasta / "sem-pasta" / "1.att", "anexo"), ErroGravacaoArquivo);
}

TEST(GravacaoArquivoTest, ALeftoverTemporaryBlocksNothingAndIsLeftAlone) {
  PastaComLinksGravacao p;
  const fs::path sobra = p.raiz.Gravar("pasta/1.att.AbC123.tmp", "de um servidor que caiu");
  // The writer must neither reuse nor clean up the leftover, since it cannot be told from the
  // temporary of another running write.
  GravarArquivo(p.pasta / "1.att", "anexo");
  EXPECT_EQ(ConteudoGravado(sobra), "de um servidor que caiu");
  EXPECT_EQ(ConteudoGravado(p.pasta / "1.att"), "anexo");
}

TEST(GravacaoArquivoTest, PublishingAsNewNeverReplacesNorFollowsWhatHoldsTheName) {
  PastaComLinksGravacao p;
  fs::create_symlink(p.fora, p.pasta / "doc.xml");
  GravacaoArquivo gravacao(p.pasta / "novo.xml");
  gravacao.Escrever("<a/>");
  // A taken name gives false instead of an exception and keeps the written content, so the same
  // object can be published under another name.
  EXPECT_FALSE(gravacao.PublicarSeNovo(p.pasta / "doc.xml"));
  EXPECT_TRUE(gravacao.PublicarSeNovo(p.pasta / "doc-2.xml"));
  EXPECT_EQ(ConteudoGravado(p.pasta / "doc-2.xml"), "<a/>");
  p.ConferirForaIntacto();
}

}  // namespace
}  // namespace kvt::core
