// Methods bound from their C++ signatures, called through the registry as
// the dispatcher calls them, on a request context without a database.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "rest/registro_modulos.h"
#include "rest/server_methods.h"

namespace kvt::rest {
namespace {

// One method per kind, each answering what it read.
class TModuloTipos : public TServerMethods {
 public:
  // Same text that Invocar and Metodo pass to Registro().Encontrar, whose answer they dereference
  // unchecked, so the three must stay equal.
  static constexpr const char* kNome = "TModuloTipos";
  using TServerMethods::TServerMethods;

  int Inteiro(int v) { return v; }
  std::int64_t Inteiro64(std::int64_t v) { return v; }
  bool Booleano(bool v) { return v; }
  double Real(double v) { return v; }
  core::DateTime DataHora(core::DateTime v) { return v; }
  // Answers the scaled whole number as text, which lets the cases check exact digits: "1.234,5678"
  // becomes "12345678" and "-0,5" becomes "-5000", four decimal places being kept.
  std::string Moeda(core::Currency v) const { return std::to_string(v.Units()); }
  std::string Texto(const std::string& v) { return v; }
  std::string Vista(std::string_view v) { return std::string(v); }
  std::string Copia(std::string v) { return v; }
  // The context and the body take no path segment: the second segment is
  // the Boolean.
  std::string Dois(core::RequestContext& ctx, int n, const nlohmann::json& corpo, bool b) {
    // Joins the four values in declaration order, so a value bound to the wrong parameter shows in
    // the reply: user ana, segment 4, body [1] and TRUE give "ana 4 [1] sim".
    return ctx.Usuario().Nome + " " + std::to_string(n) + " " + corpo.dump() + " " + (b ? "sim" : "não");
  }
  // Read only by Triplo, whose result proves that a free function receives the module instance.
  int Fator() const { return 3; }
};

// The same from free functions: without the module, with the module, with
// the context.
void Nada() {}
ResultadoRest Nulo() { return ResultadoRest::Nulo(); }
// The module parameter takes no segment, so v is segment 1: "5" gives 3 * 5 = 15, and a refusal of
// "cinco" speaks of argument 1.
int Triplo(TModuloTipos& modulo, int v) { return modulo.Fator() * v; }
std::string Quem(core::RequestContext& ctx) { return ctx.Usuario().Nome; }
core::DateTime Agora(core::RequestContext& ctx) { return ctx.Agora(); }
int AcceptContar(const nlohmann::json& corpo) { return static_cast<int>(corpo.size()); }
// ordered_json keeps the keys as they were written: {"b":1,"a":2,"c":3} gives "bac", where
// nlohmann::json would sort them into "abc".
std::string AcceptChaves(nlohmann::ordered_json corpo) {
  std::string chaves;
  for (const auto& [chave, valor] : corpo.items()) chaves += chave;
  return chaves;
}
// Hands back the body's text unparsed, so the blank in {"a": 1} survives; a parse followed by a
// dump would drop it.
std::string AcceptTexto(CorpoRequisicao corpo) { return corpo.texto; }

const RegistroModulos& Registro() {
  // Built on the first call and then shared by the tests of this program, so the class and method
  // entries found in it stay valid while a test uses them.
  static const RegistroModulos registro = [] {
    using M = TModuloTipos;
    RegistroModulos r;
    // The function is a template argument, so its parameter and result kinds are known at compile
    // time; the string is the declared name, verb prefix included.
    r.Registrar<M>()
        .Metodo<&M::Inteiro>("Inteiro")
        .Metodo<&M::Inteiro64>("Inteiro64")
        .Metodo<&M::Booleano>("Booleano")
        .Metodo<&M::Real>("Real")
        .Metodo<&M::DataHora>("DataHora")
        .Metodo<&M::Moeda>("Moeda")
        .Metodo<&M::Texto>("Texto")
        .Metodo<&M::Vista>("Vista")
        .Metodo<&M::Copia>("Copia")
        .Metodo<&M::Dois>("Dois")
        .Metodo<&Nada>("Nada")
        .Metodo<&Nulo>("Nulo")
        .Metodo<&Triplo>("Triplo")
        .Metodo<&Quem>("Quem")
        .Metodo<&Agora>("Agora")
        .Metodo<&AcceptContar>("AcceptContar")
        .Metodo<&AcceptChaves>("AcceptChaves")
        .Metodo<&AcceptTexto>("AcceptTexto");
    return r;
  }();
  return registro;
}

class MetodoTipadoTest : public ::testing::Test {
 protected:
  // The reply of the method, called as the dispatcher calls it.
  ResultadoRest Invocar(std::string_view nomeDeclarado, std::vector<std::string> segmentos = {},
                        std::string corpo = {}) {
    const ClasseServidor& classe = *Registro().Encontrar("TModuloTipos");
    // Splits the declared name as registration does: "AcceptContar" is looked up as Put and
    // "Contar", "Inteiro" as Get and "Inteiro".
    const NomeRest rest = NomeRestDoMetodo(nomeDeclarado);
    const MetodoRest* metodo = classe.Encontrar(rest.verbo, rest.nome);
    // A logic_error is not a runtime_error, so Chamar lets it through: a mistyped method name
    // stops the test instead of being compared as if it were a reply.
    if (!metodo) throw std::logic_error("método não registrado");
    // A new module per call, made on the fixture's context, so no module state passes from one
    // call to the next. It is gone once Invocar returns, and the reply must stand without it.
    const std::unique_ptr<TServerMethods> modulo = classe.Criar(ctx_);
    return metodo->invocar(*modulo, ArgumentosRest(std::move(segmentos), std::move(corpo)));
  }
  // Its reply body, or the message of its error.
  std::string Chamar(std::string_view nomeDeclarado, std::vector<std::string> segmentos = {},
                     std::string corpo = {}) {
    try {
      // Success and refusal both come back as one string, so a table row needs a single expected
      // text. Tests that care about the exception's type call Invocar instead.
      return Invocar(nomeDeclarado, std::move(segmentos), std::move(corpo)).Corpo();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
  }
  const MetodoRest& Metodo(std::string_view nome) {
    // Looks under Get only and dereferences the answer, so it must not be asked for an Accept
    // method, which is kept under Put.
    return *Registro().Encontrar("TModuloTipos")->Encontrar(VerboHttp::Get, nome);
  }

  // No connection source: a method that reached for the database would fail.
  core::RequestContext ctx_{{}, {7, "ana", "10.0.0.1", "s-1"}, [] {
                              // A fixed clock makes the reply of Agora repeatable: "31/01/2024
                              // 10:30:05".
                              return core::DateTime::FromParts({2024, 1, 31}, {10, 30, 5});
                            }};
};

// The number counts path segments from 1, and a segment that was not sent is shown as ''.
std::string Invalido(int argumento, const std::string& texto) {
  return "O argumento " + std::to_string(argumento) + " ('" + texto + "') não é um valor válido para o método.";
}

// A whole number written well but past its argument's 32 bits.
std::string ForaDoIntervalo(int argumento, const std::string& texto) {
  std::string mensagem = Invalido(argumento, texto);
  // Takes off the closing full stop, a single byte, so that the sentence can go on with a colon
  // and the range.
  mensagem.pop_back();
  return mensagem + ": o número está fora do intervalo de -2147483648 a 2147483647.";
}

// A flag's refusal names the spellings every door reads.
std::string LogicoInvalido(int argumento, const std::string& texto) {
  return "O argumento " + std::to_string(argumento) + " ('" + texto +
         "') não é um valor válido para o método: use true ou false, T ou F, S ou N, 1 ou 0.";
}

// A date's refusal names its form and, since its slashes would split the
// path, how they are written there.
std::string DataInvalida(int argumento, const std::string& texto) {
  // The percent signs are plain text here, since the message is joined and not formatted.
  return "O argumento " + std::to_string(argumento) + " ('" + texto +
         "') não é um valor válido para o método: escreva uma data existente no formato dd/mm/aaaa, com as barras "
         "como %2F no caminho (10%2F03%2F2025).";
}

// An absent segment and an empty one differ for Inteiro: none gives 0, while "" is refused.
// Booleano without a segment is false and Texto is empty, but Real and Moeda refuse to go without.
// Blanks around a number are not trimmed.
TEST_F(MetodoTipadoTest, EachArgumentKindReadsItsSegment) {
  struct Caso {
    const char* metodo;
    std::vector<std::string> segmentos;
    std::string resposta;
  };
  // Some limits to keep in mind: Moeda takes a thousands dot that Real refuses; 30/12/1899 is read
  // as a date although 31/12/1899 is not; a refused text of 500 digits is quoted as its first 60
  // and an ellipsis. Texts with a null character are built with an explicit length, or they would
  // end at it, and "a\xFF" is split from "b" because the hex escape would otherwise take the b as
  // a digit.
  const Caso casos[] = {
      {"Inteiro", {"42"}, "[42]"},
      {"Inteiro", {"-7"}, "[-7]"},
      {"Inteiro", {" -7 "}, Invalido(1, " -7 ")},
      {"Inteiro", {" 1"}, Invalido(1, " 1")},
      {"Inteiro", {"+1"}, Invalido(1, "+1")},
      {"Inteiro", {}, "[0]"},
      {"Inteiro", {"x"}, Invalido(1, "x")},
      {"Inteiro", {"1,5"}, Invalido(1, "1,5")},
      {"Inteiro", {""}, Invalido(1, "")},
      {"Inteiro", {"3000000000"}, ForaDoIntervalo(1, "3000000000")},
      {"Inteiro64", {"3000000000"}, "[3000000000]"},
      {"Inteiro64", {"3e9"}, Invalido(1, "3e9")},
      {"Booleano", {"true"}, "[true]"},
      {"Booleano", {"FALSE"}, "[false]"},
      {"Booleano", {"tRuE"}, "[true]"},
      {"Booleano", {}, "[false]"},
      {"Booleano", {"1"}, "[true]"},
      {"Booleano", {"n"}, "[false]"},
      {"Booleano", {"sim"}, LogicoInvalido(1, "sim")},
      {"Real", {"1,5"}, "[1.5]"},
      {"Real", {}, Invalido(1, "")},
      {"Real", {""}, Invalido(1, "")},
      {"Real", {"110.01"}, "O argumento 1 ('110.01') não é um valor válido para o método: o separador decimal é ','."},
      {"Real",
       {"1.500,50"},
       "O argumento 1 ('1.500,50') não é um valor válido para o método: os milhares são escritos sem separador "
       "(1500,50)."},
      {"Real",
       {"1,500.50"},
       "O argumento 1 ('1,500.50') não é um valor válido para o método: o separador decimal é ','."},
      {"DataHora", {"10"}, DataInvalida(1, "10")},
      {"Real", {"abc"}, Invalido(1, "abc")},
      {"Real", {"nan"}, Invalido(1, "nan")},
      {"Real", {"-inf"}, Invalido(1, "-inf")},
      {"Real", {"1e400"}, Invalido(1, "1e400")},
      {"DataHora", {"31/01/2024 10:30:00"}, R"(["31/01/2024 10:30:00"])"},
      {"DataHora", {"31/01/2024"}, R"(["31/01/2024"])"},
      {"DataHora", {"31/02/2024"}, DataInvalida(1, "31/02/2024")},
      {"DataHora", {"01/01/2300"}, DataInvalida(1, "01/01/2300")},
      {"DataHora", {"31/12/1899"}, DataInvalida(1, "31/12/1899")},
      {"DataHora", {"31/12/2199 23:59:59"}, R"(["31/12/2199 23:59:59"])"},
      {"DataHora", {"30/12/1899"}, R"(["30/12/1899"])"},
      {"Moeda", {"1.234,5678"}, R"(["12345678"])"},
      {"Moeda", {"-0,5"}, R"(["-5000"])"},
      {"Moeda", {}, Invalido(1, "")},
      {"Moeda", {"12,3,4"}, Invalido(1, "12,3,4")},
      {"Texto", {"ç x"}, R"(["ç x"])"},
      {"Texto", {}, R"([""])"},
      {"Vista", {"a/b"}, R"(["a/b"])"},
      {"Copia", {"abc"}, R"(["abc"])"},
      {"Triplo", {"5"}, "[15]"},
      {"Triplo", {"cinco"}, Invalido(1, "cinco")},
      {"Texto", {std::string("a\0b", 3)}, R"(["a\u0000b"])"},
      {"Inteiro", {std::string(500, '9')}, ForaDoIntervalo(1, std::string(60, '9') + "…")},
      {"Inteiro", {std::string("1\0", 2)}, Invalido(1, "1[caractere nulo]")},
      {"Texto",
       {"a\xFF"
        "b"},
       R"(O argumento 1 ('a\xFFb'): texto com caracteres inválidos.)"},
      {"Copia", {"\xC3"}, R"(O argumento 1 ('\xC3'): texto com caracteres inválidos.)"},
  };
  // Chamar receives its own copy of the segments, so the row can still be printed when the
  // comparison fails.
  for (const Caso& c : casos) {
    EXPECT_EQ(Chamar(c.metodo, c.segmentos), c.resposta) << c.metodo << " " << ::testing::PrintToString(c.segmentos);
  }
}

TEST_F(MetodoTipadoTest, TheContextAndTheBodyTakeNoSegment) {
  // Segment 1 goes to n and segment 2 to b, though b is the fourth parameter.
  EXPECT_EQ(Chamar("Dois", {"4", "TRUE"}, "[1]"), R"(["ana 4 [1] sim"])");
  // The refusal says argument 2, the segment's place, not the parameter's place in the signature.
  EXPECT_EQ(Chamar("Dois", {"4", "talvez"}, "[1]"), LogicoInvalido(2, "talvez"));
  // A bad segment is reported before the body is read.
  EXPECT_EQ(Chamar("Dois", {"x"}, "não é JSON"), Invalido(1, "x"));
  // The context leaves no entry, but the body does, at its place between the two segments; an
  // index in this list is therefore not a segment number.
  EXPECT_EQ(Metodo("Dois").argumentos,
            (std::vector<TipoArgumento>{TipoArgumento::Inteiro, TipoArgumento::CorpoJson, TipoArgumento::Booleano}));
  EXPECT_TRUE(Metodo("Triplo").argumentos == std::vector<TipoArgumento>{TipoArgumento::Inteiro});
  EXPECT_TRUE(Metodo("Quem").argumentos.empty());
}

// A result travels as the one element of an array; void gives an empty array, which is distinct
// from the [null] of an explicit null.
TEST_F(MetodoTipadoTest, EachResultKindHasItsShape) {
  EXPECT_EQ(Chamar("Nada"), "[]");
  EXPECT_EQ(Chamar("Nulo"), "[null]");
  EXPECT_EQ(Chamar("Booleano", {"true"}), "[true]");
  EXPECT_EQ(Chamar("Inteiro", {"42"}), "[42]");
  EXPECT_EQ(Chamar("Texto", {"x"}), R"(["x"])");
  EXPECT_EQ(Chamar("Texto", {"a\"b"}), R"(["a\"b"])");
  EXPECT_EQ(Chamar("Agora"), R"(["31/01/2024 10:30:05"])");
  EXPECT_EQ(Chamar("Quem"), R"(["ana"])");
}

TEST_F(MetodoTipadoTest, TheBodyKindsReadTheRequestBody) {
  EXPECT_EQ(Chamar("AcceptContar", {}, "[1,2,3]"), "[3]");
  EXPECT_EQ(Chamar("AcceptChaves", {}, R"({"b":1,"a":2,"c":3})"), R"(["bac"])");
  // The body comes back as a JSON string, so its own quotes are escaped.
  EXPECT_EQ(Chamar("AcceptTexto", {}, R"({"a": 1})"), R"(["{\"a\": 1}"])");
  // The positions follow from the text: in "não é JSON" the n could still begin null, so reading
  // fails at column 2; "{" is one character long, so its end is also column 2.
  const struct {
    const char* corpo;
    const char* onde;
  } recusados[] = {{"", "o corpo está vazio"},
                   {"não é JSON", "linha 1, coluna 2"},
                   {"{", "o texto termina na linha 1, coluna 2, antes do fim do JSON"}};
  for (const auto& r : recusados) {
    const std::string esperado =
        std::string("O corpo da requisição não é um JSON válido (") + r.onde + "): envie-o como texto JSON em UTF-8.";
    // Both JSON parameter kinds must refuse a body with the same message.
    EXPECT_EQ(Chamar("AcceptContar", {}, r.corpo), esperado) << r.corpo;
    EXPECT_EQ(Chamar("AcceptChaves", {}, r.corpo), esperado) << r.corpo;
  }
  // The dispatcher logs a body that does not parse as a failed method, and
  // answers a bad segment without a log line: two kinds of error.
  EXPECT_THROW(Invocar("AcceptContar", {}, "{"), core::TExcecoesWebService);
  // Invocar is called directly because Chamar would turn the exception into text and lose its
  // type.
  EXPECT_THROW(Invocar("Inteiro", {"x"}), ArgumentoInvalido);
}

}  // namespace
}  // namespace kvt::rest
