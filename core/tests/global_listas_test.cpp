/*
 * Checks how lists are cut from text and joined back into it, as text pieces and as integers. The
 * integer splitter is tested on the same kind of cuts as the text splitter, plus the conversion of
 * each piece, and the last test feeds a joined text back into the splitter to get the same list.
 */
#include <gtest/gtest.h>

#include "core/types/value.h"
#include "core/text/listas.h"

namespace kvt::core {
namespace {

TEST(SepararTextoTest, SplitsAtEachSeparator) {
  struct Case {
    const char* text;
    const char* separator;
    TMatrizTexto pieces;
  };
  // An empty text gives no piece at all, while "a," gives two, the second one empty. Each cut
  // skips one character, so in a;-b;-c the dash stays with its piece.
  const Case cases[] = {
      {"", ",", {}},
      {"a", ",", {"a"}},
      {"a,,b", ",", {"a", "", "b"}},
      {"a, b", ",", {"a", "b"}},                 // leading blanks of a piece go
      {"a ,\t\r\n b ", ",", {"a ", "b "}},       // trailing ones stay
      {"a,", ",", {"a", ""}},
      {",a", ",", {"", "a"}},
      {" a", ",", {" a"}},                        // the first piece is not trimmed
      {"1;2;3", ";", {"1", "2", "3"}},
      {"a, b, c", ", ", {"a", "b", "c"}},         // the blank of the separator is trimmed away
      {"a;-b;-c", ";-", {"a", "-b", "-c"}},       // a longer separator leaves its tail behind
      {"a,b", "", {"a,b"}},
      {"São,Paulo", ",", {"São", "Paulo"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SepararTexto(c.text, c.separator), c.pieces) << '"' << c.text << '"';
  }
}

TEST(SepararInteirosTest, ConvertsEachPieceOrFails) {
  EXPECT_EQ(SepararInteiros("1, 22,-3,+4", ","), (TMatrizInteiro{1, 22, -3, 4}));
  EXPECT_EQ(SepararInteiros("", ","), TMatrizInteiro{});
  EXPECT_EQ(SepararInteiros("2147483647,-2147483648", ","), (TMatrizInteiro{2147483647, -2147483648}));
  // A trailing comma leaves an empty piece, which is no integer; 2147483648 is one above the
  // largest accepted value.
  const char* bad[] = {"1,,2", "1,", "1,x", "1.5", "1,2147483648", "1;2"};
  for (const char* text : bad) {
    EXPECT_THROW(SepararInteiros(text, ","), ConversionError) << text;
  }
  try {
    SepararInteiros("7,abc", ",");
    FAIL();
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "'abc' não é um valor inteiro válido");
  }
}

TEST(JuntarTest, JoinsWithoutLeadingSeparators) {
  EXPECT_EQ(JuntarTextos({"", "x", "y"}, ","), "x,y");
  EXPECT_EQ(JuntarTextos({"", "", "x"}, ", "), "x");
  EXPECT_EQ(JuntarTextos({"x", "", "y"}, ","), "x,,y");  // only leading empties vanish
  EXPECT_EQ(JuntarTextos({}, ","), "");
  EXPECT_EQ(JuntarInteiros({1, -2, 30}, ",", "0"), "1,-2,30");
  // The third argument is the text returned for an empty list.
  EXPECT_EQ(JuntarInteiros({}, ",", "0"), "0");
  EXPECT_EQ(SepararTexto(JuntarTextos({"a", "b", "c"}, ","), ","), (TMatrizTexto{"a", "b", "c"}));
}

}  // namespace
}  // namespace kvt::core
