/*
 * Checks the text MontarJSonDelta builds from a row before and a row after, the comparison
 * CampoAlterado makes for one field, and the way back from that text into parameters through
 * CamposJSonToParametros. The row tests share the field list kCampos and the row from Linha, which
 * match by position, so a change to one needs the same change in the other. Whole texts are
 * compared, so the order of the fields counts as well as their values.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

#include "core/json/delta_json.h"
#include "core/json/parametros_json.h"

namespace kvt::core {
namespace {

using db::FieldDef;
using nlohmann::ordered_json;

// The lower-case name shows that the writer keeps a name as given, while reading the delta back
// yields XXXX.
const std::vector<FieldDef> kCampos = {
    {"CHAVE", DataType::Integer}, {"TNOME", DataType::Text, 60}, {"LATIVO", DataType::Boolean},
    {"NVALOR", DataType::Real},   {"DDATA", DataType::Date},     {"TOBS", DataType::Memo},
    {"xxxx", DataType::Blob},
};

// The empty Value stands at the place of TOBS and is the NULL that comes out as [null,5,0].
std::vector<Value> Linha() {
  return {Value(7), Value("Ana"), Value(true), Value(10.5), Value::Date(DateTime::FromDate(2024, 1, 31)),
          Value(), Value(Bytes{1, 2})};
}

TEST(DeltaJsonTest, EditWithOneChangedFieldHoldsThatFieldAlone) {
  const std::vector<Value> antes = Linha();
  std::vector<Value> depois = antes;
  depois[1] = Value("Ana Maria");
  // With the last argument true, unchanged fields are left out: one of seven differs, and it
  // carries the 60 of its definition.
  EXPECT_EQ(MontarJSonDelta(kCampos, antes, depois, "TBD_Usuario", true),
            R"([{"ClasseServidor":"TBD_Usuario"},{"TNOME":["Ana Maria",1,60]}])");
}

TEST(DeltaJsonTest, InsertFormWritesEveryFieldAndSkipsABlankClass) {
  const std::vector<Value> linha = Linha();
  // Each field is [value, code, size]. The blob's value is itself a pair, its bytes in decimal and
  // their count, and it shares code 5 with the memo.
  const std::string expected =
      R"({"CHAVE":[7,0,0],"TNOME":["Ana",1,60],"LATIVO":[1,7,0],"NVALOR":[10.5,2,0],)"
      R"("DDATA":["31/01/2024",3,0],"TOBS":[null,5,0],"xxxx":[["1, 2",2],5,0]}])";
  EXPECT_EQ(MontarJSonDelta(kCampos, {}, linha, "TBD_Pessoa", false),
            R"([{"ClasseServidor":"TBD_Pessoa"},)" + expected);
  // A class of blanks drops the whole class object, so the fields object moves to index 0.
  EXPECT_EQ(MontarJSonDelta(kCampos, {}, linha, "  ", false), "[" + expected);

  // The same row taken from a row set.
  db::RowSet rows;
  for (const FieldDef& f : kCampos) rows.AddField(f);
  rows.AppendRow();
  for (std::size_t i = 0; i < kCampos.size(); ++i) rows.SetValue(i, linha[i]);
  EXPECT_EQ(MontarJSonDelta(rows, ""), "[" + expected);
}

TEST(DeltaJsonTest, ChangeDetection) {
  const FieldDef inteiro{"N", DataType::Integer};
  const FieldDef texto{"T", DataType::Text, 10};
  const FieldDef memo{"M", DataType::Memo};
  const FieldDef blob{"B", DataType::Blob};
  const FieldDef data{"D", DataType::Date};
  const FieldDef real{"R", DataType::Real};
  struct Case {
    // A reference, so the field definitions above must outlive the table.
    const FieldDef& campo;
    Value antes, depois;
    bool changed;
  };
  // Serial 45322 is 31/01/2024, so a date equals its own text, just as the integer 5 equals "5".
  const Case cases[] = {
      {inteiro, Value(), Value(), false},  // NULL and given no value
      {inteiro, Value(), Value(0), true},
      {inteiro, Value(0), Value(), true},
      {inteiro, Value(5), Value("5"), false},
      {inteiro, Value(5), Value(6), true},
      {texto, Value("a"), Value("a"), false},
      {texto, Value("a"), Value("A"), true},
      {texto, Value("a"), Value("a "), true},
      {texto, Value(), Value(""), true},  // only memo and binary fields take NULL as empty
      {memo, Value(), Value(""), false},
      {memo, Value("x"), Value(), true},
      {memo, Value("x"), Value("x"), false},
      {blob, Value(), Value(Bytes{}), false},
      {blob, Value(Bytes{1}), Value(Bytes{2}), true},
      {data, Value::Date(DateTime(45322)), Value("31/01/2024"), false},
      {data, Value::Date(DateTime(45322)), Value::Date(DateTime(45323)), true},
      {real, Value(1.5), Value(1.5), false},
      {real, Value(1.5), Value(1.50000001), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CampoAlterado(c.campo, c.antes, c.depois), c.changed)
        << c.campo.name << " " << c.antes.AsText() << " -> " << c.depois.AsText();
  }
}

TEST(DeltaJsonTest, ValueThatDoesNotFitItsFieldNamesTheField) {
  std::vector<Value> linha = Linha();
  linha[0] = Value("sete");
  try {
    MontarJSonDelta(kCampos, {}, linha, "TBD_Usuario", false);
    FAIL();
  } catch (const ConversionError& e) {
    EXPECT_NE(std::string(e.what()).find("campo CHAVE"), std::string::npos) << e.what();
  }
  // Two values against seven fields are refused, and so is an edit with an empty row before, which
  // the insert form accepts.
  EXPECT_THROW(MontarJSonDelta(kCampos, {}, std::vector<Value>(2), "", false), std::invalid_argument);
  EXPECT_THROW(MontarJSonDelta(kCampos, {}, Linha(), "", true), std::invalid_argument);
}

// The server reads a delta's fields object into parameters.
TEST(DeltaJsonTest, DeltaReadBackAsParameters) {
  // The class takes index 0, so the fields are at delta[1]; ordered_json keeps their order for the
  // comparison of nomes.
  const ordered_json delta = ordered_json::parse(MontarJSonDelta(kCampos, {}, Linha(), "TBD_Usuario", false));
  TMatrizTexto nomes;
  TFDParametros parametros;
  CamposJSonToParametros(delta[1], nomes, parametros);
  EXPECT_EQ(nomes, (TMatrizTexto{"CHAVE", "TNOME", "LATIVO", "NVALOR", "DDATA", "TOBS", "XXXX"}));
  EXPECT_EQ(parametros.ParamByName("CHAVE").value, Value(7));
  EXPECT_EQ(parametros.ParamByName("LATIVO").type, DataType::Boolean);
  EXPECT_EQ(parametros.ParamByName("LATIVO").value, Value(true));
  EXPECT_EQ(parametros.ParamByName("NVALOR").value, Value(10.5));
  EXPECT_EQ(parametros.ParamByName("DDATA").value, Value::Date(DateTime::FromDate(2024, 1, 31)));
  // Code 5 reads back as Text, so Memo does not survive the trip.
  EXPECT_EQ(parametros.ParamByName("TOBS").type, DataType::Text);
  EXPECT_TRUE(parametros.ParamByName("TOBS").IsNull());
  EXPECT_EQ(parametros.ParamByName("TNOME").size, 60);
}

}  // namespace
}  // namespace kvt::core
