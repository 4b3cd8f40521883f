/*
 * Checks the in-memory row set by itself, with no connection involved: cursor moves, cell storage,
 * copies, field lookup and conversion on writing and reading. Fields are declared first, then
 * AppendRow adds a row of NULLs and makes it the current one, so the SetValue calls that follow
 * fill it. Cells can also be reached by row and field index without regard to the cursor. Row
 * numbers of the cursor start at 1, while those indexes start at 0.
 */
#include <gtest/gtest.h>

#include "core/db/database_error.h"
#include "core/db/row_set.h"

namespace kvt::core::db {
namespace {

// Shared fixture: keys 1 to 3 with values 10.5, 21 and 31.5. The cursor is left on the last row
// appended, so a test has to position it before reading the current row.
RowSet ThreeCities() {
  RowSet rs;
  rs.AddField({"NCHAVE", DataType::Integer, 0, false, 0});
  rs.AddField({"CNome", DataType::Text, 40, true, 0});
  rs.AddField({"NVALOR", DataType::Decimal, 0, true, 2});
  const char* names[] = {"Curitiba", "Joinville", "Londrina"};
  for (int i = 0; i < 3; ++i) {
    rs.AppendRow();
    rs.SetValue(0, Value(i + 1));
    rs.SetValue("cnome", Value(names[i]));
    rs.SetValue(2, Value(10.5 * (i + 1)));
  }
  return rs;
}

TEST(RowSetTest, CursorWalksForwardAndBack) {
  RowSet rs = ThreeCities();
  std::vector<std::int64_t> seen;
  for (rs.First(); !rs.Eof(); rs.Next()) seen.push_back(rs.AsInteger("NCHAVE"));
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(rs.RecNo(), 3u);  // Next past the end stays on the last row

  seen.clear();
  for (rs.Last(); !rs.Bof(); rs.Prior()) seen.push_back(rs.AsInteger(0));
  EXPECT_EQ(seen, (std::vector<std::int64_t>{3, 2, 1}));
  // Mirror of the forward walk: Prior on the first row raises Bof but stays on row 1.
  EXPECT_EQ(rs.RecNo(), 1u);

  rs.SetRecNo(2);
  EXPECT_EQ(rs.AsText("CNOME"), "Joinville");
  EXPECT_FALSE(rs.Bof());
  EXPECT_FALSE(rs.Eof());
  EXPECT_THROW(rs.SetRecNo(4), DatabaseError);
  EXPECT_THROW(rs.SetRecNo(0), DatabaseError);
  EXPECT_EQ(rs.RecordCount(), 3u);
}

// Rows are stored in blocks; many rows cross block boundaries.
TEST(RowSetTest, ManyRowsKeepTheirValues) {
  RowSet rs;
  rs.AddField({"N", DataType::BigInt});
  rs.AddField({"T", DataType::Text, 10});
  constexpr int kRows = 5000;
  for (int i = 0; i < kRows; ++i) {
    rs.AppendRow();
    rs.SetValue(0, Value(i));
    // Rows 0, 3, 6 and so on never get a text, so their cell stays NULL and reads back as an empty
    // string below.
    if (i % 3) rs.SetValue(1, Value("r" + std::to_string(i)));
  }
  ASSERT_EQ(rs.RecordCount(), std::size_t{kRows});
  int i = 0;
  for (rs.First(); !rs.Eof(); rs.Next(), ++i) {
    ASSERT_EQ(rs.AsInteger(0), i);
    ASSERT_EQ(rs.AsText(1), i % 3 ? "r" + std::to_string(i) : "");
  }
  EXPECT_EQ(i, kRows);
  // Drops the rows but keeps the two fields, so a row can be appended again straight away.
  rs.ClearRows();
  rs.AppendRow();
  EXPECT_TRUE(rs.IsNull(0));  // reused storage starts as NULLs
  EXPECT_EQ(rs.RecordCount(), 1u);
}

TEST(RowSetTest, CopiesAreIndependent) {
  RowSet original = ThreeCities();
  original.SetRecNo(2);
  RowSet copy = original;
  EXPECT_EQ(copy.RecNo(), 2u);
  copy.SetValue("CNOME", Value("Maringá"));
  copy.AppendRow();
  EXPECT_EQ(original.AsText("CNOME"), "Joinville");
  EXPECT_EQ(original.RecordCount(), 3u);
  // AppendRow moved the copy's cursor to its fourth row, so the changed cell is read by index: row
  // 1 is the second one.
  EXPECT_EQ(copy.AsText(1, 1), "Maringá");
  EXPECT_EQ(copy.AsReal(2, 2), 31.5);

  // Reusing a row set with another shape.
  copy.ClearRows();
  // Accepted only because ClearRows emptied the set first; the new field goes after the existing
  // three, at index 3.
  copy.AddField({"EXTRA", DataType::Text, 5});
  copy.AppendRow();
  copy.SetValue("EXTRA", Value("x"));
  EXPECT_EQ(copy.AsText(3), "x");
  EXPECT_TRUE(copy.IsNull(0));
}

TEST(RowSetTest, EmptyRowSetIsAtBothEnds) {
  RowSet rs;
  rs.AddField({"N", DataType::Integer});
  // All four moves run on the same empty set and must leave it as it was, without throwing.
  for (auto move : {&RowSet::First, &RowSet::Last, &RowSet::Next, &RowSet::Prior}) {
    (rs.*move)();
    EXPECT_TRUE(rs.Eof());
    EXPECT_TRUE(rs.Bof());
    EXPECT_EQ(rs.RecNo(), 0u);
  }
  EXPECT_THROW(rs.AsInteger(0), DatabaseError);  // no current row
}

TEST(RowSetTest, FieldNamesIgnoreAsciiCaseOnly) {
  RowSet rs = ThreeCities();
  rs.First();
  // FindField answers -1 for an unknown name, while a getter given one throws.
  EXPECT_EQ(rs.FindField("cNOME"), 1);
  EXPECT_EQ(rs.FindField("NOME"), -1);
  EXPECT_THROW(rs.AsText("NADA"), DatabaseError);
  RowSet accented;
  accented.AddField({"AÇÃO", DataType::Text, 10});
  // The plain letters would match, but Ç and Ã are not folded to ç and ã.
  EXPECT_EQ(accented.FindField("ação"), -1);
  EXPECT_EQ(accented.FindField("AÇÃO"), 0);
  EXPECT_THROW(rs.AddField({"OUTRO", DataType::Text}), DatabaseError);  // rows already there
}

TEST(RowSetTest, ValuesAreConvertedToTheFieldType) {
  RowSet rs;
  rs.AddField({"N", DataType::Integer});
  rs.AddField({"R", DataType::Real});
  rs.AddField({"T", DataType::Text, 20});
  rs.AddField({"D", DataType::Date});
  rs.AddField({"B", DataType::Boolean});
  rs.AddField({"X", DataType::Blob});
  rs.AppendRow();
  rs.SetValue("N", Value("42"));
  rs.SetValue("R", Value("2,5"));
  rs.SetValue("T", Value(1.5));
  // A Date field keeps the day and drops the 10:30.
  rs.SetValue("D", Value::Timestamp(DateTime::FromParts({2024, 5, 17}, {10, 30, 0, 0})));
  rs.SetValue("B", Value("T"));
  rs.SetValue("X", Value("abc"));
  EXPECT_EQ(rs.GetValue("N"), Value(42));
  EXPECT_EQ(rs.GetValue("R"), Value(2.5));
  EXPECT_EQ(rs.GetValue("T"), Value("1,5"));  // regional text
  EXPECT_EQ(rs.GetValue("D"), Value::Date(DateTime::FromDate(2024, 5, 17)));
  EXPECT_EQ(rs.AsText("D"), "17/05/2024");
  EXPECT_EQ(rs.GetValue("B"), Value(true));
  EXPECT_EQ(rs.AsBytes("X"), (Bytes{'a', 'b', 'c'}));
  EXPECT_THROW(rs.SetValue("N", Value("quarenta")), ConversionError);
  EXPECT_EQ(rs.AsInteger("N"), 42);  // a failed set leaves the cell alone

  // Replacing and clearing values of a row in the middle.
  rs.AppendRow();
  rs.SetValue("T", Value("segunda"));
  // The new text is longer than the "1,5" it replaces, and row 1 already holds its own text, which
  // must survive the change.
  rs.SetValue(0, 2, Value("primeira, trocada"));
  rs.SetValue(0, 0, Value());
  EXPECT_EQ(rs.AsText(0, 2), "primeira, trocada");
  EXPECT_EQ(rs.TextView(1, 2), "segunda");
  EXPECT_TRUE(rs.IsNull(0, 0));
  EXPECT_TRUE(rs.IsNull(1, 0));
}

TEST(RowSetTest, GettersReadAcrossTypes) {
  RowSet rs = ThreeCities();
  rs.Last();
  // Rounding half up and half to even both give 32 here, so this does not tell them apart.
  EXPECT_EQ(rs.AsInteger("NVALOR"), 32);  // 31.5 rounds
  EXPECT_DOUBLE_EQ(rs.AsReal("NCHAVE"), 3.0);
  EXPECT_EQ(rs.AsText("NVALOR"), "31,5");
  EXPECT_TRUE(rs.AsBoolean("NCHAVE"));
  EXPECT_THROW(rs.AsInteger("CNOME"), ConversionError);
  EXPECT_EQ(rs.TextView(2, 0), "");  // not a text field
  EXPECT_THROW(rs.AsInteger(5, 0), DatabaseError);
  rs.ClearRows();
  EXPECT_EQ(rs.RecordCount(), 0u);
  EXPECT_EQ(rs.FieldCount(), 3u);
}

}  // namespace
}  // namespace kvt::core::db
