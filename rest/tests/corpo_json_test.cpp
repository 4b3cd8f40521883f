// JSON bodies as methods receive them, sent over HTTP to the real server:
// the tricky corners of the format give the values (or the error) they
// always gave, whichever kind of JSON argument the method takes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "rest/corpo_json.h"
#include "rest/registro_modulos.h"
#include "rest/server_methods.h"
#include "testing/rest/servidor_real.h"

namespace kvt::rest {
namespace {

// The first pair of an object, told alike whichever kind the method took it as.
std::string Descrever(const TextoDoObjeto& objeto) {
  if (objeto.Vazio()) return "{}";
  return objeto.EhTexto() ? "<" + std::string(objeto.Texto()) + ">" : "(não texto)";
}
std::string Descrever(const nlohmann::ordered_json& objeto) {
  if (objeto.empty()) return "{}";
  return objeto.begin()->is_string() ? "<" + objeto.begin()->get<std::string>() + ">" : "(não texto)";
}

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
  // The first pairs of two objects, read as texts in place and as JSON values.
  std::string UpdateTextos(const TextoDoObjeto& a, const TextoDoObjeto& b) { return Descrever(a) + " " + Descrever(b); }
  std::string UpdatePrimeirosPares(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
    return Descrever(a) + " " + Descrever(b);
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
        .Metodo<&M::UpdateTextos>("UpdateTextos")
        .Metodo<&M::UpdatePrimeirosPares>("UpdatePrimeirosPares")
        .Metodo<&M::UpdateTipos>("UpdateTipos");
    return true;
  }();
  (void)feito;
  return registro;
}

class CorpoJsonTest : public teste::TesteServidorReal {
 protected:
  const RegistroModulos& Modulos() const override { return ModulosCorpoJson(); }

