/*
 * Checks that secrets are sealed and opened with a 32-byte key, and how the key file is made and
 * read. SelarSegredo and AbrirSegredo take a key as argument or fall back on the process key set
 * by DefinirChaveSegredos, which is state shared by the whole program. CriarArquivoChaveSegredos
 * writes a new key and LerArquivoChaveSegredos returns it, each refusing paths that break its
 * rules. The file tests work in temporary folders named after the process id and remove them at
 * the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/security/segredos_selados.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

// Different bytes give different keys, which is all the tests need to try opening with the wrong
// one.
ChaveSegredos Chave(unsigned char byte) {
  ChaveSegredos chave{};
  chave.fill(byte);
  return chave;
}

TEST(SegredosSeladosTest, SealedTextsOpenOnlyWithTheirKeyAndFitTheirWidth) {
  // 255 characters but 1020 bytes, because widths are counted in characters and not in bytes.
  const std::string maximo = [] {
    std::string s;
    for (int i = 0; i < 255; ++i) s += "\xF0\x9F\x98\x80";  // four bytes each
    return s;
  }();
  for (const std::string& claro : {std::string(), std::string("senha smtp"), std::string("çãé ü"), maximo}) {
    const std::string selado = SelarSegredo(claro, Chave(1));
    EXPECT_TRUE(ESegredoSelado(selado));
    // Searching for an empty text succeeds at position 0 of any string, so the empty case looks
    // for the byte 0x01 instead.
    EXPECT_EQ(selado.find(claro.empty() ? "\x01" : claro), std::string::npos);
    EXPECT_EQ(AbrirSegredo(selado, Chave(1)), claro);
    // A wrong key must raise an error, not return a garbled text.
    EXPECT_THROW(AbrirSegredo(selado, Chave(2)), std::runtime_error);
    EXPECT_LE(ContarCaracteres(selado), static_cast<std::size_t>(TamanhoSelado(static_cast<int>(
                                            ContarCaracteres(claro)))));
  }
  // The same text sealed twice differs (a nonce each time).
  EXPECT_NE(SelarSegredo("x", Chave(1)), SelarSegredo("x", Chave(1)));
  std::string alterado = SelarSegredo("senha", Chave(1));
  // Replaces the third character from the end with A, or with B if it already is A, so the text is
  // sure to change.
  alterado[alterado.size() - 3] = alterado[alterado.size() - 3] == 'A' ? 'B' : 'A';
  // Besides the altered text: one without the prefix, one with an unreadable body after it, and
  // the prefix alone.
  for (const std::string& invalido : {alterado, std::string("senha em claro"), std::string(kPrefixoSelado) + "@@",
                                      std::string(kPrefixoSelado)}) {
    EXPECT_THROW(AbrirSegredo(invalido, Chave(1)), std::runtime_error) << invalido;
  }
}

TEST(SegredosSeladosTest, TheKeyFileIsTheOwnersAloneAndHoldsExactlyOneKey) {
  const std::filesystem::path pasta = std::filesystem::temp_directory_path() / ("chave-" + std::to_string(getpid()));
  // Clears what an interrupted run with the same process id may have left.
  std::filesystem::remove_all(pasta);
  std::filesystem::create_directories(pasta);
  const std::string arquivo = (pasta / "kvtserver.chave").string();
  // A missing file gives nullopt while a damaged one throws, so the caller can tell "no key yet"
  // from "bad key".
  EXPECT_EQ(LerArquivoChaveSegredos(arquivo), std::nullopt);

  const ChaveSegredos criada = CriarArquivoChaveSegredos(arquivo);
  struct stat info {};
  ASSERT_EQ(stat(arquivo.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(std::filesystem::file_size(arquivo), criada.size());
  EXPECT_EQ(LerArquivoChaveSegredos(arquivo), criada);
  // An existing key is replaced only when asked.
  EXPECT_THROW(CriarArquivoChaveSegredos(arquivo), std::runtime_error);
  EXPECT_EQ(LerArquivoChaveSegredos(arquivo), criada);
  // The replacement is a different key, so texts sealed under the former one no longer open with
  // the file's key.
  EXPECT_NE(CriarArquivoChaveSegredos(arquivo, true), criada);

  // One byte short, one byte over and empty: an existing empty file is an error, not an absent
  // key.
  for (const std::string& conteudo : {std::string(31, 'k'), std::string(33, 'k'), std::string()}) {
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << conteudo;
    EXPECT_THROW(LerArquivoChaveSegredos(arquivo), std::runtime_error) << conteudo.size();
  }
  std::filesystem::remove_all(pasta);
}

// The key opens every sealed secret: it is made only in a folder of the
// server's own account that others cannot write (links resolved), and
// read only from a plain file at its name, never through a link.
TEST(SegredosSeladosTest, TheKeyFileIsMadeOnlyInAFolderOfTheServersOwnAndReadOnlyAsAPlainFile) {
  const std::filesystem::path raiz =
      std::filesystem::temp_directory_path() / ("chave-pasta-" + std::to_string(getpid()));
  std::filesystem::remove_all(raiz);
  std::filesystem::create_directories(raiz / "aberta");
  std::filesystem::permissions(raiz, std::filesystem::perms(0700));
  // The mode is set explicitly because the umask may have taken write permission away when the
  // folder was created.
  std::filesystem::permissions(raiz / "aberta", std::filesystem::perms(0777));
  std::filesystem::create_symlink(raiz / "aberta", raiz / "link");
  // Both paths lead to the same open folder. The link is judged by its target, but the message
  // names the path that was asked for.
  for (const std::filesystem::path& pasta : {raiz / "aberta", raiz / "link"}) {
    SCOPED_TRACE(pasta.string());
    try {
      CriarArquivoChaveSegredos((pasta / "kvtserver.chave").string());
      ADD_FAILURE() << "criada";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("Outros usuários podem gravar na pasta " + pasta.string()),
                std::string::npos)
          << e.what();
    }
    EXPECT_TRUE(std::filesystem::is_empty(raiz / "aberta"));
  }
  const ChaveSegredos criada = CriarArquivoChaveSegredos((raiz / "kvtserver.chave").string());
  // The link points to a valid key, so the link itself is the only reason left to refuse it.
  std::filesystem::create_symlink(raiz / "kvtserver.chave", raiz / "link.chave");
  EXPECT_EQ(LerArquivoChaveSegredos((raiz / "kvtserver.chave").string()), criada);
  try {
    LerArquivoChaveSegredos((raiz / "link.chave").string());
    ADD_FAILURE() << "lida através do link";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("link.chave é um link simbólico"), std::string::npos) << e.what();
  }
  std::filesystem::remove_all(raiz);
}

TEST(SegredosSeladosTest, TheProcessKeyIsNeededToSealAndOpen) {
  // Another test in the same process may have set a key, so the starting state is forced.
  DefinirChaveSegredos(std::nullopt);
  EXPECT_FALSE(ChaveSegredosDefinida());
  try {
    SelarSegredo("x");
    ADD_FAILURE() << "sealed without a key";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("ArquivoChaveSegredos"), std::string::npos);
  }
  // Text that is not sealed comes back unchanged, and needs no key for it.
  EXPECT_EQ(AbrirSeSelado("digitada em claro"), "digitada em claro");
  DefinirChaveSegredos(Chave(7));
  EXPECT_EQ(AbrirSeSelado(SelarSegredo("x")), "x");
  // Sealed with an explicit key and opened with the process key: equal bytes are enough, wherever
  // the key came from.
  EXPECT_EQ(AbrirSegredo(SelarSegredo("y", Chave(7))), "y");
}

}  // namespace
}  // namespace kvt::core
