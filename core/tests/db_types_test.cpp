/*
 * Checks how values pass between the program and each column type of one wide table. Values are
 * bound as parameters, inserted, read back through a query and compared, covering ordinary values,
 * limits, NULLs, large blobs and thousands of rows. Other tests make sure that what a column
 * cannot hold is refused with nothing stored, and that the field definitions of a result match the
 * declared columns.
 */
#include <gtest/gtest.h>

#include "core/db/connection.h"
#include "core/db/database_error.h"
#include "core/tests/db_test_schema.h"

namespace kvt::core::db {
namespace {

class ColumnTypesTest : public kvt::teste::DatabaseTest {
 protected:
  kvt::teste::TestSchema Schema() const override { return DbTestSchema(); }
};

// 300 rounds of 256 values make 76800 bytes, more than the 65535 that fit in one Firebird blob
// segment, so the content has to be split on its way in and joined on its way out.
Bytes AllByteValues() {
  Bytes b;
  for (int round = 0; round < 300; ++round) {
    for (int v = 0; v < 256; ++v) b.push_back(static_cast<std::uint8_t>(v));
  }
  return b;
}

// Each repetition is 21 bytes in UTF-8, so the loop stops at 100002. A cut at 65535 bytes falls
// inside the two bytes of an ú, which shows whether pieces are joined before the text is
// interpreted.
std::string LongText() {
  std::string t;
  while (t.size() < 100000) t += "Observação número ";
  return t;
}

// Binds a value into one column, reads it back and compares.
TEST_F(ColumnTypesTest, EveryColumnTypeRoundTrips) {
  // The expected value is separate because some columns change what they are given: a text bound
  // to a numeric column comes back as a number, and a timestamp bound to a date loses its time.
  struct Case {
    const char* column;
    Value bound;
    Value expected;
  };
  const DateTime leapDay = DateTime::FromDate(2024, 2, 29);
  // Some entries sit on a limit: -32768 and 2147483647 are ends of the 16-bit and 32-bit ranges.
  // 9007199254740993 is 2^53 + 1, which a double cannot represent, so it comes back right only if
  // the value never passes through one.
  const Case cases[] = {
      {"NPEQUENO", Value(-32768), Value(-32768)},
      {"NPEQUENO", Value("123"), Value(123)},
      {"NINTEIRO", Value(2147483647), Value(2147483647)},
      {"NGRANDE", Value(std::int64_t{9007199254740993}), Value(std::int64_t{9007199254740993})},
      {"NREAL", Value(1234.5678), Value(1234.5678)},
      {"NREAL", Value("1234,5"), Value(1234.5)},  // regional text
      {"NFLUTUANTE", Value(0.5), Value(0.5)},
      {"NVALOR", Value(1234.56), Value(1234.56)},
      {"NVALOR", Value(3), Value(3.0)},
      {"NVALOR", Value("10,5"), Value(10.5)},
      {"NTAXA", Value(-0.1235), Value(-0.1235)},
      {"CSIGLA", Value("AB"), Value("AB")},  // CHAR padding trimmed
      {"CSIGLA", Value("ção"), Value("ção")},
      {"CNOME", Value("São Paulo  "), Value("São Paulo  ")},  // VARCHAR kept as stored
      {"CNOME", Value(42), Value("42")},
      {"DDATA", Value::Date(leapDay), Value::Date(leapDay)},
      {"DDATA", Value("31/12/2023"), Value::Date(DateTime::FromDate(2023, 12, 31))},
      {"DDATA", Value::Timestamp(leapDay + 0.5), Value::Date(leapDay)},
      {"HHORA", Value::Time(DateTime::FromTime(13, 45, 30, 250)), Value::Time(DateTime::FromTime(13, 45, 30, 250))},
      {"DMOMENTO", Value::Timestamp(DateTime::FromParts({2024, 2, 29}, {23, 59, 59, 123})),
       Value::Timestamp(DateTime::FromParts({2024, 2, 29}, {23, 59, 59, 123}))},
      {"DMOMENTO", Value::Timestamp(DateTime::FromParts({1900, 1, 1}, {10, 0, 0, 0})),
       Value::Timestamp(DateTime::FromParts({1900, 1, 1}, {10, 0, 0, 0}))},
      // The zero date with a time of day: a time kept in a timestamp column.
      {"DMOMENTO", Value::Timestamp(DateTime::FromTime(10, 0)), Value::Timestamp(DateTime::FromTime(10, 0))},
      {"LATIVO", Value(true), Value(true)},
      {"LATIVO", Value("F"), Value(false)},
      {"MOBS", Value(LongText()), Value(LongText())},
      {"MOBS", Value(""), Value("")},
      {"BARQUIVO", Value(AllByteValues()), Value(AllByteValues())},
  };
  auto c = pool().Acquire();
  int key = 0;
  for (const Case& k : cases) {
    // Names the failing case; the text is cut because some bound values run to about 100000 bytes.
    SCOPED_TRACE(std::string(k.column) + " <- " + k.bound.AsText().substr(0, 40));
    Parametros p;
    // A fresh key for each case, so the query by key finds just the row inserted in this round.
    p.ParamByName("K").SetInteger(++key);
    p.ParamByName("V") = k.bound;
    c->Execute(std::string("INSERT INTO TTIPOS (NCHAVE, ") + k.column + ") VALUES (:K, :V)", &p);
    const RowSet rs = c->Query(std::string("SELECT ") + k.column + " FROM TTIPOS WHERE NCHAVE = :K", &p);
    ASSERT_EQ(rs.RecordCount(), 1u);
    EXPECT_EQ(rs.GetValue(0), k.expected) << rs.GetValue(0).AsText();
  }
}

// A date the business cannot mean is refused, never stored as another year.
TEST_F(ColumnTypesTest, DatesOutsideTheAcceptedRangeAreRefused) {
  auto c = pool().Acquire();
  // One date too early, one too late and one far beyond any calendar year in use. The round trip
  // test stores a date in 1900, so the lower limit lies between 1850 and that.
  const Value fora[] = {Value::Timestamp(DateTime::FromParts({1850, 1, 1}, {10, 0, 0, 0})),
                        Value::Date(DateTime::FromDate(2200, 1, 1)), Value::Date(DateTime(-1e9))};
  for (const Value& v : fora) {
    Parametros p;
    p.ParamByName("V") = v;
    // Caught by hand instead of with EXPECT_THROW because the message matters as well: a
    // DatabaseError for some other reason must not pass as a range refusal.
    try {
      c->Execute("INSERT INTO TTIPOS (NCHAVE, DMOMENTO) VALUES (1, :V)", &p);
      ADD_FAILURE() << "stored " << v.AsDateTime().Serial();
    } catch (const DatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("fora da faixa aceita"), std::string::npos) << e.what();
    }
  }
  // The attempts all use key 1, so this also confirms that none of them left a row behind.
  EXPECT_EQ(c->ScalarInteger("SELECT COUNT(*) FROM TTIPOS"), 0);
}

TEST_F(ColumnTypesTest, NullsRoundTripInEveryColumn) {
  auto c = pool().Acquire();
  Parametros p;
  const char* columns[] = {"NPEQUENO", "NINTEIRO", "NGRANDE", "NREAL", "NFLUTUANTE", "NVALOR", "NTAXA", "CSIGLA",
                           "CNOME", "DDATA", "HHORA", "DMOMENTO", "LATIVO", "MOBS", "BARQUIVO"};
  // The column list and the marker list grow together, each marker named after its column:
  // "NCHAVE, NPEQUENO" pairs with "1, :NPEQUENO".
  std::string insert = "INSERT INTO TTIPOS (NCHAVE";
  std::string values = ") VALUES (1";
  for (const char* col : columns) {
    insert += std::string(", ") + col;
    values += std::string(", :") + col;
    p.ParamByName(col).Clear();
  }
  c->Execute(insert + values + ")", &p);
  const RowSet rs = c->Query("SELECT * FROM TTIPOS");
  ASSERT_EQ(rs.RecordCount(), 1u);
  // Starts at 1 because field 0 is the key, the one column given a value.
  for (std::size_t i = 1; i < rs.FieldCount(); ++i) {
    SCOPED_TRACE(rs.Field(i).name);
    EXPECT_TRUE(rs.IsNull(i));
    // The typed getters turn NULL into 0 or an empty text, so only IsNull tells it from a stored
    // zero.
    EXPECT_EQ(rs.AsInteger(i), 0);
    EXPECT_EQ(rs.AsText(i), "");
    EXPECT_TRUE(rs.GetValue(i).IsNull());
  }
}

TEST_F(ColumnTypesTest, LargeResultsKeepEveryRow) {
  auto c = pool().Acquire();
  c->Execute(
      "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3000) DO BEGIN "
      "INSERT INTO TTIPOS (NCHAVE, CNOME, NVALOR) VALUES (:I, 'linha ' || :I, IIF(MOD(:I, 7) = 0, NULL, :I / 4.00)); "
      "I = I + 1; END END");
  Parametros p;
  p.ParamByName("DESDE").SetInteger(2);
  const RowSet rs = c->Query("SELECT NCHAVE, CNOME, NVALOR FROM TTIPOS WHERE NCHAVE >= :DESDE ORDER BY NCHAVE", &p);
  // Keys 2 to 3000, both included.
  ASSERT_EQ(rs.RecordCount(), 2999u);
  for (std::size_t row = 0; row < rs.RecordCount(); ++row) {
    // Row indexes start at 0 and keys at 2; the ORDER BY in the query is what makes this mapping
    // hold. The first NULL is thus at row 5, key 7.
    const std::int64_t key = static_cast<std::int64_t>(row) + 2;
    ASSERT_EQ(rs.AsInteger(row, 0), key);
    ASSERT_EQ(rs.TextView(row, 1), "linha " + std::to_string(key));
    ASSERT_EQ(rs.IsNull(row, 2), key % 7 == 0);
    if (key % 7 != 0) {
      ASSERT_EQ(rs.AsReal(row, 2), static_cast<double>(key) / 4.0);  // quarters are exact in NUMERIC(15,2)
    }
  }
}

TEST_F(ColumnTypesTest, FieldDefinitionsDescribeTheColumns) {
  struct Expected {
    const char* name;
    DataType type;
    int size;
    int scale;
    bool nullable;
  };
  // Size is filled in just for the CHAR and VARCHAR columns and scale just for the decimals; both
  // are 0 elsewhere, memo and blob included.
  const Expected expected[] = {
      {"NCHAVE", DataType::Integer, 0, 0, false}, {"NPEQUENO", DataType::SmallInt, 0, 0, true},
      {"NGRANDE", DataType::BigInt, 0, 0, true},  {"NREAL", DataType::Real, 0, 0, true},
      {"NFLUTUANTE", DataType::Real, 0, 0, true}, {"NVALOR", DataType::Decimal, 0, 2, true},
      {"NTAXA", DataType::Decimal, 0, 4, true},   {"CSIGLA", DataType::Text, 6, 0, true},
      {"CNOME", DataType::Text, 40, 0, true},     {"DDATA", DataType::Date, 0, 0, true},
      {"HHORA", DataType::Time, 0, 0, true},      {"DMOMENTO", DataType::DateTime, 0, 0, true},
      {"LATIVO", DataType::Boolean, 0, 0, true},  {"MOBS", DataType::Memo, 0, 0, true},
      {"BARQUIVO", DataType::Blob, 0, 0, true},
  };
  auto c = pool().Acquire();
  // The table is empty, so the definitions must come from the statement itself and not from any
  // row.
  const RowSet rs = c->Query("SELECT * FROM TTIPOS");
  EXPECT_EQ(rs.RecordCount(), 0u);
  EXPECT_EQ(rs.FieldCount(), 16u);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    // Looked up by name, so the list above need not follow the order of the table.
    const FieldDef& f = rs.Field(rs.FieldIndex(e.name));
    EXPECT_EQ(f.type, e.type) << DataTypeName(f.type);
    EXPECT_EQ(f.size, e.size);
    EXPECT_EQ(f.scale, e.scale);
    EXPECT_EQ(f.nullable, e.nullable);
  }
}

