/*
 * Converts parameter lists to and from JSON in which each name maps to [value, type code, size].
 * MontarJSonParametros writes an array holding one object, while the CamposJSonToParametros
 * overloads take the object itself and share LerParametros. When reading, the type code is checked
 * before the value, because it decides how the value is converted. The results are gathered in
 * local lists and handed over at the end, so a refused field leaves the caller's lists as they
 * were.
 */
#include "core/json/parametros_json.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <optional>
#include <unordered_map>

#include "core/json/json_text.h"
#include "core/json/leitura_json.h"
#include "core/json/tipos_json.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

// A declared type decides by itself; the kind of the value counts only while the type is Unknown.
bool EhBooleano(const Parametro& p) {
  return p.type == DataType::Boolean || (p.type == DataType::Unknown && p.value.kind() == ValueKind::Boolean);
}

// The parameter's text as its declared type renders it.
std::string TextoParametro(const Parametro& p, const RegionalFormat& regional) {
  // The declared type wins over the kind the value is held in, so these conversions can raise
  // ConversionError; AppendValorParametro catches it to add the parameter's name.
  switch (p.type) {
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::BigInt: return std::to_string(p.value.AsInteger());
    case DataType::Real: return regional.FormatFloat(p.value.AsReal());
    case DataType::Date: return regional.FormatDate(p.value.AsDateTime(regional));
    case DataType::Time: return regional.FormatTime(p.value.AsDateTime(regional));
    case DataType::DateTime: return regional.FormatDateTime(p.value.AsDateTime(regional));
    default: break;
  }
  // Bytes are taken as characters one for one, and the escaping in AppendJsonString keeps the
  // result valid JSON.
  if (p.value.kind() == ValueKind::Bytes) {
    const Bytes& bytes = p.value.AsBytes();
    return std::string(bytes.begin(), bytes.end());
  }
  return p.value.AsText(regional);
}

// Null, flags and embedded JSON are written bare; the rest becomes a quoted string, so an integer
// 5 goes out as "5" and a true flag as 1. Null is tested first so that no conversion below meets
// it.
void AppendValorParametro(std::string& out, const Parametro& p, std::string_view nome,
                          const RegionalFormat& regional) {
  if (p.IsNull()) {
    out += "null";
    return;
  }
  if (EhBooleano(p)) {
    out.push_back(p.value.AsBoolean() ? '1' : '0');
    return;
  }
  if (p.type == DataType::Json) {
    // Embedded as the JSON value its text holds, not as a string.
    const auto embedded = nlohmann::ordered_json::parse(p.value.AsText(regional), nullptr, false);
    // With exceptions turned off, parse reports bad text as a discarded value. Writing the parsed
    // value back drops the original spacing but keeps the order of names.
    if (embedded.is_discarded()) {
      throw ConversionError(Format("O parâmetro %s não contém um JSON válido.", TextoParaMensagem(nome)));
    }
    out += embedded.dump();
    return;
  }
  std::string text;
  try {
    text = TextoParametro(p, regional);
  } catch (const ConversionError& e) {
    throw ConversionError(Format("Valor inválido para o parâmetro %s: %s", TextoParaMensagem(nome), e.what()));
  }
  AppendJsonString(out, text);
}

// A type outside the wire format would leave a value nobody can bind.
template <typename Json>
TTipoDadosParametros LerCodigo(const Json& codigo, std::string_view campo, const RegionalFormat& regional) {
  // The code may also come as a text holding a whole number, since InteiroDoJson reads both.
  const std::optional<long long> numero = InteiroDoJson(codigo);
  if (!numero) {
    throw JsonFormatError(Format("O tipo do campo %s no JSON não é um número inteiro: %s", campo,
                                 TextoParaMensagem(TextoDoJson(codigo, regional))));
  }
  const std::optional<TTipoDadosParametros> valido = CodigoValido(*numero);
  if (!valido) {
    throw JsonFormatError(Format("O tipo %d do campo %s não é um tipo de dado conhecido (0 a 8).", *numero, campo));
  }
  return *valido;
}

