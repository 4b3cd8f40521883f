// JSON bodies as methods receive them, sent over HTTP to the real server:
// the tricky corners of the format give the values (or the error) they
// always gave, whichever kind of JSON argument the method takes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

#include "rest/corpo_json.h"
#include "rest/registro_modulos.h"
#include "rest/server_methods.h"
#include "testing/rest/servidor_real.h"

namespace kvt::rest {
namespace {

// Each method answers the JSON it was given, written back as text.
class TModuloCorpoJson : public TServerMethods {
 public:
  static constexpr const char* kNome = "TModuloCorpoJson";
  using TServerMethods::TServerMethods;

  std::string UpdateOrdenado(const nlohmann::ordered_json& corpo) { return corpo.dump(); }
  std::string UpdateOrdenadoPorNome(const nlohmann::json& corpo) { return corpo.dump(); }
  // A body taken as text is checked by the dispatcher with the same reader.
  std::string UpdateTexto(CorpoRequisicao corpo) { return corpo.texto; }
  std::string UpdateDois(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
    return a.dump() + " " + b.dump();
  }
  // The kind nlohmann-json gives an integer: u (unsigned), i (signed) or f.
  std::string UpdateTipos(const nlohmann::json& corpo) {
    std::string tipos;
    for (const auto& v : corpo) tipos += v.is_number_unsigned() ? 'u' : v.is_number_integer() ? 'i' : 'f';
    return tipos;
  }
};

const RegistroModulos& ModulosCorpoJson() {
  static RegistroModulos registro;
  static const bool feito = [] {
    using M = TModuloCorpoJson;
    registro.Registrar<M>()
        .Metodo<&M::UpdateOrdenado>("UpdateOrdenado")
        .Metodo<&M::UpdateOrdenadoPorNome>("UpdateOrdenadoPorNome")
        .Metodo<&M::UpdateTexto>("UpdateTexto")
        .Metodo<&M::UpdateDois>("UpdateDois")
        .Metodo<&M::UpdateTipos>("UpdateTipos");
    return true;
  }();
  (void)feito;
  return registro;
}

class CorpoJsonTest : public teste::TesteServidorReal {
 protected:
  const RegistroModulos& Modulos() const override { return ModulosCorpoJson(); }

