// The quick reading of plain JSON strings (a file's Base64 in a request
// body) must give what a full JSON reader gives, or leave the text to it,
// wherever a mark falls in its blocks and whatever the lines' lengths.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/json/plain_json_string.h"

namespace kvt::core {
namespace {

constexpr std::size_t kNpos = std::string::npos;

struct Lido {
  std::size_t fim = kNpos;
  std::string texto;
};

// The contents of `literal` (a string's text after its opening quote and
// whatever follows), decoded into exactly the room the function asks for.
Lido Decodificar(const std::string& literal, std::size_t desde = 0) {
  std::vector<char> saida(literal.size() - desde);
  Lido lido;
  std::size_t tamanho = 0;
  lido.fim = DecodePlainJsonString(literal, desde, saida.data(), tamanho);
  if (lido.fim != kNpos) lido.texto.assign(saida.data(), tamanho);
  return lido;
}

// What a full reader makes of the string up to its closing quote at `fim`.
std::string PelaBiblioteca(const std::string& literal, std::size_t fim) {
  return nlohmann::json::parse("\"" + literal.substr(0, fim)).get<std::string>();
}

TEST(PlainJsonStringTest, EveryByteAfterEveryRunIsTakenOrLeftToTheFullReader) {
  for (std::size_t corrida = 0; corrida <= 70; ++corrida) {
    for (int byte = 0; byte < 256; ++byte) {
      const auto c = static_cast<char>(byte);
      const std::string literal = std::string(corrida, 'Q') + c + "tail\" ,";
      SCOPED_TRACE(::testing::Message() << "byte " << byte << " after " << corrida);
      const Lido lido = Decodificar(literal);
      const bool plano = byte >= 0x20 && byte < 0x80;  // a quote ends it, a backslash starts \t
      if (!plano) {
        EXPECT_EQ(lido.fim, kNpos);
        continue;
      }
      const std::size_t fim = c == '"' ? corrida + 1 : literal.size() - 2;
      ASSERT_EQ(lido.fim, fim);
      EXPECT_EQ(lido.texto, PelaBiblioteca(literal, fim));
    }
  }
}

TEST(PlainJsonStringTest, EscapesAndEndings) {
  struct Caso {
    std::string literal;
    std::optional<std::string> texto;  // none: left to the full reader
  };
  const Caso casos[] = {
      {R"(\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"(a\r\nb")", "a\r\nb"},
      {R"(\r\n")", "\r\n"},
      {R"(\r\t")", "\r\t"},
      {R"(\n\r")", "\n\r"},
      {"\"", ""},
      {"\x7F\"", "\x7F"},
      {R"(\u0041")", std::nullopt},
      {R"(\x")", std::nullopt},
      {R"(\')", std::nullopt},
      {"a\\", std::nullopt},
      {R"(a\r\)", std::nullopt},
      {R"(a\r\n)", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"é\"", std::nullopt},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.literal);
    const Lido lido = Decodificar(caso.literal);
    if (!caso.texto) {
      EXPECT_EQ(lido.fim, kNpos);
      continue;
    }
    EXPECT_EQ(lido.fim, caso.literal.size());
    EXPECT_EQ(lido.texto, *caso.texto);
  }
  // Read from within a text, as a body's second string is.
  EXPECT_EQ(Decodificar(R"("a":"QUJD\r\n"})", 5).texto, "QUJD\r\n");
}

// Lines are expected as long as the last: a line of another length, one
// whose expected end holds something else, or one with another escape is
// read as well as the ones that repeat.
TEST(PlainJsonStringTest, LinesOfOneLengthAndTheOnesThatDiffer) {
  const std::vector<std::vector<std::size_t>> comprimentos = {
      {76, 76, 76, 76},
      {1, 1, 1, 2, 1},
      {31, 31, 32, 32, 33, 33, 31},
      {76, 75, 77, 76, 0, 0, 76, 76},
      {1024, 1024, 1025, 1025, 1024},
      {64, 64, 63, 65, 64},
  };
  const std::vector<std::string> finais = {"", "QUJD", "\\t", "\\\"x"};
  for (const auto& linhas : comprimentos) {
    for (const std::string& intruso : {std::string(), std::string("\\/"), std::string("\\r\\t")}) {
      for (const std::string& final : finais) {
        std::string literal;
        for (std::size_t k = 0; k < linhas.size(); ++k) {
          std::string linha(linhas[k], static_cast<char>('A' + k % 26));
          // Another escape in the third line, at the place the break was expected.
          if (k == 2 && !intruso.empty() && linha.size() >= 2) linha.replace(linha.size() - 2, 2, intruso);
          literal += linha + "\\r\\n";
        }
        literal += final + "\"";
        SCOPED_TRACE(literal.substr(0, 200));
        const Lido lido = Decodificar(literal);
        ASSERT_EQ(lido.fim, literal.size());
        EXPECT_EQ(lido.texto, PelaBiblioteca(literal, literal.size()));
      }
    }
  }
}

}  // namespace
}  // namespace kvt::core
