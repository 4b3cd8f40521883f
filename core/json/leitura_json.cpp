/*
 * Turns single JSON values into text, whole numbers, key lists and typed Values. The public
 * functions come in pairs, for ordered_json and for plain json, and both of a pair forward to one
 * template in the unnamed namespace, so the two document kinds follow the same rules. Converter
 * chooses the reading for a type code, and the Como helpers it calls raise ConversionError with
 * the field's name. The request-body readers raise TExcecoesWebService instead, and the readers
 * that return an optional leave the refusal to their caller. No state is kept between calls.
 */
#include "core/json/leitura_json.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>

#include "core/errors/excecoes_web_service.h"
#include "core/json/anexo_json.h"
#include "core/text/format.h"
#include "core/text/utf8.h"
#include "core/types/dica_valor.h"
#include "core/types/logico.h"

namespace kvt::core {
namespace {

// Null gives an empty string, the same as an empty JSON text, so a caller that must tell them
// apart tests for null first. One switch serves both document kinds because json and ordered_json
// share the value_t enumeration.
template <typename Json>
std::string Texto(const Json& value, const RegionalFormat& regional) {
  switch (value.type()) {
    case nlohmann::json::value_t::string: return value.template get<std::string>();
    case nlohmann::json::value_t::number_integer: return std::to_string(value.template get<long long>());
    case nlohmann::json::value_t::number_unsigned: return std::to_string(value.template get<unsigned long long>());
    case nlohmann::json::value_t::number_float: return regional.FormatFloat(value.template get<double>());
    case nlohmann::json::value_t::boolean: return value.template get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::null: return {};
    default: return value.dump();
  }
}

// The unsigned case comes first because is_number_integer is also true for unsigned values:
// 9223372036854775808 would otherwise be reread as a negative number instead of giving nothing.
// Reals give nothing here, even 3.0; ComoInteiro handles those itself.
template <typename Json>
std::optional<long long> Inteiro(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.template get<unsigned long long>();
    if (n > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
    return static_cast<long long>(n);
  }
  if (value.is_number_integer()) return value.template get<long long>();
  if (value.is_string()) {
    try {
      // The text is judged by Value's own integer conversion, not by the digits-only rule of
      // Inteiro32DoTexto. Its refusal becomes an empty result so that each caller can word its own
      // message.
      return Value(value.template get_ref<const std::string&>()).AsInteger();
    } catch (const ConversionError&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Digits with an optional minus sign and nothing else, as a path segment.
std::optional<std::int32_t> Inteiro32DoTexto(std::string_view t) {
  std::int32_t valor = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), valor);
  // from_chars stops at the first character that is no digit, so ptr must have reached the end:
  // "12a" would otherwise pass as 12. A plus sign or a leading blank is refused too, and
  // "2147483648" sets ec because it does not fit.
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
  return valor;
}

// Strings follow the path-segment rule, numbers are checked against the range, and reals, flags,
// null, arrays and objects fall through to nothing.
template <typename Json>
std::optional<std::int32_t> Inteiro32(const Json& value) {
  if (value.is_string()) return Inteiro32DoTexto(value.template get_ref<const std::string&>());
  if (value.is_number_unsigned()) {
    const auto n = value.template get<unsigned long long>();
    // The range is tested before the cast, since narrowing first would turn 4294967297 into 1, a
    // plausible but wrong key.
    if (n > static_cast<unsigned long long>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    return static_cast<std::int32_t>(n);
  }
  if (value.is_number_integer()) {
    const auto n = value.template get<long long>();
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(n);
  }
  return std::nullopt;
}

template <typename Json>
std::int32_t InteiroObrigatorio(const Json& value, std::string_view campo) {
  if (const auto n = Inteiro32(value)) return *n;
  // A string is shown bare and other values as their JSON, so a refused null reads 'null' in the
  // message rather than an empty pair of quotes.
  const std::string texto = value.is_string() ? value.template get<std::string>() : value.dump();
  throw TExcecoesWebService("O valor '%s' de %s não é um número inteiro válido.", TextoParaMensagem(texto), campo);
}

// An empty array gives an empty vector, and repeated keys are kept. The first element refused ends
// the reading, so the caller gets the whole list or an exception.
template <typename Json>
std::vector<int> Chaves(const Json& lista, std::string_view listaEmPalavras) {
  if (!lista.is_array()) {
    throw TExcecoesWebService("%s deve ser uma lista de chaves (números inteiros).", listaEmPalavras);
  }
  std::vector<int> chaves;
  chaves.reserve(lista.size());
  for (const Json& elemento : lista) {
    // The is_number_integer test keeps out strings, which Inteiro32 alone would accept: [5, "7"]
    // is refused at "7".
    const std::optional<std::int32_t> chave = elemento.is_number_integer() ? Inteiro32(elemento) : std::nullopt;
    if (!chave) {
      throw TExcecoesWebService("%s deve conter apenas chaves (números inteiros até 2.147.483.647): %s não é uma.",
                                listaEmPalavras, TextoParaMensagem(elemento.dump()));
    }
    chaves.push_back(*chave);
  }
  return chaves;
}

template <typename Json>
std::int64_t ComoInteiro(const Json& value, std::string_view campo, const RegionalFormat& regional) {
  if (const auto n = Inteiro(value)) return *n;
  if (value.is_number_float()) {
    // A whole real such as 3.0 is the integer; a fraction is refused.
    const double d = value.template get<double>();
    // The bound lies just under 2^63 (about 9.223e18), beyond which the cast would be undefined.
    // Infinity equals its own trunc and is stopped by the bound; NaN already fails the first
    // comparison.
    if (std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
  }
  throw ConversionError(Format("O valor '%s' do campo %s não é um número inteiro válido.",
                               TextoParaMensagem(Texto(value, regional)), campo));
}

// A flag in the one reading of every door (core/types/logico.h): JSON
// true and false, the numbers 0 and 1, or a text that spells a flag.
template <typename Json>
bool ComoBooleano(const Json& value, std::string_view campo, const RegionalFormat& regional) {
  if (value.is_boolean()) return value.template get<bool>();
  std::optional<bool> lido;
  // 1 and 1.0 reach LogicoDoValor as the same double. An array, an object or null matches none of
  // the three tests, leaves lido empty and raises below.
  if (value.is_number()) lido = LogicoDoValor(Value(value.template get<double>()));
  if (value.is_string()) lido = LerLogico(value.template get_ref<const std::string&>());
  if (lido) return *lido;
  throw ConversionError(MensagemLogicoInvalido(Texto(value, regional), campo));
}

// Only finite numbers: "NaN" and "inf" would be stored as they are and read
// back as nothing a client or a report can use.
template <typename Json>
double ComoReal(const Json& value, std::string_view campo, const RegionalFormat& regional) {
  if (value.is_number() && std::isfinite(value.template get<double>())) return value.template get<double>();
  const std::string text = Texto(value, regional);
  // What is not a finite number is tried through its text, so a string is read in the regional
  // format. An empty result is tested before *d is read.
  if (const auto d = regional.ParseFloat(text); d && std::isfinite(*d)) return *d;
  throw ConversionError(Format("O valor '%s' do campo %s não é um número válido%s.", TextoParaMensagem(text), campo,
                               Clausula(DicaNumero(text, regional))));
}

// The value goes through its text whatever its JSON type, so a number is parsed as written digits
// and not taken as a day serial. Converter calls this for three codes, which leaves tdpDateTime to
// the default branch.
template <typename Json>
Value ComoMomento(const Json& value, TTipoDadosParametros code, std::string_view campo,
                  const RegionalFormat& regional) {
  const std::string text = Texto(value, regional);
  switch (code) {
    case tdpDate:
      if (const auto d = regional.ParseDate(text)) return Value::Date(*d);
      throw ConversionError(Format("O valor '%s' do campo %s não é uma data válida: %s.", TextoParaMensagem(text),
                                   campo, DicaData(regional, LugarData::Texto)));
    case tdpTime:
      if (const auto t = regional.ParseTime(text)) return Value::Time(*t);
      throw ConversionError(Format("O valor '%s' do campo %s não é uma hora válida.", TextoParaMensagem(text), campo));
    default:
      if (const auto dt = regional.ParseDateTime(text)) return Value::Timestamp(*dt);
      throw ConversionError(Format("O valor '%s' do campo %s não é uma data e hora válida: %s.",
                                   TextoParaMensagem(text), campo, DicaData(regional, LugarData::TextoComHora)));
  }
}

// Expects a value that is not null: under tdpString or tdpMemo a null would come out as an empty
// text instead of a null Value.
template <typename Json>
Value Converter(const Json& value, TTipoDadosParametros code, DestinoValor destino, std::string_view campo,
                const RegionalFormat& regional) {
  switch (code) {
    case tdpInteger: return Value(ComoInteiro(value, campo, regional));
    case tdpBoolean: {
      // A dataset's flag field is an integer field (1 or 0).
      const bool lido = ComoBooleano(value, campo, regional);
      if (destino == DestinoValor::Parametro) return Value(lido);
      return Value(lido ? 1 : 0);
    }
    case tdpExtended: return Value(ComoReal(value, campo, regional));
    case tdpDate:
    case tdpDateTime:
    case tdpTime: return ComoMomento(value, code, campo, regional);
    case tdpBlob: return Value(JSonToArquivo(value, campo));
    // Text codes need no check or conversion and leave the switch for the plain text reading at
    // the end.
    case tdpString:
    case tdpMemo: break;
  }
  return Value(Texto(value, regional));
}

}  // namespace

// Written as overloads rather than a public template, so that the header needs only the forward
// declarations of json_fwd.hpp.
std::string TextoDoJson(const nlohmann::ordered_json& value, const RegionalFormat& regional) {
  return Texto(value, regional);
}
std::string TextoDoJson(const nlohmann::json& value, const RegionalFormat& regional) { return Texto(value, regional); }

// An empty result covers both a value of the wrong kind and one outside the range; InteiroDoCorpo
// is the form that raises.
std::optional<std::int32_t> Inteiro32DoJson(const nlohmann::ordered_json& value) { return Inteiro32(value); }
std::optional<std::int32_t> Inteiro32DoJson(const nlohmann::json& value) { return Inteiro32(value); }
std::int32_t InteiroDoCorpo(const nlohmann::ordered_json& value, std::string_view campo) {
  return InteiroObrigatorio(value, campo);
}
std::int32_t InteiroDoCorpo(const nlohmann::json& value, std::string_view campo) {
  return InteiroObrigatorio(value, campo);
}

std::vector<int> ChavesDoCorpo(const nlohmann::ordered_json& lista, std::string_view listaEmPalavras) {
  return Chaves(lista, listaEmPalavras);
}
std::vector<int> ChavesDoCorpo(const nlohmann::json& lista, std::string_view listaEmPalavras) {
  return Chaves(lista, listaEmPalavras);
}

std::optional<long long> InteiroDoJson(const nlohmann::ordered_json& value) { return Inteiro(value); }
std::optional<long long> InteiroDoJson(const nlohmann::json& value) { return Inteiro(value); }

// Null is the caller's to handle beforehand, as LerParametros does by leaving the parameter's
// Value empty.
Value ValorDoJson(const nlohmann::ordered_json& value, TTipoDadosParametros code, DestinoValor destino,
                  std::string_view campo, const RegionalFormat& regional) {
  return Converter(value, code, destino, campo, regional);
}
Value ValorDoJson(const nlohmann::json& value, TTipoDadosParametros code, DestinoValor destino,
                  std::string_view campo, const RegionalFormat& regional) {
  return Converter(value, code, destino, campo, regional);
}

}  // namespace kvt::core