// Names are compared in upper case, so "id" and "ID" are one parameter that keeps the later value,
// type and size. The list of names still gets one entry per pair: here ID appears twice in campos
// and once in parametros.
template <typename Json>
void LerParametros(const Json& dados, TMatrizTexto& campos, TFDParametros& parametros,
                   const RegionalFormat& regional) {
  if (!dados.is_object()) throw JsonFormatError("Os campos do JSON devem ser um objeto {NOME: [valor, tipo, tamanho]}.");
  TMatrizTexto nomes;
  TFDParametros lidos;
  // A name given twice sets one parameter; found by hash, so that the cost
  // grows with the number of pairs, not with its square.
  std::unordered_map<std::string, Parametro*> porNome;
  porNome.reserve(dados.size());
  for (const auto& [chave, par] : dados.items()) {
    std::string nome = UpperAscii(chave);
    if (!par.is_array() || par.size() < 2) {
      throw JsonFormatError(Format("O campo %s do JSON deve ser um vetor [valor, tipo, tamanho].", nome));
    }
    const TTipoDadosParametros codigo = LerCodigo(par[1], nome, regional);
    auto [lido, novo] = porNome.try_emplace(nome, nullptr);
    // The map keeps pointers to parameters inside lidos, so this depends on Add leaving earlier
    // parameters where they are.
    if (novo) lido->second = &lidos.Add(nome);
    Parametro& p = *lido->second;
    // Cleared first, so that a repeated name whose later value is null does not keep the earlier
    // one. A null parameter still gets its type.
    p.value = Value();
    p.type = TipoParametroDoCodigo(codigo);
    if (!par[0].is_null()) p.value = ValorDoJson(par[0], codigo, DestinoValor::Parametro, nome, regional);
    // The size is optional: one that is missing or is no whole number counts as 0, and so does one
    // outside the int range, instead of being cut down to a wrong size.
    const long long size = par.size() > 2 ? InteiroDoJson(par[2]).value_or(0) : 0;
    p.size = size >= INT_MIN && size <= INT_MAX ? static_cast<int>(size) : 0;
    nomes.push_back(std::move(nome));
  }
  campos = std::move(nomes);
  parametros = std::move(lidos);
}

}  // namespace

std::string MontarJSonParametros(const Parametros& parametros, const RegionalFormat& regional) {
  std::string out;
  out.reserve(16 + parametros.size() * 32);
  out += "[{";
  for (std::size_t i = 0; i < parametros.size(); ++i) {
    const Parametro& p = parametros[i];
    // A parameter without a name is written under its position counted from 0, so a nameless third
    // one becomes "2".
    const std::string nome = p.name.empty() ? std::to_string(i) : p.name;
    if (i > 0) out.push_back(',');
    AppendJsonString(out, nome);
    out += ":[";
    AppendValorParametro(out, p, nome, regional);
    out.push_back(',');
    // Value, code and size must stay in this order, which LerParametros reads back by index.
    AppendJsonInteger(out, CodigoTipoParametro(p.type));
    out.push_back(',');
    AppendJsonInteger(out, p.size);
    out.push_back(']');
  }
  out += "}]";
  return out;
}

// Gives other readers the same check of a type code, with the same messages, as parameters get.
TTipoDadosParametros CodigoDoCampo(const nlohmann::ordered_json& codigo, std::string_view campo,
                                   const RegionalFormat& regional) {
  return LerCodigo(codigo, campo, regional);
}

void CamposJSonToParametros(const nlohmann::ordered_json& dados, TMatrizTexto& camposParametros,
                            TFDParametros& parametrosDelta, const RegionalFormat& regional) {
  LerParametros(dados, camposParametros, parametrosDelta, regional);
}

void CamposJSonToParametros(const nlohmann::ordered_json& dados, TFDParametros& parametrosDelta,
                            const RegionalFormat& regional) {
  // The list of names is still built, then dropped with this local.
  TMatrizTexto ignorados;
  LerParametros(dados, ignorados, parametrosDelta, regional);
}

// A plain json object holds its names sorted, so the names arrive in that order and not in the
// order of the text; the ordered_json overload keeps the latter.
void CamposJSonToParametros(const nlohmann::json& dados, TMatrizTexto& camposParametros,
                            TFDParametros& parametrosDelta, const RegionalFormat& regional) {
  LerParametros(dados, camposParametros, parametrosDelta, regional);
}

void CamposJSonToParametros(const nlohmann::json& dados, TFDParametros& parametrosDelta,
                            const RegionalFormat& regional) {
  TMatrizTexto ignorados;
  LerParametros(dados, ignorados, parametrosDelta, regional);
}

}  // namespace kvt::core
