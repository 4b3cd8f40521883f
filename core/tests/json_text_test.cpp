#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <random>
#include <string>

#include "core/json/json_text.h"
#include "core/types/regional.h"

namespace kvt::core {
namespace {

std::string Quoted(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

TEST(JsonTextTest, StringsAreEscapedAndAlwaysValidJson) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"simples", "\"simples\""},
      {"aspas \" e barra \\", "\"aspas \\\" e barra \\\\\""},
      {"linha\r\nnova\tcoluna", "\"linha\\r\\nnova\\tcoluna\""},
      {std::string("nulo\0fim", 8), "\"nulo\\u0000fim\""},
      {"\x01\x1f\b\f", "\"\\u0001\\u001f\\b\\f\""},
      {"ação €𝄞 / DEL\x7f", "\"ação €𝄞 / DEL\x7f\""},
      // Bytes that are not UTF-8: a Latin-1 "ã", a lone continuation byte,
      // a cut sequence at the end, an overlong "/" and a surrogate half.
      {"S\xe3o", "\"S\xEF\xBF\xBDo\""},
      {"a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"fim\xc3", "\"fim\xEF\xBF\xBD\""},
      {"\xc0\xaf", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    const std::string out = Quoted(c.input);
    EXPECT_EQ(out, c.expected) << c.input;
    // What a text takes on the wire is told without writing it.
    EXPECT_EQ(TamanhoJsonEscapado(c.input) + 2, out.size()) << c.input;
    // nlohmann's parser rejects invalid UTF-8 and unescaped controls.
    EXPECT_TRUE(nlohmann::json::accept(out)) << out;
  }
  EXPECT_EQ(nlohmann::json::parse(Quoted("x\"\\\n\x01y")).get<std::string>(), "x\"\\\n\x01y");
}

TEST(JsonTextTest, RealsUseFifteenDigitsAndAPoint) {
  struct Case {
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {0.1, "0.1"},
      {100.0, "100"},
      {1.0 / 3, "0.333333333333333"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {1.5e20, "1.5E20"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {-1e-7, "-1E-7"},
      {12.3456789, "12.3456789"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendJsonReal(out, c.value);
    EXPECT_EQ(out, c.expected) << c.value;
    EXPECT_NEAR(nlohmann::json::parse(out).get<double>(), c.value, std::fabs(c.value) * 1e-14);
  }
  for (double special : {NAN, INFINITY, -INFINITY}) {
    std::string out;
    AppendJsonReal(out, special);
    EXPECT_EQ(out, "null");
  }
}

// The JSON number and the regional text of a real are the same digits,
// whatever the value: clients compare both.
TEST(JsonTextTest, RealsMatchTheRegionalTextWithAPoint) {
  RegionalFormat point;
  point.decimalSeparator = '.';
  // Typed amounts (whole ten-thousandths) and values just off them.
  for (long long units : {1LL, 5LL, 10LL, 123LL, 1000LL, 99999LL, 123456789LL, 999999999999999LL}) {
    for (double scale : {1.0, 10.0, 100.0, 1000.0, 10000.0}) {
      for (double value : {units / scale, -units / scale, std::nextafter(units / scale, 1e300)}) {
        std::string out;
        AppendJsonReal(out, value);
        ASSERT_EQ(out, point.FormatFloat(value)) << value;
      }
    }
  }
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-12, 22);
  for (int i = 0; i < 20000; ++i) {
    const double value = mantissa(random) * std::pow(10.0, exponent(random));
    std::string out;
    AppendJsonReal(out, value);
    ASSERT_EQ(out, point.FormatFloat(value)) << value;
  }
}

// Every byte value at every place of a text: the block-wise scan must see
// each one wherever it falls.
TEST(JsonTextTest, EveryByteAtEveryPlace) {
  for (std::size_t place = 0; place < 40; ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string text(40, 'a');
      text[place] = static_cast<char>(byte);
      std::string expected = text;
      if (byte >= 0x80) expected.replace(place, 1, "\xEF\xBF\xBD");  // a lone byte is no UTF-8
      const std::string out = Quoted(text);
      ASSERT_TRUE(nlohmann::json::accept(out)) << place << " " << byte;
      ASSERT_EQ(TamanhoJsonEscapado(text) + 2, out.size()) << place << " " << byte;
      ASSERT_EQ(nlohmann::json::parse(out).get<std::string>(), expected) << place << " " << byte;
    }
  }
}

// Long texts are escaped in steps; a character cut by a step's end must
// come out whole.
TEST(JsonTextTest, LongTextsKeepEveryCharacter) {
  std::string text;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string piece = i % 5 == 0 ? "ção\"\n" : (i % 7 == 0 ? "𝄞\x01" : "texto ");
    text += piece;
    expected += piece;
    if (i % 11 == 0) {
      text += "\xff";
      expected += "\xEF\xBF\xBD";
    }
  }
  for (std::size_t shift = 0; shift < 4; ++shift) {
    const std::string shifted = std::string(shift, 'a') + text;
    const std::string out = Quoted(shifted);
    EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), std::string(shift, 'a') + expected) << shift;
  }
}

TEST(JsonTextTest, Integers) {
  std::string out;
  AppendJsonInteger(out, -9223372036854775807LL - 1);
  out += ",";
  AppendJsonInteger(out, 42);
  EXPECT_EQ(out, "-9223372036854775808,42");
}

}  // namespace
}  // namespace kvt::core
