/*
 * Checks the two ways binary content travels in JSON: as an array holding the decimal byte values
 * in one text plus their count, and as a text with one character per byte. Each form is tested in
 * both directions, then with input that must be refused with a message naming the field and the
 * reason. The last test ties both forms to the function that predicts their written size.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/json/anexo_json.h"
#include "core/json/json_text.h"
#include "core/types/value.h"

namespace kvt::core {
namespace {

using nlohmann::json;

TEST(AnexoJsonTest, FiveBytesRoundTrip) {
  const Bytes bytes = {1, 2, 3, 4, 5};
  const std::string text = ArquivoToJson(bytes);
  EXPECT_EQ(text, R"(["1, 2, 3, 4, 5",5])");
  EXPECT_EQ(JSonToArquivo(json::parse(text)), bytes);
  EXPECT_EQ(JSonToArquivo(nlohmann::ordered_json::parse(text)), bytes);
}

TEST(AnexoJsonTest, EmptyAndFullRangeContent) {
  EXPECT_EQ(ArquivoToJson({}), R"(["",0])");
  EXPECT_TRUE(JSonToArquivo(json::parse(R"(["",0])")).empty());

  // Each of the 256 byte values occurs once, so a value lost or altered in either direction shows
  // up.
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(JSonToArquivo(json::parse(ArquivoToJson(all))), all);
}

TEST(AnexoJsonTest, ValuesSplitAtCommasAndBlanks) {
  EXPECT_EQ(JSonToArquivo(json::parse(R"(["7,8 9 ,  10",4])")), (Bytes{7, 8, 9, 10}));
  // The count may also be an integer written as text.
  EXPECT_EQ(JSonToArquivo(json::parse(R"(["255", "1"])")), (Bytes{255}));
}

TEST(AnexoJsonTest, BrokenArraysAreRefusedWithTheirReason) {
  struct Case {
    const char* json;
    const char* reason;
  };
  // The limit is 32 * 1024 * 1024 = 33554432, so the ninth case is one byte too many. The count in
  // the tenth is 2^64 - 1, beyond the signed 64-bit range, and must be refused as too large
  // instead of turning negative. Both have no values, so the limit is reported before the
  // mismatch.
  const Case cases[] = {
      {R"(["1, 2, 3",5])", "a quantidade informada (5) não confere com os 3 valores"},
      {R"(["1, 2, 3",2])", "a quantidade informada (2) não confere com os 3 valores"},
      {R"(["1, 256",2])", "o valor '256' não é um byte (0 a 255)"},
      {R"(["1, -1",2])", "o valor '-1' não é um byte (0 a 255)"},
      {R"(["1, x",2])", "o valor 'x' não é um byte (0 a 255)"},
      {R"(["1",-1])", "a quantidade de bytes não pode ser negativa"},
      {R"(["1","um"])", "a quantidade de bytes não é um número inteiro"},
      {R"(["1",1.5])", "a quantidade de bytes não é um número inteiro"},
      {R"(["",33554433])", "a quantidade de 33554433 bytes excede o limite de 33554432 bytes"},
      {R"(["",18446744073709551615])", "excede o limite"},
      {R"(["1"])", "o anexo deve ser um vetor [valores, quantidade]"},
      {R"({"a":1})", "o anexo deve ser um vetor [valores, quantidade]"},
      {R"([[1],1])", "os valores do anexo devem ser um texto"},
  };
  for (const Case& c : cases) {
    try {
      JSonToArquivo(json::parse(c.json), "FOTO");
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const ConversionError& e) {
      EXPECT_NE(std::string(e.what()).find("O anexo do campo FOTO é inválido"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(JSonToArquivo(json::parse(R"(["1",2])")), ConversionError);
}

TEST(AnexoJsonTest, BinaryTextIsOneCharacterPerByte) {
  // The length is passed because the text begins with a NUL, which would end a plain literal.
  // Bytes from 128 up take two UTF-8 bytes: 233 is U+00E9, written C3 A9.
  EXPECT_EQ(TextoDosBytes(Bytes{0, 65, 128, 233, 255}), std::string("\0A\xC2\x80\xC3\xA9\xC3\xBF", 8));
  EXPECT_EQ(BytesDoTexto(std::string("\0A\xC2\x80\xC3\xA9\xC3\xBF", 8)), (Bytes{0, 65, 128, 233, 255}));
  EXPECT_EQ(BytesDoTexto("Jo\xC3\xA3o"), (Bytes{'J', 'o', 0xE3, 'o'}));
  EXPECT_TRUE(BytesDoTexto("").empty());
}

TEST(AnexoJsonTest, BinaryTextRefusesCharactersThatAreNoByte) {
  struct Case {
    std::string texto;
    const char* posicao;
  };
  // Positions count from one and point at the start of the failing character: after "ab" the cut
  // sequence is at 3.
  const Case cases[] = {
      {"a\xE2\x82\xAC", "posição 2"},  // U+20AC
      {"\xC4\x80", "posição 1"},       // U+0100
      {"ab\xC3", "posição 3"},         // cut short
      {"\xC3(", "posição 1"},          // no continuation byte
      {"\xA9", "posição 1"},           // a lone continuation byte
      {"\xC0\x80", "posição 1"},       // an overlong zero
  };
  for (const Case& c : cases) {
    try {
      BytesDoTexto(c.texto, "MLOGO");
      ADD_FAILURE() << c.posicao;
    } catch (const ConversionError& e) {
      EXPECT_NE(std::string(e.what()).find("MLOGO"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.posicao), std::string::npos) << e.what();
    }
    // This variant reports the same refusals as an empty optional instead of an exception.
    EXPECT_FALSE(BytesDoTextoSeCouber(c.texto).has_value()) << c.posicao;
  }
}

// The size of a binary value in a dataset is told without writing it, in
// either of its forms.
TEST(AnexoJsonTest, TheSizeOfABinaryValueIsWhatItsWriterWrites) {
  // The third list sits where the decimal width changes: 12 digits, 10 characters of separators
  // and 6 around them make 28. The fourth holds bytes that need escapes or two UTF-8 bytes in the
  // text form.
  const Bytes casos[] = {{}, {7}, {0, 9, 10, 99, 100, 255}, {'"', '\\', '\n', 1, 0x7f, 0x80, 0xc3, 0xff}};
  for (const Bytes& bytes : casos) {
    EXPECT_EQ(TamanhoJsonBinario(bytes, true), ArquivoToJson(bytes).size()) << bytes.size();
    std::string texto;
    AppendJsonString(texto, TextoDosBytes(bytes));
    EXPECT_EQ(TamanhoJsonBinario(bytes, false), texto.size()) << bytes.size();
  }
}

}  // namespace
}  // namespace kvt::core
