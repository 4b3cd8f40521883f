/*
 * Checks how a RowSet becomes dataset JSON and is read back. The JSON is an array of two parts, an
 * object that gives a type code and a size for each field and an array of rows, and values are
 * matched to fields by position. The fixture tests write one row of each type and compare the
 * text, the delta of the same row and the rows read back. The remaining tests cover row limits,
 * long values, appending to a buffer, and a reader that accepts loose descriptions but leaves its
 * target's fields alone when the input is broken.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/json/anexo_json.h"
#include "core/json/dataset_json.h"
#include "core/json/delta_json.h"
#include "core/json/json_buffer.h"
#include "core/json/json_text.h"
#include "core/types/value.h"

namespace kvt::core {
namespace {

using db::FieldDef;
using db::RowSet;
using nlohmann::ordered_json;

// A DateTime counts in days, so adding the serial of kHora, a fraction of a day, to kDia gives the
// full timestamp used below.
const DateTime kDia = DateTime::FromDate(2024, 1, 31);
const DateTime kHora = DateTime::FromTime(13, 45, 10);

// One field of every type, one row of values and one row of NULLs.
class DataSetJsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rows.AddField({"NOME", DataType::Text, 60});
    rows.AddField({"CHAVE", DataType::Integer});
    rows.AddField({"NGRANDE", DataType::BigInt});
    rows.AddField({"NVALOR", DataType::Real});
    // The JSON carries the trailing 2 as this field's size, not the 8.
    rows.AddField({"NPRECO", DataType::Decimal, 8, true, 2});
    rows.AddField({"LATIVO", DataType::Boolean});
    rows.AddField({"DDATA", DataType::Date});
    rows.AddField({"HHORA", DataType::Time});
    rows.AddField({"DHCADASTRO", DataType::DateTime});
    rows.AddField({"TOBS", DataType::Memo});
    rows.AddField({"BFOTO", DataType::Blob});
    // Same type as BFOTO but written differently: this field becomes an array of byte values and a
    // count, while BFOTO becomes a plain text.
    rows.AddField({"xxxx", DataType::Blob});

    rows.AppendRow();
    rows.SetValue("NOME", Value("José \"Zé\""));
    rows.SetValue("CHAVE", Value(42));
    // This is 2^53 + 1, which a double cannot hold, so any detour through floating point would
    // change the last digit.
    rows.SetValue("NGRANDE", Value(std::int64_t{9007199254740993}));
    rows.SetValue("NVALOR", Value(1234.5));
    rows.SetValue("NPRECO", Value(19.9));
    rows.SetValue("LATIVO", Value(true));
    rows.SetValue("DDATA", Value::Date(kDia));
    rows.SetValue("HHORA", Value::Time(kHora));
    rows.SetValue("DHCADASTRO", Value::Timestamp(kDia + kHora.Serial()));
    rows.SetValue("TOBS", Value("linha 1\nlinha 2"));
    rows.SetValue("BFOTO", Value(Bytes{'a', 'b'}));
    rows.SetValue("xxxx", Value(Bytes{1, 2, 3, 4, 5}));
    // A new row starts with every field NULL, so nothing is set here.
    rows.AppendRow();
  }

  RowSet rows;
};

TEST_F(DataSetJsonTest, FieldsAreDescribedByCodeAndSize) {
  const ordered_json out = ordered_json::parse(KVTClientDataSetToJson(rows));
  // The codes are coarser than the types: Integer and BigInt share 0, Memo and Blob share 5, and a
  // Decimal goes out under the text code 1. The reader therefore cannot restore every original
  // type.
  EXPECT_EQ(out[0].dump(),
            R"({"NOME":[1,60],"CHAVE":[0,0],"NGRANDE":[0,0],"NVALOR":[2,0],"NPRECO":[1,2],"LATIVO":[7,0],)"
            R"("DDATA":[3,0],"HHORA":[8,0],"DHCADASTRO":[4,0],"TOBS":[5,0],"BFOTO":[5,0],"xxxx":[5,0]})");
}

TEST_F(DataSetJsonTest, ValuesAreEncodedByType) {
  // The row is compared as text, because parsing first would hide how numbers and escapes are
  // spelled.
  const std::string text = KVTClientDataSetToJson(rows);
  const std::string expectedRow =
      R"(["José \"Zé\"",42,9007199254740993,1234.5,19.9,1,"31/01/2024","13:45:10","31/01/2024 13:45:10",)"
      R"("linha 1\nlinha 2","ab",["1, 2, 3, 4, 5",5]])";
  const std::string nullRow = "[null,null,null,null,null,null,null,null,null,null,null,null]";
  // The leading comma and the closing brackets pin the row list as the second and last part of the
  // outer array, with these two rows and no others.
  EXPECT_NE(text.find(",[" + expectedRow + "," + nullRow + "]]"), std::string::npos) << text;
  EXPECT_TRUE(ordered_json::accept(text));
}

// A delta of a row carries the same values, codes and sizes as the
// dataset JSON of that row.
TEST_F(DataSetJsonTest, DeltaOfARowMatchesItsDatasetJson) {
  const ordered_json dataset = ordered_json::parse(KVTClientDataSetToJson(rows));
  for (std::size_t row = 0; row < rows.RecordCount(); ++row) {
    // Record numbers start at one, the row index at zero. The delta is taken from the current row,
    // so the cursor has to move first.
    rows.SetRecNo(row + 1);
    const ordered_json delta = ordered_json::parse(MontarJSonDelta(rows, "TBD_Teste"));
    ASSERT_EQ(delta[1].size(), rows.FieldCount());
    // A delta entry holds value, code and size. Its fields are matched to the dataset columns by
    // position, which works because ordered_json keeps the written order; plain json would sort
    // the names.
    std::size_t col = 0;
    for (const auto& [name, entry] : delta[1].items()) {
      EXPECT_EQ(entry[0], dataset[1][row][col]) << name;
      EXPECT_EQ(entry[1], dataset[0][name][0]) << name;
      EXPECT_EQ(entry[2], dataset[0][name][1]) << name;
      ++col;
    }
  }
}

TEST_F(DataSetJsonTest, RegionalTextFollowsTheGivenFormat) {
  RegionalFormat us;
  us.decimalSeparator = '.';
  us.thousandSeparator = ',';
  us.dateFormat = "mm/dd/yyyy";
  // The zero is the row limit and means all rows; the format applies to dates and times written as
  // text.
  const ordered_json out = ordered_json::parse(KVTClientDataSetToJson(rows, 0, false, us));
  EXPECT_EQ(out[1][0][6], "01/31/2024");
  EXPECT_EQ(out[1][0][8], "01/31/2024 13:45:10");
  // Numbers are JSON numbers in every format.
  EXPECT_EQ(out[1][0][3], 1234.5);

  RowSet back;
  // The reader needs the format the writer used. With its default, 01/31/2024 is day 1 of month 31
  // and is refused.
  JSonToKVTClientDataSet(out, back, us);
  EXPECT_EQ(back.AsDateTime("DDATA"), kDia);
  EXPECT_THROW(JSonToKVTClientDataSet(out, back), ConversionError);  // Brazilian reader: month 31
}

TEST_F(DataSetJsonTest, RoundTripGivesTheReaderTypesAndValues) {
  RowSet back;
  JSonTextToKVTClientDataSet(KVTClientDataSetToJson(rows), back);
  struct Expected {
    const char* name;
    DataType type;
    int size;
    Value value;
  };
  // What comes back follows the code, not the original type: BigInt and Boolean return as Integer,
  // and both blobs as Memo. The attachment is then the JSON text of its array, and its field name
  // is in capitals.
  const Expected expected[] = {
      {"NOME", DataType::Text, 60, Value("José \"Zé\"")},
      {"CHAVE", DataType::Integer, 0, Value(42)},
      {"NGRANDE", DataType::Integer, 0, Value(std::int64_t{9007199254740993})},
      {"NVALOR", DataType::Real, 0, Value(1234.5)},
      // A decimal travels as text (code 1) holding a number: its regional text.
      {"NPRECO", DataType::Text, 2, Value("19,9")},
      {"LATIVO", DataType::Integer, 0, Value(1)},
      {"DDATA", DataType::Date, 0, Value::Date(kDia)},
      {"HHORA", DataType::Time, 0, Value::Time(kHora)},
      {"DHCADASTRO", DataType::DateTime, 0, Value::Timestamp(kDia + kHora.Serial())},
      {"TOBS", DataType::Memo, 0, Value("linha 1\nlinha 2")},
      {"BFOTO", DataType::Memo, 0, Value("ab")},
      {"XXXX", DataType::Memo, 0, Value(R"(["1, 2, 3, 4, 5",5])")},
  };
  ASSERT_EQ(back.FieldCount(), std::size(expected));
  ASSERT_EQ(back.RecordCount(), 2u);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    EXPECT_EQ(back.Field(i).name, e.name);
    EXPECT_EQ(back.Field(i).type, e.type) << e.name;
    EXPECT_EQ(back.Field(i).size, e.size) << e.name;
    EXPECT_EQ(back.GetValue(0, i), e.value) << e.name;
    // The second row proves that NULL survives for each field and does not turn into zero or an
    // empty text.
    EXPECT_TRUE(back.IsNull(1, i)) << e.name;
  }
}

TEST(DataSetJsonRowsTest, RowLimitAndLastRows) {
  RowSet rows;
  rows.AddField({"N", DataType::Integer});
  for (int i = 1; i <= 25; ++i) {
    rows.AppendRow();
    rows.SetValue("N", Value(i));
  }
  struct Case {
    int limit;
    bool last;
    int first, count;
    bool eofAfter;
    std::size_t recNoAfter;
  };
  // With 25 rows and a limit of 10, the last rows start at 25 - 10 + 1 = 16. The first ten leave
  // the cursor on row 11, the next one to read, and not at the end. A limit of zero, below zero or
  // of at least 25 gives all rows.
  const Case cases[] = {
      {10, true, 16, 10, true, 25},  {10, false, 1, 10, false, 11}, {30, true, 1, 25, true, 25},
      {30, false, 1, 25, true, 25},  {0, true, 1, 25, true, 25},    {0, false, 1, 25, true, 25},
      {-5, true, 1, 25, true, 25},   {25, true, 1, 25, true, 25},
  };
  for (const Case& c : cases) {
    // Starting in the middle shows that the row the cursor stood on has no effect on which rows
    // are written.
    rows.SetRecNo(3);
    const ordered_json out = ordered_json::parse(KVTClientDataSetToJson(rows, c.limit, c.last));
    ASSERT_EQ(out[1].size(), static_cast<std::size_t>(c.count)) << c.limit << " " << c.last;
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(out[1][static_cast<std::size_t>(i)][0], c.first + i);
    EXPECT_EQ(rows.Eof(), c.eofAfter) << c.limit << " " << c.last;
    EXPECT_EQ(rows.RecNo(), c.recNoAfter) << c.limit << " " << c.last;
  }

  RowSet empty;
  empty.AddField({"N", DataType::Integer});
  // Without rows or fields both parts are still present, so a reader can rely on the outer array.
  EXPECT_EQ(KVTClientDataSetToJson(empty, 10, true), R"([{"N":[0,0]},[]])");
  RowSet noFields;
  EXPECT_EQ(KVTClientDataSetToJson(noFields), "[{},[]]");
}

// Long texts and attachments are written in steps; nothing may be cut.
TEST(DataSetJsonRowsTest, LongValuesRoundTrip) {
  RowSet rows;
  rows.AddField({"TOBS", DataType::Memo});
  rows.AddField({"xxxx", DataType::Blob});
  std::string memo;
  // Three rounds add 7 + 5 + 5 bytes, so the memo has 17000, mixing characters of one, two and
  // four bytes with line breaks and quotes that need escapes.
  for (int i = 0; i < 3000; ++i) memo += i % 3 == 0 ? "ação\n" : "𝄞\"";
  Bytes bytes(20000);
  // Since 7 and 256 have no common factor, the pattern runs through all 256 byte values before it
  // repeats.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  // Each row shifts the memo by one more byte, so a step boundary falls at a different place
  // inside its multi-byte characters.
  for (std::size_t shift = 0; shift < 3; ++shift) {
    rows.AppendRow();
    rows.SetValue("TOBS", Value(std::string(shift, 'x') + memo));
    rows.SetValue("xxxx", Value(bytes));
  }
  const ordered_json out = ordered_json::parse(KVTClientDataSetToJson(rows));
  for (std::size_t shift = 0; shift < 3; ++shift) {
    EXPECT_EQ(out[1][shift][0], std::string(shift, 'x') + memo);
    EXPECT_EQ(JSonToArquivo(out[1][shift][1]), bytes);
  }
}

TEST(DataSetJsonRowsTest, AppendsToTheCallersBuffer) {
  RowSet rows;
  rows.AddField({"N", DataType::Integer});
  for (int i = 0; i < 3; ++i) {
    rows.AppendRow();
    rows.SetValue("N", Value(i));
  }
  std::string out = "antes";
  // The JSON goes after the text already present, which must not be cleared.
  AppendDataSetJson(out, rows);
  EXPECT_EQ(out, R"(antes[{"N":[0,0]},[[0],[1],[2]]])");
}

// An error half-way through a write leaves no broken JSON behind.
TEST(DataSetJsonRowsTest, FailedWriteLeavesTheBufferAsItWas) {
  std::string out = "antes";
  try {
    // The buffer lives inside the try block, so its destructor has run during unwinding before out
    // is compared.
    JsonBuffer buffer(out);
    buffer.Put("[\"meio");
    buffer.String(std::string(10000, 'x'));
    throw ConversionError("falhou");
  } catch (const ConversionError&) {
  }
  EXPECT_EQ(out, "antes");
}

TEST(DataSetJsonReaderTest, NamesCodesSizesAndNulls) {
  RowSet rows;
  JSonTextToKVTClientDataSet(
      R"([{"nome":[1,40],"Estranho":[9,0],"ativo":["7","x"],"codigo":["abc",10],"obs":[5,"200"],"sem":[]},
          [["Ana",123,1,"5",null,7],[null,null,"0",6,"texto",null]]])",
      rows);
  // The value of the skipped field still holds its place in each row: 123 is passed over, and
  // ATIVO takes the third value, 1.
  ASSERT_EQ(rows.FieldCount(), 5u);  // the code 9 field is left out
  EXPECT_EQ(rows.Field(0).name, "NOME");
  EXPECT_EQ(rows.Field(0).size, 40);
  EXPECT_EQ(rows.Field(1).name, "ATIVO");
  EXPECT_EQ(rows.Field(1).type, DataType::Integer);
  // A size that is no number reads as 0.
  EXPECT_EQ(rows.Field(1).size, 0);
  // A code that is no number reads as 0 (integer), a missing size as 0.
  EXPECT_EQ(rows.Field(2).name, "CODIGO");
  EXPECT_EQ(rows.Field(2).type, DataType::Integer);
  // The description gives 10 here, but an integer field takes no size.
  EXPECT_EQ(rows.Field(2).size, 0);
  EXPECT_EQ(rows.Field(3).type, DataType::Memo);
  EXPECT_EQ(rows.Field(3).size, 200);
  EXPECT_EQ(rows.Field(4).name, "SEM");
  ASSERT_EQ(rows.RecordCount(), 2u);
  EXPECT_EQ(rows.AsText(0, 0), "Ana");
  EXPECT_EQ(rows.AsInteger(0, 1), 1);
  EXPECT_EQ(rows.AsInteger(0, 2), 5);
  EXPECT_TRUE(rows.IsNull(0, 3));
  EXPECT_EQ(rows.AsInteger(0, 4), 7);
  EXPECT_TRUE(rows.IsNull(1, 0));
  EXPECT_EQ(rows.AsInteger(1, 1), 0);
  EXPECT_EQ(rows.AsText(1, 3), "texto");
  // After reading, the cursor stands on the first row, not on the last one appended.
  EXPECT_EQ(rows.RecNo(), 1u);
}

TEST(DataSetJsonReaderTest, AttachmentCodeAndNumbersAsText) {
  RowSet rows;
  // Code 6 marks an attachment, so its value is itself an array of byte values and count and is
  // decoded into bytes. Under code 5 it would stay a text.
  JSonTextToKVTClientDataSet(R"([{"ARQ":[6,5],"T":[1,10],"R":[2,0]},[[["1, 2, 3, 4, 5",5],2.5,"3,25"]]])", rows);
  EXPECT_EQ(rows.Field(0).type, DataType::Blob);
  EXPECT_EQ(rows.Field(0).size, 5);
  EXPECT_EQ(rows.AsBytes(0, 0), (Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(rows.AsText(0, 1), "2,5");  // a number read as text takes its regional text
  EXPECT_DOUBLE_EQ(rows.AsReal(0, 2), 3.25);
}

TEST(DataSetJsonReaderTest, EmptyArrayLeavesTheRowSetAlone) {
  RowSet rows;
  rows.AddField({"A", DataType::Integer});
  rows.AppendRow();
  // An empty array means no dataset at all, unlike one with an empty field object and an empty row
  // list.
  JSonTextToKVTClientDataSet("[]", rows);
  EXPECT_EQ(rows.FieldCount(), 1u);
  EXPECT_EQ(rows.RecordCount(), 1u);
}

TEST(DataSetJsonReaderTest, MalformedInputGivesClearErrorsAndKeepsTheRows) {
  struct Case {
    const char* json;
    const char* message;
    bool conversion;
  };
  // The flag tells which exception is due: false for a wrong structure, true for a value that does
  // not fit its field. Messages name the field in capitals, count records from one and show values
  // in regional text, so the JSON number 3.5 appears as '3,5'.
  const Case cases[] = {
      {R"([{"A":[0,0]}, [[1])", "JSON de dados inválido", false},
      {R"({"A":[0,0]})", "deve ser um vetor [campos, registros]", false},
      {R"([[1],[]])", "objeto de descrição dos campos", false},
      {R"([{"A":[0,0]}])", "vetor de registros", false},
      {R"([{"A":7},[]])", "A descrição do campo A", false},
      {R"([{"A":[0,0],"B":[1,5]},[[1,"x"],[2]]])", "O registro 2 do JSON de dados não tem valor para o campo B", false},
      {R"([{"A":[0,0]},[5]])", "O registro 1 do JSON de dados deve ser um vetor", false},
      {R"([{"qtde":[0,0]},[["3,5"]]])", "O valor '3,5' do campo QTDE não é um número inteiro válido.", true},
      {R"([{"qtde":[0,0]},[[3.5]]])", "O valor '3,5' do campo QTDE não é um número inteiro válido.", true},
      {R"([{"D":[3,0]},[["0012-11-10"]]])",
       "O valor '0012-11-10' do campo D não é uma data válida: escreva uma data existente no formato dd/mm/aaaa.",
       true},
      {R"([{"D":[3,0]},[["31/01/2024 10:00:00"]]])", "do campo D não é uma data válida", true},
      {R"([{"H":[8,0]},[["25:00"]]])", "do campo H não é uma hora válida", true},
      {R"([{"DH":[4,0]},[["ontem"]]])", "do campo DH não é uma data e hora válida", true},
      {R"([{"R":[2,0]},[["1.5"]]])", "O valor '1.5' do campo R não é um número válido: o separador decimal é ','.",
       true},
      {R"([{"ARQ":[6,0]},[[["1, 2",3]]]])", "O anexo do campo ARQ é inválido", true},
  };
  for (const Case& c : cases) {
    RowSet rows;
    rows.AddField({"ORIGINAL", DataType::Integer});
    try {
      JSonTextToKVTClientDataSet(c.json, rows);
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const JsonFormatError& e) {
      EXPECT_FALSE(c.conversion) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    } catch (const ConversionError& e) {
      EXPECT_TRUE(c.conversion) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // The target must keep its own field even when the fault comes late, as in the case where only
    // the second record is too short.
    ASSERT_EQ(rows.FieldCount(), 1u) << c.json;
    EXPECT_EQ(rows.Field(0).name, "ORIGINAL");
  }
}

}  // namespace
}  // namespace kvt::core