  // The method's answer, or the error message of a 500 reply (prefixed "erro: ").
  std::string Enviar(const std::string& metodo, const std::string& corpo) {
    const teste::RespostaRest r = rest().Chamar(TModuloCorpoJson::kNome, metodo, {}, corpo);
    if (r.status == 500) return "erro: " + r.Erro();
    EXPECT_EQ(r.status, 200) << r.corpo;
    EXPECT_TRUE(r.json.is_array() && r.json.size() == 1 && r.json[0].is_string()) << r.corpo;
    return r.json.is_array() && !r.json.empty() && r.json[0].is_string() ? r.json[0].get<std::string>() : r.corpo;
  }
};

const std::string kNaoJson = std::string("erro: ") + kCorpoNaoJson;

std::string Aninhado(std::size_t niveis) { return std::string(niveis, '[') + std::string(niveis, ']'); }

TEST_F(CorpoJsonTest, TrickyBodiesReadAsTheyAlwaysHaveOrAreRefusedWithTheBodyMessage) {
  // Each body goes to a method reading it in declared order, one reading it
  // by name, and one taking it as text.
  struct Caso {
    std::string corpo;
    std::string ordenado;  // what UpdateOrdenado answers
    std::string porNome;   // what UpdateOrdenadoPorNome answers, when it differs
  };
  const Caso casos[] = {
      // escapes
      {R"({"a":"\"\\\/\b\f\n\r\t\u00e9\u0000z"})", "{\"a\":\"\\\"\\\\/\\b\\f\\n\\r\\té\\u0000z\"}", ""},
      {R"(["\ud83d\ude00", "\uDBFF\uDFFF"])", "[\"😀\",\"\xF4\x8F\xBF\xBF\"]", ""},
      {R"(["\ud83d"])", kNaoJson, ""},
      {R"(["\ude00"])", kNaoJson, ""},
      {R"(["\ud83d\u0041"])", kNaoJson, ""},
      {R"(["\uDC00\uD800"])", kNaoJson, ""},
      {R"(["\x"])", kNaoJson, ""},
      {R"(["\u00"])", kNaoJson, ""},
      {"[\"a\x01\"]", kNaoJson, ""},
      // UTF-8: a broken sequence, an encoded surrogate, an overlong form
      {"[\"\xC3\x28\"]", kNaoJson, ""},
      {"[\"\xED\xA0\x80\"]", kNaoJson, ""},
      {"[\"\xC0\xAF\"]", kNaoJson, ""},
      {"\xEF\xBB\xBF[1]", "[1]", ""},
      // numbers
      {"[18446744073709551615, -9223372036854775808]", "[18446744073709551615,-9223372036854775808]", ""},
      {"[18446744073709551616, -9223372036854775809]", "[1.8446744073709552e+19,-9.223372036854776e+18]", ""},
      {"{\"n\":123456789012345678901234567890}", "{\"n\":1.2345678901234568e+29}", ""},
      {"[1E2, 1.5e-400, -1e-400, -0.0, 0.1, 9007199254740993]", "[100.0,0.0,-0.0,-0.0,0.1,9007199254740993]", ""},
      {"[1e400]", kNaoJson, ""},
      {"[01]", kNaoJson, ""},
      {"[1.]", kNaoJson, ""},
      {"[+1]", kNaoJson, ""},
      {"[NaN]", kNaoJson, ""},
      // names given twice keep the last value
      {R"({"b":1,"a":2,"b":3})", R"({"b":3,"a":2})", R"({"a":2,"b":3})"},
      // nesting
      {Aninhado(kProfundidadeCorpoJson), Aninhado(kProfundidadeCorpoJson), ""},
      {Aninhado(kProfundidadeCorpoJson + 1), "erro: O corpo da requisição passa de 1024 níveis de arrays e objetos.",
       ""},
      {R"({"a":[1,{"b":null,"c":[true,false,{}]}]})", R"({"a":[1,{"b":null,"c":[true,false,{}]}]})", ""},
      // scalars and what follows the value
      {"7", "7", ""},
      {"\"s\"", "\"s\"", ""},
      {"null", "null", ""},
      {"[1]  \r\n", "[1]", ""},
      {"[1] x", kNaoJson, ""},
      {"[1]]", kNaoJson, ""},
      {"{\"a\":1}{", kNaoJson, ""},
      {std::string("[1]\0", 4), kNaoJson, ""},
      {"[1,]", kNaoJson, ""},
      {R"({"a"})", kNaoJson, ""},
      {"[truex]", kNaoJson, ""},
      {"", kNaoJson, ""},
      {" ", kNaoJson, ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(nlohmann::json(caso.corpo).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    EXPECT_EQ(Enviar("UpdateOrdenado", caso.corpo), caso.ordenado);
    EXPECT_EQ(Enviar("UpdateOrdenadoPorNome", caso.corpo), caso.porNome.empty() ? caso.ordenado : caso.porNome);
    // An empty body is no JSON value to a method reading one; to a method
    // taking the text it is just empty.
    const bool recusado = caso.ordenado.starts_with("erro: ");
    EXPECT_EQ(Enviar("UpdateTexto", caso.corpo), recusado && !caso.corpo.empty() ? caso.ordenado : caso.corpo);
  }
}

TEST_F(CorpoJsonTest, IntegersKeepTheKindsMethodsHaveAlwaysSeen) {
  EXPECT_EQ(Enviar("UpdateTipos", "[0, 7, -7, 18446744073709551615, 18446744073709551616, 1.0, -9223372036854775808]"),
            "uuiuffi");
}

TEST_F(CorpoJsonTest, SeveralObjectsAndLongTextsComeThroughWhole) {
  // A long text with escapes throughout, then small bodies on the same
  // connection: each read starts clean.
  std::string longo;
  for (int i = 0; i < 40000; ++i) longo += "QUJDRA==\"\\/é😀\r\n";
  const std::string corpo = nlohmann::ordered_json::array({{{"Arquivo", longo}}, {{"Icone", "aWNvbmU="}}}).dump();
  const std::string esperado = nlohmann::ordered_json{{"Arquivo", longo}}.dump() + " {\"Icone\":\"aWNvbmU=\"}";
  EXPECT_EQ(Enviar("UpdateDois", corpo), esperado);
  EXPECT_EQ(Enviar("UpdateDois", R"([{"a":"\u00e9"}])"), "{\"a\":\"é\"} {}");
  EXPECT_EQ(Enviar("UpdateDois", R"([{"a":1},{"b":"\ud83d"}])"), kNaoJson);
  EXPECT_EQ(Enviar("UpdateOrdenado", "[\"curto\"]"), "[\"curto\"]");
}

}  // namespace
}  // namespace kvt::rest
