#pragma once
// Reading and changing one field of a delta: [{"ClasseServidor": ...},
// {FIELD: [value, type code, size], ...}].

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string_view>

#include "core/params/parametros.h"

namespace kvt::core {

// The delta's fields object; null when the delta has none.
nlohmann::ordered_json* CamposDoDelta(nlohmann::ordered_json& delta);
// A field of the delta's fields object, matched exactly first, then
// ignoring the case of a to z; null when the delta has no such field.
nlohmann::ordered_json* CampoDoDelta(nlohmann::ordered_json& delta, std::string_view campo);
// Whether a field entry ([value, code, size], or a bare value) holds a
// value other than NULL.
bool CampoComValor(const nlohmann::ordered_json* entrada);
// The key or count a field of the delta holds, read strictly: a JSON
// integer or a text of digits (an optional minus sign first) within 32
// bits; 0 when the delta lacks the field or holds NULL there. Anything else
// (1.0, 1.5, 1e0, true, [], {}) raises TExcecoesWebService naming the
// field: a check that took such a value for "no key" would let the engine
// store it as the key it looks like.
std::int32_t InteiroDoDelta(const nlohmann::ordered_json& delta, std::string_view campo);
// The delta's fields as typed parameters; none when it has no fields.
Parametros ParametrosDoDelta(const nlohmann::ordered_json& delta);

// The value (element 0) of the field in the delta's fields object. The
// field name is matched exactly first, then ignoring the case of a to z.
// A delta without its class object, its fields object or the field raises
// std::invalid_argument.
nlohmann::json ObterValorCampoDelta(const nlohmann::json& delta, std::string_view campo);

// Replaces the field's value and keeps its type code and size: the field
// becomes [novoValor, code, size], code and size written as JSON integers
// (0 where they were not numbers). Same errors as ObterValorCampoDelta.
void AlterarValorCampoDelta(nlohmann::json& delta, std::string_view campo, const nlohmann::json& novoValor);

}  // namespace kvt::core