  // The method's answer, or the error message of a 500 reply (prefixed
  // "erro: "), the place of a JSON fault left out (checked on its own below).
  std::string Enviar(const std::string& metodo, const std::string& corpo) {
    std::string resposta = EnviarComLugar(metodo, corpo);
    const std::string frase = "erro: O corpo da requisição não é um JSON válido (";
    const std::size_t fim = resposta.find("): ");
    if (resposta.starts_with(frase) && fim != std::string::npos) {
      resposta.erase(frase.size() - 2, fim + 1 - (frase.size() - 2));
    }
    return resposta;
  }
  std::string EnviarComLugar(const std::string& metodo, const std::string& corpo) {
    const teste::RespostaRest r = rest().Chamar(TModuloCorpoJson::kNome, metodo, {}, corpo);
    if (r.status == 500) return "erro: " + r.Erro();
    EXPECT_EQ(r.status, 200) << r.corpo;
    EXPECT_TRUE(r.json.is_array() && r.json.size() == 1 && r.json[0].is_string()) << r.corpo;
    return r.json.is_array() && !r.json.empty() && r.json[0].is_string() ? r.json[0].get<std::string>() : r.corpo;
  }
};

const std::string kNaoJson = "erro: O corpo da requisição não é um JSON válido: envie-o como texto JSON em UTF-8.";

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

// A body that is no JSON is refused with the line and column (characters,
// after a byte-order mark) of its first fault, or where it ends too early,
// the same by every reader of a body.
TEST_F(CorpoJsonTest, ABodyThatIsNoJsonIsRefusedWithThePlaceOfItsFault) {
  const auto frase = [](const std::string& onde) {
    return "erro: O corpo da requisição não é um JSON válido (" + onde + "): envie-o como texto JSON em UTF-8.";
  };
  const struct {
    std::string corpo;
    std::string onde;
  } casos[] = {
      {"[1,]", "linha 1, coluna 4"},
      {"{\n  \"a\": 1,\n  \"b\" 2\n}", "linha 3, coluna 7"},
      {"{\r\n  \"a\": 1,\r\n  \"b\" 2\r\n}", "linha 3, coluna 7"},
      {"[\"é😀\", x]", "linha 1, coluna 8"},
      {"\xEF\xBB\xBF[1,]", "linha 1, coluna 4"},
      {"[1] x", "linha 1, coluna 5"},
      {"não é JSON", "linha 1, coluna 2"},
      {"{\"a\":1", "o texto termina na linha 1, coluna 7, antes do fim do JSON"},
      {"[\n", "o texto termina na linha 2, coluna 1, antes do fim do JSON"},
      {"", "o corpo está vazio"},
      {" \r\n", "o corpo está vazio"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(nlohmann::json(caso.corpo).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    EXPECT_EQ(EnviarComLugar("UpdateOrdenado", caso.corpo), frase(caso.onde));
    EXPECT_EQ(EnviarComLugar("UpdateOrdenadoPorNome", caso.corpo), frase(caso.onde));
    EXPECT_EQ(EnviarComLugar("UpdateDois", caso.corpo), frase(caso.onde));
    if (!caso.corpo.empty()) {
      EXPECT_EQ(EnviarComLugar("UpdateTexto", caso.corpo), frase(caso.onde));
    }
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

// A method taking texts in place sees what one taking JSON values sees, and
// refuses what it refuses with the same message: every tricky body above,
// each also as the value of an object's pairs, and the shapes, escapes and
// endings around an object's text.
TEST_F(CorpoJsonTest, TextsTakenInPlaceAreTheFirstPairsTheJsonValuesGive) {
  struct Caso {
    std::string corpo;
    std::string esperado;  // what both answer; empty: not checked beyond their agreement
  };
  std::vector<Caso> casos = {
      {R"([{"a":"QUJD"},{"b":"aWNv"}])", "<QUJD> <aWNv>"},
      {R"({"a":"QUJD"})", "<QUJD> {}"},
      {R"([{"a":"QUJD"}])", "<QUJD> {}"},
      {"[]", "{} {}"},
      {"[{},{}]", "{} {}"},
      {R"({"a":""})", "<> {}"},
      {" \r\n\t[ { \"a\" :\t\"QUJD\" \r\n, \"b\" : 1 } , {\"c\":\"x\"}\n]\n ", "<QUJD> <x>"},
      {"\xEF\xBB\xBF{\"a\":\"QUJD\"}", "<QUJD> {}"},
      // escapes decoded wherever they are
      {R"({"a":"QUJD\r\nRUZH\r\n"})", "<QUJD\r\nRUZH\r\n> {}"},
      {R"({"a":"\"\\\/\b\f\t\u00e9\ud83d\ude00"})", "<\"\\/\b\f\té😀> {}"},
      {R"({"a":"x\\"})", "<x\\> {}"},
      {R"({"a":"x\""})", ""},
      {R"({"a":"\ud83d"})", kNaoJson},
      {R"({"a":"x","b":"\ud83d"})", kNaoJson},
      {R"([{"a":"x"},{"b":[1,{"c":"\x"}]}])", kNaoJson},
      {"{\"a\":\"x\x01\"}", kNaoJson},
      {"{\"a\":\"\xC3\x28\"}", kNaoJson},
      // the first pair's value of another kind, and the other values checked
      {R"([{"a":1,"b":"x"},{"c":null}])", "(não texto) (não texto)"},
      {R"([{"a":[1,{"b":"x"}],"c":"y"}])", "(não texto) {}"},
      {R"({"a":"x","n":18446744073709551616,"m":-1.5e3,"t":true,"f":false,"z":null})", "<x> {}"},
      {R"({"a":"x","n":1e400})", kNaoJson},
      {R"({"a":"x","n":01})", kNaoJson},
      {R"({"a":"x","t":tru})", kNaoJson},
      {R"({"a":"x","z":nul})", kNaoJson},
      // a name given twice keeps its last value at its first place
      {R"({"a":"x","b":1,"a":"y"})", "<y> {}"},
      {R"({"a":"x","a":2})", "(não texto) {}"},
      {R"({"b":1,"a":"x","a":"y"})", "(não texto) {}"},
      // shapes the rule refuses, and bodies that are no JSON
      {R"("QUJD")", ""},
      {R"(["QUJD"])", ""},
      {R"([{"a":"x"},2])", ""},
      {R"([{"a":"x"},{},{}])", ""},
      {"null", ""},
      {"", kNaoJson},
      {R"([{"a":"x"})", kNaoJson},
      {R"([{"a":"x"}]])", kNaoJson},
      {R"({"a":"x"}})", kNaoJson},
      {R"({"a":"x")", kNaoJson},
      {R"({"a":"x)", kNaoJson},
      {R"([{"a":"x"},])", kNaoJson},
      {R"([{"a":"x"},{})", kNaoJson},
      {R"({"a":"x" "b":1})", kNaoJson},
      {R"({"a" "x"})", kNaoJson},
      {R"({"a":"x",})", kNaoJson},
      {R"({"a":"x"} x)", kNaoJson},
      {R"({"a":"x"}{})", kNaoJson},
      {std::string("{\"a\":\"x\"}\0", 10), kNaoJson},
      // the quick road of one plain text per object, and where it gives way
      {R"({"a\r\"":"QUJD\r\n"})", "<QUJD\r\n> {}"},
      {R"({"\u0061":"QUJD"})", "<QUJD> {}"},
      {"{\"a\":\"x\x7F\"}", "<x\x7F> {}"},
      {R"([ {"a":"x"} , { } ])", "<x> {}"},
      {R"([{"a":"x"},{"b":"y"},{"c":"z"}])", ""},
      {R"([{"a":"x"},{"b":"y"}] [])", kNaoJson},
      {R"([{"a":"x"},{"b":"y"})", kNaoJson},
      {R"({"a":"x\r\n)", kNaoJson},
      {R"({"a":"x\r\)", kNaoJson},
      {R"({"a":"x"},)", kNaoJson},
      {R"({"a":"x\q"})", kNaoJson},
      {R"({"a"})", kNaoJson},
      {R"({"a":})", kNaoJson},
      {R"({:"x"})", kNaoJson},
      {R"([{"a":"x"}{"b":"y"}])", kNaoJson},
      {"{\"a\":\"x\",\"b\":" + Aninhado(kProfundidadeCorpoJson + 1) + "}",
       "erro: O corpo da requisição passa de 1024 níveis de arrays e objetos."},
      {"{\"a\":\"x\",\"b\":" + Aninhado(kProfundidadeCorpoJson - 1) + "}", "<x> {}"},
  };
  // Long texts, with escapes throughout, without any, and in Base64 lines
  // (of one length, then of another) as clients send files.
  std::string comEscapes;
  std::string semEscapes;
  std::string emLinhas;
  for (int i = 0; i < 40000; ++i) {
    comEscapes += "QUJDRA==\"\\/é😀\r\n";
    semEscapes += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0";
    emLinhas += std::string(i < 30000 ? 76 : 64, static_cast<char>('A' + i % 26)) + "\r\n";
  }
  for (const std::string& longo : {comEscapes, semEscapes, emLinhas}) {
    casos.push_back(
        {nlohmann::ordered_json::array({{{"Arquivo", longo}}, {{"Icone", "aWNv"}}}).dump(), "<" + longo + "> <aWNv>"});
  }
  // Every tricky body of the first test, as the value of the first pair and of a later one.
  for (const std::string& valor :
       {std::string(R"("\"\\\/\b\f\n\r\t\u00e9\u0000z")"), std::string(R"("\ud83d\u0041")"),
        std::string("\"\xED\xA0\x80\""), std::string("[18446744073709551616]"), std::string("[1.]"),
        std::string("[+1]"), std::string("[truex]"), std::string("[1,]"), std::string("[1 2]"),
        std::string(R"({"b":1,"b":2})"), std::string("-"), std::string("1.5e-400"), std::string("-0.0"),
        std::string("[NaN]")}) {
    casos.push_back({"{\"a\":" + valor + "}", ""});
    casos.push_back({"[{\"a\":\"x\",\"b\":" + valor + "},{\"c\":" + valor + "}]", ""});
  }
  for (const Caso& caso : casos) {
    SCOPED_TRACE(
        nlohmann::json(caso.corpo.substr(0, 120)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    const std::string emValores = Enviar("UpdatePrimeirosPares", caso.corpo);
    EXPECT_EQ(Enviar("UpdateTextos", caso.corpo), emValores);
    if (!caso.esperado.empty()) {
      EXPECT_EQ(emValores, caso.esperado);
    }
  }
}

}  // namespace
}  // namespace kvt::rest
