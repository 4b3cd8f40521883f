#include <gtest/gtest.h>

#include <string>

#include "core/text/endereco.h"
#include "core/text/textos.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

TEST(TextosTest, SomenteNumeros) {
  EXPECT_EQ(SomenteNumeros("CPF 123.456.789-09", false), "12345678909");
  EXPECT_EQ(SomenteNumeros("R$ 1.234,56", true), "1234,56");
  EXPECT_EQ(SomenteNumeros("R$ 1.234,56", false), "123456");
  EXPECT_EQ(SomenteNumeros("nº ½ ３", false), "");  // only the ASCII digits count
}

TEST(TextosTest, DigitosPISDropLeadingZeros) {
  EXPECT_EQ(DigitosPIS("012.34567.89-0"), "1234567890");
  EXPECT_EQ(DigitosPIS("1234567890"), "1234567890");
  EXPECT_EQ(DigitosPIS("000"), "");
  EXPECT_EQ(DigitosPIS("sem número"), "");
}

TEST(TextosTest, RemoverAcentosOnlyTheListedLetters) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"àâêôûãõáéíóúçü", "aaeouaoaeioucu"},
      {"ÀÂÊÔÛÃÕÁÉÍÓÚÇÜ", "AAEOUAOAEIOUCU"},
      {"Coração de São João", "Coracao de Sao Joao"},
      {"èìòùñÑ€", "èìòùñÑ€"},  // outside the list: unchanged
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RemoverAcentos(c.text), c.expected) << c.text;
  }
  const std::string broken = "a\xC3\xC3" "b\xE7";  // bytes that are no UTF-8 pass through
  EXPECT_EQ(RemoverAcentos(broken), broken);
}

TEST(TextosTest, ConverterParaASCII) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"Ação à São Tomé", "Acao a Sao Tome"},
      {"ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖØÙÚÛÜÝ", "AAAAAACEEEEIIIINOOOOOOUUUUY"},
      {"àáâãäåçèéêëìíîïñòóôõöøùúûüýÿ", "aaaaaaceeeeiiiinoooooouuuuyy"},
      {"Łódź Škoda Ğ", "Lodz Skoda G"},
      {"Æ ß € 中 😀", "? ? ? ? ?"},            // one "?" per character, not per byte
      {"Jose\xCC\x81", "Jose"},                 // a combining accent is dropped
      {"tab\tand\r\nnew line ~", "tab\tand\r\nnew line ~"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConverterParaASCII(c.text), c.expected) << c.text;
  }
  // Malformed UTF-8: a lone continuation byte, a cut sequence, an overlong
  // slash and an encoded surrogate each become question marks.
  EXPECT_EQ(ConverterParaASCII("a\x80" "b\xC3"), "a?b?");
  EXPECT_EQ(ConverterParaASCII("\xC0\xAF"), "??");
  EXPECT_EQ(ConverterParaASCII("\xED\xA0\x80"), "???");
}

TEST(TextosTest, ObterTipoLogradouro) {
  struct Case {
    const char* text;
    TTipoLogradouro expected;
  };
  const Case cases[] = {
      {"Praça da Sé", tlPraca},
      {"PRAçA XV", tlPraca},
      {"praça e avenida", tlPraca},            // praça wins over avenida
      {"Avenida Paulista", tlAvenida},
      {"AVENIDA BRASIL", tlAvenida},
      {"PRAÇA XV", tlPraca},                   // case and accents folded over the whole text
      {"praca do carmo", tlPraca},
      {"Rua Direita", tlRua},
      {"Rodovia BR-101", tlRua},
      {"", tlRua},
      {"   ", tlRua},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ObterTipoLogradouro(c.text), c.expected) << c.text;
  }
}

TEST(TextosTest, RemoverTipoLogradouroTakesOutTheFirstKindWord) {
  struct Case {
    const char* text;
    TTipoLogradouro tipo;
    const char* expected;
  };
  const Case cases[] = {
      {"Avenida Paulista", tlAvenida, "Paulista"},
      {"PRAÇA XV", tlPraca, "XV"},
      {"Largo da praca Nova", tlPraca, "Largo da Nova"},
      {"Rua da Rua Velha", tlRua, "da Rua Velha"},
      {"Ruas do Porto", tlRua, "Ruas do Porto"},  // a word only when a blank follows
      {"Avenida", tlAvenida, "Avenida"},
      {"", tlRua, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RemoverTipoLogradouro(c.text, c.tipo), c.expected) << c.text;
  }
}

// A client's value inside a message: cut to sixty characters with "…",
// every character a reader could not see shown by a visible mark, so that
// neither a NUL (which ends what()) nor a line break nor a flood of text
// changes the message around it.
TEST(TextosTest, TextoParaMensagemCutsAndShowsWhatCannotBeSeen) {
  struct Caso {
    std::string texto;
    std::string mensagem;
  };
  const std::string sessenta(60, 'x');
  const Caso casos[] = {
      {"TCLIENTES", "TCLIENTES"},
      {sessenta, sessenta},
      {sessenta + "y", sessenta + "…"},
      {std::string(10000, 'n'), std::string(60, 'n') + "…"},
      {std::string(59, 'c') + "çã", std::string(59, 'c') + "ç…"},
      {std::string("nome\0quebrado", 13), "nome[caractere nulo]quebrado"},
      {"linha\r\nnova\tcoluna", R"(linha\x0D\x0Anova\x09coluna)"},
      {"apaga\x7F"
       "c1\xC2\x85"
       "fim",
       R"(apaga\x7Fc1\x85fim)"},
      {"sep\xE2\x80\xA8"
       "ara",
       R"(sep\u2028ara)"},
      {"mei\xC3"
       "o",
       R"(mei\xC3o)"},
      {"José Ação", "José Ação"},
      {"fatura\u202Efdp.exe", R"(fatura\u202Efdp.exe)"},
      {"a\u200Eb\u200Fc\u202Ad\u202Be\u202Cf\u202Dg", R"(a\u200Eb\u200Fc\u202Ad\u202Be\u202Cf\u202Dg)"},
      {"\u2066i\u2067j\u2068k\u2069", R"(\u2066i\u2067j\u2068k\u2069)"},
      {"\u200Dzwj\u2065\u206A", "\u200Dzwj\u2065\u206A"},
  };
  for (const Caso& c : casos) EXPECT_EQ(TextoParaMensagem(c.texto), c.mensagem) << ::testing::PrintToString(c.texto);
}

}  // namespace
}  // namespace kvt::core