TEST_F(ColumnTypesTest, ValuesThatDoNotFitTheirColumnAreRefused) {
  struct Case {
    const char* column;
    Value bound;
  };
  // Several are barely too much: 32768 is one past the 16-bit limit, and "SETE CH" has seven
  // characters for a column of six. 1e17 with two decimals becomes 1e19, above the 9.2e18 or so of
  // a 64-bit integer. "1e3" is refused because exponent notation is not taken as integer text.
  const Case cases[] = {
      {"NPEQUENO", Value(32768)},  {"NINTEIRO", Value(3e9)},        {"NVALOR", Value(1e17)},
      {"LATIVO", Value("talvez")}, {"HHORA", Value("25:00:00")},    {"CSIGLA", Value("SETE CH")},
      {"NGRANDE", Value("1e3")},
  };
  auto c = pool().Acquire();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.column);
    Parametros p;
    p.ParamByName("V") = k.bound;
    EXPECT_THROW(c->Execute(std::string("INSERT INTO TTIPOS (NCHAVE, ") + k.column + ") VALUES (1, :V)", &p),
                 DatabaseError);
  }
  // A refused value must not leave a row with the column empty or cut short.
  EXPECT_EQ(c->ScalarInteger("SELECT COUNT(*) FROM TTIPOS"), 0);
}

}  // namespace
}  // namespace kvt::core::db
