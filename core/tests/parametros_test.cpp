/*
 * Checks a parameter list that makes an entry the first time a name is asked for, and a scanner
 * that turns the :NAME marks of an SQL text into ? and records their names in order. One
 * parameterised test runs the table of SQL cases, starting from a list that already holds a name
 * so that its replacement shows. The closing test turns recording off.
 */
#include <gtest/gtest.h>

#include "core/params/parametros.h"

namespace kvt::core {
namespace {

TEST(ParametrosTest, ParamByNameAddsOnceAndIgnoresAsciiCase) {
  Parametros list;
  Parametro& p = list.ParamByName("EMPRESA");
  p.SetInteger(3);
  EXPECT_EQ(list.size(), 1u);
  // The addresses are compared, not the values: the lookup in another case must give back the same
  // entry, not an equal copy.
  EXPECT_EQ(&list.ParamByName("empresa"), &p);
  EXPECT_EQ(list.ParamByName("Empresa").value.AsInteger(), 3);
  EXPECT_EQ(list.size(), 1u);
  Parametro& other = list.ParamByName("Nome");
  EXPECT_EQ(other.name, "Nome");
  EXPECT_EQ(other.type, DataType::Unknown);
  EXPECT_TRUE(other.IsNull());
  EXPECT_EQ(&list.ParamByName("EMPRESA"), &p);  // references survive appends
}

// Only Ç against ç keeps these two apart: the A and O differ in ASCII case alone, which is
// ignored, and the Ã is the same in both.
TEST(ParametrosTest, NonAsciiLettersAreComparedExactly) {
  Parametros list;
  list.ParamByName("AÇÃO");
  list.ParamByName("açÃo");
  EXPECT_EQ(list.size(), 2u);
}

struct ParseCase {
  const char* sql;
  const char* expected;
  std::vector<std::string> names;
};

class ParseSqlTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseSqlTest, ScansPlaceholders) {
  const ParseCase& c = GetParam();
  Parametros list;
  list.ParamByName("OLD");
  EXPECT_EQ(list.ParseSQL(c.sql, true), c.expected);
  ASSERT_EQ(list.size(), c.names.size());
  for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(list[i].name, c.names[i]);
}

// A name used twice is listed twice, since every ? takes its value by position. Marks inside
// quoted text, comments and q'{...}' literals stay as they are, and a lone carriage return ends a
// -- comment, so :D after it counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSqlTest,
    ::testing::Values(
        ParseCase{"SELECT * FROM T WHERE A = :A AND B = :B", "SELECT * FROM T WHERE A = ? AND B = ?", {"A", "B"}},
        ParseCase{"WHERE H = '12:30' AND X = :X", "WHERE H = '12:30' AND X = ?", {"X"}},
        ParseCase{"SELECT a::b, :C", "SELECT a:b, ?", {"C"}},
        ParseCase{"WHERE A = :\"MY NAME\" + 1", "WHERE A = ? + 1", {"MY NAME"}},
        // A name ends where the engine's word ends.
        ParseCase{"WHERE :A=1", "WHERE ?=1", {"A"}}, ParseCase{"X = :A+:B||:C$1.D", "X = ?+?||?.D", {"A", "B", "C$1"}},
        ParseCase{"WHERE A = 'open :X", "WHERE A = 'open :X", {}},
        ParseCase{"VALUES (:A,:B);", "VALUES (?,?);", {"A", "B"}},
        ParseCase{"X = :A OR Y = :A", "X = ? OR Y = ?", {"A", "A"}},
        // A colon not glued to a name is left to the engine.
        ParseCase{"X = :)", "X = :)", {}}, ParseCase{"X = : A", "X = : A", {}},
        ParseCase{"X = :'unclosed name", "X = :'unclosed name", {}}, ParseCase{"X = :\"open", "X = ?", {"open"}},
        // A backtick is no quote to the engine.
        ParseCase{"X = :A\r\nAND Y = `:B` AND Z = :Z", "X = ?\r\nAND Y = `?` AND Z = ?", {"A", "B", "Z"}},
        ParseCase{"X = :A /* :B */ -- :C\r:D q'{:E}' ':F'", "X = ? /* :B */ -- :C\r? q'{:E}' ':F'", {"A", "D"}},
        ParseCase{"", "", {}}));

TEST(ParametrosTest, ParseWithoutCreateKeepsTheList) {
  Parametros list;
  list.ParamByName("KEEP");
  EXPECT_EQ(list.ParseSQL("A = :B", false), "A = ?");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "KEEP");
}

}  // namespace
}  // namespace kvt::core
