// An attachment's file is read in pieces to make its reply: a line break, a
// character or a line cut by the end of a piece must come out as from the
// whole file at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/attachments/arquivo_anexo.h"
#include "server/attachments/texto_base64.h"
#include "testing/pasta_temporaria.h"

namespace kvt::server {
namespace {

// Base64 lines of 76 characters, CR LF each, cut to `tamanho` bytes.
std::string Linhas(std::size_t tamanho) {
  std::string linhas;
  while (linhas.size() < tamanho) linhas += std::string(76, 'Q') + "\r\n";
  linhas.resize(tamanho);
  return linhas;
}

// The reply as the connection sends it: its pieces, joined.
std::optional<std::string> Resposta(const std::filesystem::path& pasta, int chave) {
  const std::unique_ptr<rest::CorpoEmPedacos> pedacos = RespostaArquivoAnexo(pasta, chave);
  if (!pedacos) return std::nullopt;
  return rest::JuntarPedacos(*pedacos);
}

TEST(ArquivoAnexoTest, WhatCrossesTheEndOfAPieceIsRepliedAsFromTheWholeFile) {
  const teste::PastaTemporaria pasta("kvt-anexo-pedacos");
  struct Marca {
    std::string texto;
    bool utf8Valido;
  };
  const Marca marcas[] = {
      {"\r\n", true}, {"\r", true}, {"\n", true}, {"\n\r", true},  {"\r\n\r\n", true},      {"\"\\", true},
      {"ç", true},    {"€", true},  {"😀", true},  {"\xC3", false}, {"\xF0\x9F\x98", false},
  };
  int chave = 0;
  for (const bool emLinhas : {true, false}) {
    // Files of many short lines and files of one long line.
    const auto texto = [&](std::size_t n) { return emLinhas ? Linhas(n) : std::string(n, 'A'); };
    for (const Marca& marca : marcas) {
      for (int desvio = -4; desvio <= 4; ++desvio) {
        const std::string conteudo =
            texto(static_cast<std::size_t>(static_cast<int>(kBlocoLeituraAnexo) - 1 + desvio)) + marca.texto + "QUJD" +
            texto(200);
        SCOPED_TRACE(::testing::Message() << "lines " << emLinhas << ", mark of " << marca.texto.size()
                                          << " bytes from the piece's last byte " << desvio);
        pasta.Gravar(std::to_string(++chave) + ".att", conteudo);
        std::string inteiro = "[\"";
        AcrescentarLinhasJson(inteiro, conteudo);
        inteiro += "\"]";
        EXPECT_EQ(Resposta(pasta.Caminho(), chave), inteiro);
        // Valid text comes out as its lines, each ended by CR LF.
        if (marca.utf8Valido) {
          EXPECT_EQ(inteiro, nlohmann::json::array({LinhasComCRLF(conteudo)}).dump());
        }
      }
    }
  }
}

// A file's lines are turned into the reply a block at a time, each line
// expected as long as the last: lines of other lengths, and anything to
// escape wherever it falls in a line, come out as the whole text's lines.
TEST(ArquivoAnexoTest, LinesOfOneLengthAndWhatStandsOutInThem) {
  const std::vector<std::vector<std::size_t>> comprimentos = {
      {76, 76, 76, 76}, {1, 1, 2, 1}, {31, 32, 32, 33, 31}, {76, 75, 77, 0, 76, 76}, {1024, 1024, 1025, 1025, 1024},
  };
  const std::string marcas[] = {"", "\r", "\n", "\"", "\\", "\t", "é", "\r\r"};
  for (const auto& linhas : comprimentos) {
    for (const std::string& marca : marcas) {
      for (const std::size_t onde : {0, 1, 2, 15, 16, 31, 32, 33, 63, 64, 74, 75, 76, 77, 78}) {
        std::string texto;
        for (std::size_t k = 0; k < linhas.size(); ++k) {
          std::string linha(linhas[k], static_cast<char>('A' + k % 26));
          // The mark in the third line, at a place that moves along it
          // (a lone LF just past where the break was expected, too).
          if (k == 2) linha.insert(std::min(onde, linha.size()), marca);
          texto += linha + "\r\n";
        }
        SCOPED_TRACE(::testing::Message()
                     << "mark of " << marca.size() << " bytes at " << onde << " of lines " << linhas.front() << "...");
        std::string json;
        AcrescentarLinhasJson(json, texto);
        EXPECT_EQ("[\"" + json + "\"]", nlohmann::json::array({LinhasComCRLF(texto)}).dump());
      }
    }
  }
}

// The check looks at a text in blocks of many bytes: a break, padding or a
// stray byte is seen wherever it falls in a block or across two.
TEST(TextoBase64Test, WhatStandsOutIsSeenWhereverItFalls) {
  struct Caso {
    std::string marca;
    bool base64;
    bool emLinhasCRLF;
  };
  const Caso casos[] = {
      {"\r\n", true, true},  {"\r\n\r\n", true, true}, {"\n", true, false},  {"\r", true, false},
      {"\n\r", true, false}, {"\r\r\n", true, false},  {"*", false, false},  {"é", false, false},
      {"=", false, false},   {" ", false, false},      {"\t", false, false}, {std::string(1, '\0'), false, false},
  };
  for (const Caso& caso : casos) {
    for (std::size_t antes = 0; antes <= 70; ++antes) {
      // Whole groups of four digits in all, then a last break.
      const std::string texto = std::string(antes, 'Q') + caso.marca + std::string((4 - antes % 4) % 4, 'w') + "\r\n";
      SCOPED_TRACE(::testing::Message() << "mark of " << caso.marca.size() << " bytes after " << antes);
      const ExameBase64 exame = ExaminarBase64(texto);
      EXPECT_EQ(exame.base64, caso.base64);
      if (caso.base64) {
        EXPECT_EQ(exame.emLinhasCRLF, caso.emLinhasCRLF);
      }
    }
  }
  // Every byte value, at each place of a block: digits are exactly the alphabet's.
  const std::string alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int byte = 0; byte < 256; ++byte) {
    const auto c = static_cast<char>(byte);
    if (c == '\r' || c == '\n' || c == '=') continue;
    for (std::size_t onde = 0; onde < 64; onde += 5) {
      std::string texto(64, 'Q');
      texto[onde] = c;
      EXPECT_EQ(ExaminarBase64(texto + "\r\n").base64, alfabeto.find(c) != std::string::npos) << byte << " at " << onde;
    }
  }
  // Padding ends the text, breaks only after it.
  for (std::size_t antes = 0; antes <= 70; ++antes) {
    const std::string digitos(antes, 'Q');
    SCOPED_TRACE(antes);
    const std::string pad = antes % 4 == 2 ? "==" : antes % 4 == 3 ? "=" : "";
    EXPECT_TRUE(ExaminarBase64(digitos + pad + "\r\n").emLinhasCRLF);
    EXPECT_EQ(ExaminarBase64(digitos + pad + "\r\n").base64, antes % 4 != 1);
    EXPECT_FALSE(ExaminarBase64(digitos + "=Q\r\n").base64);
  }
}

TEST(ArquivoAnexoTest, FilesOfWholePiecesEmptyOrMissing) {
  const teste::PastaTemporaria pasta("kvt-anexo-pedacos");
  const std::string conteudos[] = {
      "",
      Linhas(kBlocoLeituraAnexo),
      Linhas(3 * kBlocoLeituraAnexo - 2) + "\r\n",
      std::string(3 * kBlocoLeituraAnexo, 'A'),
      std::string(kBlocoLeituraAnexo - 1, 'A') + "\r",
  };
  int chave = 0;
  for (const std::string& conteudo : conteudos) {
    SCOPED_TRACE(conteudo.size());
    pasta.Gravar(std::to_string(++chave) + ".att", conteudo);
    EXPECT_EQ(Resposta(pasta.Caminho(), chave), nlohmann::json::array({LinhasComCRLF(conteudo)}).dump());
  }
  EXPECT_EQ(Resposta(pasta.Caminho(), 999), std::nullopt);
}

}  // namespace
}  // namespace kvt::server
