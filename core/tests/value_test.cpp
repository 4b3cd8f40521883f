/*
 * Checks how a Value of one kind reads as another, and which texts are refused with
 * ConversionError. Texts follow the regional format, with a decimal comma and day/month/year
 * dates, though ISO dates are read as well. Flags have two readings: AsBoolean takes whatever it
 * does not know as false, while LerLogico and LogicoDoValor return nullopt for it and ExigirLogico
 * throws, naming the field.
 */
#include <gtest/gtest.h>

#include "core/types/logico.h"
#include "core/types/value.h"

namespace kvt::core {
namespace {

TEST(ValueTest, NullReadsAsEmptyValues) {
  const Value v;
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.AsInteger(), 0);
  EXPECT_EQ(v.AsReal(), 0.0);
  EXPECT_EQ(v.AsText(), "");
  EXPECT_FALSE(v.AsBoolean());
  EXPECT_TRUE(v.AsBytes().empty());
}

TEST(ValueTest, TextConversionsUseTheRegionalFormat) {
  EXPECT_EQ(Value("42").AsInteger(), 42);
  EXPECT_EQ(Value(" -7 ").AsInteger(), -7);
  EXPECT_THROW(Value("4,5").AsInteger(), ConversionError);
  EXPECT_THROW(Value("abc").AsInteger(), ConversionError);
  EXPECT_DOUBLE_EQ(Value("4,5").AsReal(), 4.5);
  // The point is not a decimal mark here, and it is refused instead of being skipped as a
  // thousands separator.
  EXPECT_THROW(Value("4.5").AsReal(), ConversionError);
  EXPECT_EQ(Value(4.5).AsText(), "4,5");
  EXPECT_EQ(Value::Date(DateTime::FromDate(2024, 1, 31)).AsText(), "31/01/2024");
  // A serial counts days from 30/12/1899, which makes 31/01/2024 day 45322.
  EXPECT_EQ(Value("31/01/2024").AsDateTime().Serial(), 45322.0);
  EXPECT_THROW(Value("2024-13-01").AsDateTime(), ConversionError);
  EXPECT_EQ(Value("2024-01-31").AsDateTime().Serial(), 45322.0);
  EXPECT_THROW(Value("0001-01-01").AsDateTime(), ConversionError);  // no year 1, and no 01:01:01 either
  EXPECT_EQ(Value("10:30").AsDateTime().Serial(), DateTime::FromTime(10, 30).Serial());
}

TEST(ValueTest, FlagsReadTrueForTheSystemsTexts) {
  for (const char* t : {"T", "1", "S", "true", "t"}) EXPECT_TRUE(Value(t).AsBoolean()) << t;
  for (const char* t : {"F", "0", "N", "", "x"}) EXPECT_FALSE(Value(t).AsBoolean()) << t;
  EXPECT_TRUE(Value(1).AsBoolean());
  EXPECT_EQ(Value(true).AsInteger(), 1);
}

// Every door reads a flag the same way, and a text that spells none is
// refused naming the field instead of read as false.
TEST(ValueTest, OneReadingOfAFlag) {
  for (const char* t : {"true", "TRUE", "True", "t", "T", "s", "S", "1", " T "}) {
    EXPECT_EQ(LerLogico(t), true) << t;
  }
  for (const char* t : {"false", "FALSE", "False", "f", "F", "n", "N", "0"}) EXPECT_EQ(LerLogico(t), false) << t;
  // Blanks around a flag are ignored, but the rest must match one spelling in full: "TT" fails
  // although it starts with T.
  for (const char* t : {"", "x", "2", "-1", "sim", "yes", "TT", "1,0", "verdadeiro"}) {
    EXPECT_EQ(LerLogico(t), std::nullopt) << t;
  }
  EXPECT_EQ(LogicoDoValor(Value(1)), true);
  EXPECT_EQ(LogicoDoValor(Value(0.0)), false);
  // Among numbers only 0 and 1 are flags; 2 is not taken as true.
  EXPECT_EQ(LogicoDoValor(Value(2)), std::nullopt);
  EXPECT_EQ(LogicoDoValor(Value()), std::nullopt);
  try {
    (void)ExigirLogico(Value("verdade"), "LATIVO");
    ADD_FAILURE() << "a text that spells no flag passed";
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(),
                 "O valor 'verdade' do campo LATIVO não é um valor lógico: use true ou false, T ou F, S ou N, 1 ou 0.");
  }
}

TEST(ValueTest, KindsAndEquality) {
  EXPECT_EQ(Value(3).kind(), ValueKind::Integer);
  // Time keeps only the fraction of the serial, 1.5 giving 0.5; Date keeps only the whole days,
  // 10.75 giving 10.
  EXPECT_EQ(Value::Time(DateTime(1.5)).AsDateTime().Serial(), 0.5);
  EXPECT_EQ(Value::Date(DateTime(10.75)).AsDateTime().Serial(), 10.0);
  EXPECT_EQ(Value("a"), Value(std::string("a")));
  // The kind takes part in equality: true reads as the integer 1, yet the two values differ.
  EXPECT_NE(Value(1), Value(true));
  EXPECT_EQ(Value(Bytes{1, 2}).AsBytes().size(), 2u);
}

}  // namespace
}  // namespace kvt::core
