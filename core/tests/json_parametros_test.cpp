/*
 * Covers both directions between a parameter list and its JSON: MontarJSonParametros writes an
 * array holding one object of [value, code, size] entries, and CamposJSonToParametros reads such
 * an object back, optionally filling a list of names as well. Reading replaces what the caller's
 * lists held, but a refused document must leave them as they were. Two kinds of error are told
 * apart: JsonFormatError for a wrong shape or type code, ConversionError for a value that does not
 * fit its type.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/json/json_text.h"
#include "core/json/parametros_json.h"
#include "core/text/utf8.h"

// GCC 12 reports a false "may be used uninitialized" when it inlines the
// move of a Value into a parameter here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace kvt::core {
namespace {

using nlohmann::ordered_json;

TEST(ParametrosJsonTest, EmpresaExample) {
  TFDParametros p;
  p.ParamByName("EMPRESA").SetInteger(3);
  // Integers and reals travel as text, here "3", unlike in a delta, where 7 is a JSON number.
  EXPECT_EQ(MontarJSonParametros(p), R"([{"EMPRESA":["3",0,0]}])");
}

TEST(ParametrosJsonTest, ValuesCodesAndSizesByType) {
  TFDParametros p;
  // ParamByName adds a parameter that is not there yet and returns the existing one on later
  // calls, as PRECO, FILTRO and VAZIO rely on below.
  p.ParamByName("NOME").SetText("Ana \"A\"").size = 60;
  p.ParamByName("VALOR").SetReal(1234.5);
  p.ParamByName("DATA").SetDate(DateTime::FromDate(2024, 1, 31));
  // A date and time at midnight is written as the date alone, still under code 4; MOMENTO, at
  // 08:05, gets its time too.
  p.ParamByName("INICIO").SetDateTime(DateTime::FromDate(2024, 1, 31));
  p.ParamByName("MOMENTO").SetDateTime(DateTime::FromDate(2024, 1, 31) + DateTime::FromTime(8, 5).Serial());
  p.ParamByName("HORA").SetTime(DateTime::FromTime(8, 5));
  p.ParamByName("ATIVO").SetBoolean(true).size = 1;
  p.ParamByName("OBS").SetMemo("longo");
  p.ParamByName("ARQ").SetBytes(Bytes{'o', 'k'});
  p.ParamByName("PRECO") = Value(2.5);
  // Decimal shares code 1 with text, so the code alone no longer tells that "2,5" was a number.
  p.ParamByName("PRECO").type = DataType::Decimal;
  p.ParamByName("FILTRO").type = DataType::Json;
  // The text is embedded as JSON, not as a quoted string: the outer blanks go, and z stays ahead
  // of a.
  p.ParamByName("FILTRO").value = Value(R"( {"z": [1, "dois"], "a": null} )");
  p.ParamByName("VAZIO").type = DataType::Date;
  p.ParamByName("VAZIO").size = 8;
  // A parameter without a name is written under its zero-based position: twelve come before it,
  // hence the key "12".
  p.Add("").SetInteger(1);
  EXPECT_EQ(MontarJSonParametros(p),
            R"([{"NOME":["Ana \"A\"",1,60],"VALOR":["1234,5",2,0],"DATA":["31/01/2024",3,0],)"
            R"("INICIO":["31/01/2024",4,0],"MOMENTO":["31/01/2024 08:05:00",4,0],"HORA":["08:05:00",8,0],)"
            R"("ATIVO":[1,7,1],"OBS":["longo",5,0],"ARQ":["ok",1,0],"PRECO":["2,5",1,0],)"
            R"("FILTRO":[{"z":[1,"dois"],"a":null},1,0],"VAZIO":[null,3,8],"12":["1",0,0]}])");
  EXPECT_EQ(MontarJSonParametros(TFDParametros{}), "[{}]");
}

TEST(ParametrosJsonTest, WriterErrorsNameTheParameter) {
  TFDParametros json;
  json.ParamByName("FILTRO").type = DataType::Json;
  json.ParamByName("FILTRO").value = Value("{nada");
  // The inner catch checks the message and throws again, because EXPECT_THROW fails if the
  // exception does not reach it.
  EXPECT_THROW(
      {
        try {
          MontarJSonParametros(json);
        } catch (const ConversionError& e) {
          EXPECT_STREQ(e.what(), "O parâmetro FILTRO não contém um JSON válido.");
          throw;
        }
      },
      ConversionError);

  TFDParametros data;
  data.ParamByName("INICIO").type = DataType::Date;
  // The parameter takes the text without complaint; the conversion fails when the list is written.
  data.ParamByName("INICIO").value = Value("amanhã");
  try {
    MontarJSonParametros(data);
    FAIL();
  } catch (const ConversionError& e) {
    EXPECT_NE(std::string(e.what()).find("parâmetro INICIO"), std::string::npos) << e.what();
  }
}

TEST(ParametrosJsonTest, ReaderSetsTypesValuesAndSizes) {
  // Codes and sizes may also come as text, as in "0" and "15", and a boolean as a letter in either
  // case, a number or a JSON boolean.
  const ordered_json dados = ordered_json::parse(R"({
    "empresa": ["3", 0, 0], "nome": ["Ana", 1, 60], "valor": ["1234,5", 2, 0], "num": [2.5, 2, 0],
    "data": ["31/01/2024", 3, 0], "dh": ["31/01/2024 08:05:00", 4, 0], "memo": ["x", 5, 100],
    "arq": [["1, 2, 3, 4, 5", 5], 6, 5], "sim": ["S", 7, 0], "um": [1, 7, 0], "nao": ["n", 7, 0],
    "verdade": [true, 7, 0], "hora": ["08:05", 8, 0], "nula": [null, 3, 8],
    "codigo_texto": ["4", "0"], "tamanho_texto": ["a", 1, "15"]
  })");
  // Both lists start with an old entry, to show that reading replaces their content instead of
  // adding to it.
  TMatrizTexto nomes = {"antigo"};
  TFDParametros p;
  p.ParamByName("ANTIGO").SetInteger(1);
  CamposJSonToParametros(dados, nomes, p);

  EXPECT_EQ(nomes, (TMatrizTexto{"EMPRESA", "NOME", "VALOR", "NUM", "DATA", "DH", "MEMO", "ARQ", "SIM", "UM", "NAO",
                                 "VERDADE", "HORA", "NULA", "CODIGO_TEXTO", "TAMANHO_TEXTO"}));
  ASSERT_EQ(p.size(), nomes.size());
  EXPECT_EQ(p.FindParam("ANTIGO"), nullptr);
  struct Expected {
    const char* name;
    DataType type;
    Value value;
    int size;
  };
  const DateTime dia = DateTime::FromDate(2024, 1, 31);
  // The declared code decides the type even for a null value: NULA stays a Date with size 8. Code
  // 5 becomes Text, and code 6 turns the pair of decimal bytes and count into a Blob.
  const Expected expected[] = {
      {"EMPRESA", DataType::Integer, Value(3), 0},
      {"NOME", DataType::Text, Value("Ana"), 60},
      {"VALOR", DataType::Real, Value(1234.5), 0},
      {"NUM", DataType::Real, Value(2.5), 0},
      {"DATA", DataType::Date, Value::Date(dia), 0},
      {"DH", DataType::DateTime, Value::Timestamp(DateTime::FromParts(dia.Date(), {8, 5, 0, 0})), 0},
      {"MEMO", DataType::Text, Value("x"), 100},
      {"ARQ", DataType::Blob, Value(Bytes{1, 2, 3, 4, 5}), 5},
      {"SIM", DataType::Boolean, Value(true), 0},
      {"UM", DataType::Boolean, Value(true), 0},
      {"NAO", DataType::Boolean, Value(false), 0},
      {"VERDADE", DataType::Boolean, Value(true), 0},
      {"HORA", DataType::Time, Value::Time(DateTime::FromTime(8, 5)), 0},
      {"NULA", DataType::Date, Value(), 8},
      {"CODIGO_TEXTO", DataType::Integer, Value(4), 0},
      {"TAMANHO_TEXTO", DataType::Text, Value("a"), 15},
  };
  for (const Expected& e : expected) {
    const Parametro* param = p.FindParam(e.name);
    // FindParam gives null for a name that is absent, so the test must stop here before the
    // pointer is used.
    ASSERT_NE(param, nullptr) << e.name;
    EXPECT_EQ(param->type, e.type) << e.name;
    EXPECT_EQ(param->value, e.value) << e.name;
    EXPECT_EQ(param->size, e.size) << e.name;
  }
}

TEST(ParametrosJsonTest, ATypeCodeOutsideTheListIsRefused) {
  // The entries read above use codes 0 to 8, so 9 is the first one past them; the last case shows
  // that a code given as text is checked too.
  for (const char* codigo : {"9", "12", "99", "-1", "\"99\""}) {
    // The valid field nome stands before the bad one, so a reader that stored fields as it went
    // would already have changed the lists when the error came.
    const ordered_json dados =
        ordered_json::parse(std::string(R"({"nome": ["Ana", 1, 60], "estranho": ["?", )") + codigo + ", 3]}");
    TMatrizTexto nomes = {"antigo"};
    TFDParametros p;
    p.ParamByName("ANTIGO").SetInteger(1);
    try {
      CamposJSonToParametros(dados, nomes, p);
      ADD_FAILURE() << codigo << " was accepted";
    } catch (const JsonFormatError& e) {
      EXPECT_NE(std::string(e.what()).find("campo ESTRANHO"), std::string::npos) << e.what();
    }
    EXPECT_EQ(nomes, TMatrizTexto{"antigo"}) << codigo;
    EXPECT_NE(p.FindParam("ANTIGO"), nullptr) << codigo;
  }
}

TEST(ParametrosJsonTest, WriterThenReaderKeepsTheList) {
  TFDParametros original;
  original.ParamByName("EMPRESA").SetInteger(3);
  // This value is exact in binary, so equality after the trip through text is a fair demand.
  original.ParamByName("VALOR").SetReal(-0.125);
  original.ParamByName("DATA").SetDate(DateTime::FromDate(1999, 12, 31));
  original.ParamByName("HORA").SetTime(DateTime::FromTime(23, 59, 59));
  original.ParamByName("ATIVO").SetBoolean(false);
  original.ParamByName("NOME").SetText("Ação\ttab");
  original.ParamByName("NULO").SetDate(DateTime());
  // Clear removes the value but keeps the type, which the reader then restores from the code
  // beside the null.
  original.ParamByName("NULO").Clear();

  const ordered_json json = ordered_json::parse(MontarJSonParametros(original));
  TFDParametros lidos;
  CamposJSonToParametros(json[0], lidos);
  ASSERT_EQ(lidos.size(), original.size());
  for (std::size_t i = 0; i < original.size(); ++i) {
    EXPECT_EQ(lidos[i].name, original[i].name);
    EXPECT_EQ(lidos[i].type, original[i].type) << original[i].name;
    EXPECT_EQ(lidos[i].value, original[i].value) << original[i].name;
  }

  // A document parsed without its key order reads the same parameters.
  TFDParametros sorted;
  // nlohmann::json sorts its keys, so the positions may differ from those in original and the
  // check goes by name.
  CamposJSonToParametros(nlohmann::json::parse(json[0].dump()), sorted);
  EXPECT_EQ(sorted.ParamByName("EMPRESA").value, Value(3));
}

// A long client value is cut in the message, never inside a character:
// the message travels to the client inside JSON.
TEST(ParametrosJsonTest, LongValuesAreCutWholeInMessages) {
  std::string value = "a";  // puts the 80th byte inside a character
  for (int i = 0; i < 100; ++i) value += "çã";
  ordered_json dados;
  // Code 0 asks for an integer, so the long text fails to convert and is quoted in the message.
  dados["N"] = ordered_json::array({value, 0, 0});
  TFDParametros p;
  try {
    CamposJSonToParametros(dados, p);
    FAIL();
  } catch (const ConversionError& e) {
    const std::string message = e.what();
    // Sixty whole characters of the value, then the mark that it goes on.
    EXPECT_NE(message.find("'" + std::string(TrechoCaracteres(value, 0, 60)) + "…'"), std::string::npos) << message;
    // By default dump throws on invalid UTF-8, so a character cut in half would show up here.
    EXPECT_NO_THROW((void)nlohmann::json(message).dump()) << message;
  }
}

TEST(ParametrosJsonTest, ReaderErrorsAreClearAndLeaveTheListAlone) {
  struct Case {
    const char* json;
    const char* message;
    // Tells which exception is expected: true for ConversionError, false for JsonFormatError.
    bool conversion;
  };
  // Numbers in messages follow the regional form, so the code 1.5 is reported as 1,5. Texts a
  // lenient number parser might take, such as NaN, Infinity or the overflowing 1e999, are refused
  // as reals.
  const Case cases[] = {
      {R"([1])", "devem ser um objeto", false},
      {R"({"a": 1})", "O campo A do JSON deve ser um vetor [valor, tipo, tamanho].", false},
      {R"({"a": ["1"]})", "O campo A do JSON deve ser um vetor", false},
      {R"({"a": ["1", "x", 0]})", "O tipo do campo A no JSON não é um número inteiro: x", false},
      {R"({"a": ["1", 1.5, 0]})", "O tipo do campo A no JSON não é um número inteiro: 1,5", false},
      {R"({"qtde": ["1,5", 0, 0]})", "O valor '1,5' do campo QTDE não é um número inteiro válido.", true},
      {R"({"qtde": ["", 0, 0]})", "O valor '' do campo QTDE não é um número inteiro válido.", true},
      {R"({"d": ["0012-11-10", 3, 0]})",
       "O valor '0012-11-10' do campo D não é uma data válida: escreva uma data existente no formato dd/mm/aaaa.",
       true},
      {R"({"arq": [["1, 2", 3], 6, 0]})", "O anexo do campo ARQ é inválido", true},
      {R"({"v": ["NaN", 2, 0]})", "O valor 'NaN' do campo V não é um número válido.", true},
      {R"({"v": ["-inf", 2, 0]})", "O valor '-inf' do campo V não é um número válido.", true},
      {R"({"v": ["Infinity", 2, 0]})", "O valor 'Infinity' do campo V não é um número válido.", true},
      {R"({"v": ["1e999", 2, 0]})", "O valor '1e999' do campo V não é um número válido.", true},
  };
  for (const Case& c : cases) {
    TFDParametros p;
    p.ParamByName("ORIGINAL").SetInteger(1);
    TMatrizTexto nomes = {"ORIGINAL"};
    try {
      // Each text is well-formed JSON, so the refusal comes from the reader and not from parse.
      CamposJSonToParametros(ordered_json::parse(c.json), nomes, p);
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const JsonFormatError& e) {
      EXPECT_FALSE(c.conversion) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    } catch (const ConversionError& e) {
      EXPECT_TRUE(c.conversion) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(nomes, TMatrizTexto{"ORIGINAL"});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].name, "ORIGINAL");
  }
}

}  // namespace
}  // namespace kvt::core
