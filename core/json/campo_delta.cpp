/*
 * Finds one field in a delta and reads or replaces its value. The lookups built on CamposDoDelta
 * need only the fields object and answer null when something is absent, while those built on
 * FieldEntry also demand the class object and throw. Field names go through FindField in both
 * cases, so they match alike. InteiroDoDelta sends a single field through the same conversion that
 * ParametrosDoDelta uses for the whole object, then through InteiroDoCampo.
 */
#include "core/json/campo_delta.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/errors/excecoes_web_service.h"
#include "core/json/leitura_json.h"
#include "core/json/parametros_json.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

using nlohmann::json;

template <typename Json>
auto FindField(Json& fields, std::string_view campo) {
  // The exact match goes first so that, with both "Id" and "ID" present, each name finds its own
  // entry; otherwise the first match in the object's order wins.
  auto found = fields.find(std::string(campo));
  if (found != fields.end()) return found;
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    if (EqualsIgnoreAsciiCase(it.key(), campo)) return it;
  }
  return fields.end();
}

template <typename Json>
Json& FieldEntry(Json& delta, std::string_view campo) {
  if (!delta.is_array() || delta.size() < 2 || !delta[0].is_object() || !delta[1].is_object()) {
    throw std::invalid_argument("Delta inválido: faltam o objeto da classe ou o objeto dos campos.");
  }
  auto& fields = delta[1];
  auto found = FindField(fields, campo);
  if (found == fields.end()) throw std::invalid_argument(Format("O campo %s não existe no delta.", campo));
  // Callers take element 0 without asking, so a bare value or an empty array is refused here.
  if (!found->is_array() || found->empty()) {
    throw std::invalid_argument(Format("O campo %s do delta não tem valor.", campo));
  }
  return *found;
}

// A missing or non-numeric element gives 0, and a real loses its fraction: 2.0 is written back as
// 2.
json WholeNumberOrZero(const json& entry, std::size_t index) {
  if (index >= entry.size() || !entry[index].is_number()) return 0;
  if (entry[index].is_number_float()) return static_cast<std::int64_t>(entry[index].get<double>());
  return entry[index];
}

}  // namespace

nlohmann::ordered_json* CamposDoDelta(nlohmann::ordered_json& delta) {
  if (!delta.is_array() || delta.size() < 2 || !delta[1].is_object()) return nullptr;
  return &delta[1];
}

nlohmann::ordered_json* CampoDoDelta(nlohmann::ordered_json& delta, std::string_view campo) {
  nlohmann::ordered_json* campos = CamposDoDelta(delta);
  if (campos == nullptr) return nullptr;
  const auto found = FindField(*campos, campo);
  return found == campos->end() ? nullptr : &*found;
}

bool DeltaDaAlgum(nlohmann::ordered_json& delta, std::span<const char* const> campos) {
  for (const char* campo : campos) {
    if (CampoDoDelta(delta, campo)) return true;
  }
  return false;
}

// A bare value counts unless it is null. [] and [null, 1, 0] have no value; [0] and [""] do.
bool CampoComValor(const nlohmann::ordered_json* entrada) {
  if (entrada == nullptr) return false;
  if (!entrada->is_array()) return !entrada->is_null();
  return !entrada->empty() && !(*entrada)[0].is_null();
}

std::int64_t InteiroDoCampo(const Parametro& p) {
  const Value& v = p.value;
  switch (v.kind()) {
    case ValueKind::Integer:
    case ValueKind::Boolean: return v.AsInteger();
    case ValueKind::Real: {
      const double d = v.AsReal();
      // The bound lies just under 2^63 (about 9.22e18), so the cast cannot overflow; infinities
      // and NaN are stopped first.
      if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
      break;
    }
    case ValueKind::Text:
      try {
        return v.AsInteger();
      } catch (const ConversionError&) {
      }
      break;
    default: break;
  }
  // Stays empty when the value has no text form, so the error below is still raised with the
  // field's name.
  std::string texto;
  try {
    texto = v.AsText();
  } catch (const ConversionError&) {
  }
  throw TExcecoesWebService("O valor '%s' do campo %s não é um número inteiro válido.", TextoParaMensagem(texto),
                            TextoParaMensagem(p.name));
}

std::int32_t InteiroDoDelta(const nlohmann::ordered_json& delta, std::string_view campo) {
  if (!delta.is_array() || delta.size() < 2 || !delta[1].is_object()) return 0;
  const auto& campos = delta[1];
  const auto found = FindField(campos, campo);
  if (found == campos.end()) return 0;
  // Read by the delta's own conversion, the field alone.
  nlohmann::ordered_json so = nlohmann::ordered_json::object();
  // Stored under the delta's own spelling of the name, which may differ in case from the one asked
  // for.
  so[found.key()] = *found;
  // A bare value gets the shape the conversion reads: 5 becomes [5, tdpInteger, 0].
  if (!found->is_array()) so[found.key()] = nlohmann::ordered_json::array({*found, tdpInteger, 0});
  Parametros lido;
  CamposJSonToParametros(so, lido);
  if (lido.size() == 0 || lido[0].IsNull()) return 0;
  const std::int64_t numero = InteiroDoCampo(lido[0]);
  // Checked before narrowing, since 4294967297 cast to 32 bits would pass as key 1.
  if (numero < INT32_MIN || numero > INT32_MAX) {
    throw TExcecoesWebService("O campo %s deve estar entre -2147483648 e 2147483647.", campo);
  }
  return static_cast<std::int32_t>(numero);
}

Parametros ParametrosDoDelta(const nlohmann::ordered_json& delta) {
  Parametros campos;
  if (delta.is_array() && delta.size() >= 2 && delta[1].is_object()) CamposJSonToParametros(delta[1], campos);
  return campos;
}

json ObterValorCampoDelta(const json& delta, std::string_view campo) { return FieldEntry(delta, campo)[0]; }

void AlterarValorCampoDelta(json& delta, std::string_view campo, const json& novoValor) {
  json& entry = FieldEntry(delta, campo);
  // The new array is built in full from the old entry before it replaces it, so code and size are
  // still readable. Elements past the third are dropped.
  entry = json::array({novoValor, WholeNumberOrZero(entry, 1), WholeNumberOrZero(entry, 2)});
}

}  // namespace kvt::core
