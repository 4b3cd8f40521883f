#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/security/segredos_selados.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

ChaveSegredos Chave(unsigned char byte) {
  ChaveSegredos chave{};
  chave.fill(byte);
  return chave;
}

TEST(SegredosSeladosTest, SealedTextsOpenOnlyWithTheirKeyAndFitTheirWidth) {
  const std::string maximo = [] {
    std::string s;
    for (int i = 0; i < 255; ++i) s += "\xF0\x9F\x98\x80";  // four bytes each
    return s;
  }();
  for (const std::string& claro : {std::string(), std::string("senha smtp"), std::string("çãé ü"), maximo}) {
    const std::string selado = SelarSegredo(claro, Chave(1));
    EXPECT_TRUE(ESegredoSelado(selado));
    EXPECT_EQ(selado.find(claro.empty() ? "\x01" : claro), std::string::npos);
    EXPECT_EQ(AbrirSegredo(selado, Chave(1)), claro);
    EXPECT_THROW(AbrirSegredo(selado, Chave(2)), std::runtime_error);
    EXPECT_LE(ContarCaracteres(selado), static_cast<std::size_t>(TamanhoSelado(static_cast<int>(
                                            ContarCaracteres(claro)))));
  }
  // The same text sealed twice differs (a nonce each time).
  EXPECT_NE(SelarSegredo("x", Chave(1)), SelarSegredo("x", Chave(1)));
  std::string alterado = SelarSegredo("senha", Chave(1));
  alterado[alterado.size() - 3] = alterado[alterado.size() - 3] == 'A' ? 'B' : 'A';
  for (const std::string& invalido : {alterado, std::string("senha em claro"), std::string(kPrefixoSelado) + "@@",
                                      std::string(kPrefixoSelado)}) {
    EXPECT_THROW(AbrirSegredo(invalido, Chave(1)), std::runtime_error) << invalido;
  }
}

TEST(SegredosSeladosTest, TheKeyFileIsTheOwnersAloneAndHoldsExactlyOneKey) {
  const std::filesystem::path pasta = std::filesystem::temp_directory_path() / ("chave-" + std::to_string(getpid()));
  std::filesystem::remove_all(pasta);
  std::filesystem::create_directories(pasta);
  const std::string arquivo = (pasta / "kvtserver.chave").string();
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
  EXPECT_NE(CriarArquivoChaveSegredos(arquivo, true), criada);

  for (const std::string& conteudo : {std::string(31, 'k'), std::string(33, 'k'), std::string()}) {
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << conteudo;
    EXPECT_THROW(LerArquivoChaveSegredos(arquivo), std::runtime_error) << conteudo.size();
  }
  std::filesystem::remove_all(pasta);
}

TEST(SegredosSeladosTest, TheProcessKeyIsNeededToSealAndOpen) {
  DefinirChaveSegredos(std::nullopt);
  EXPECT_FALSE(ChaveSegredosDefinida());
  try {
    SelarSegredo("x");
    ADD_FAILURE() << "sealed without a key";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("ArquivoChaveSegredos"), std::string::npos);
  }
  EXPECT_EQ(AbrirSeSelado("digitada em claro"), "digitada em claro");
  DefinirChaveSegredos(Chave(7));
  EXPECT_EQ(AbrirSeSelado(SelarSegredo("x")), "x");
  EXPECT_EQ(AbrirSegredo(SelarSegredo("y", Chave(7))), "y");
}

}  // namespace
}  // namespace kvt::core
