#pragma once
// Reading and changing one field of a delta: [{"ClasseServidor": ...},
// {FIELD: [value, type code, size], ...}].

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <span>
#include <string_view>

#include "core/params/parametros.h"

namespace kvt::core {

// The delta's fields object; null when the delta has none.
nlohmann::ordered_json* CamposDoDelta(nlohmann::ordered_json& delta);
// A field of the delta's fields object, matched exactly first, then
// ignoring the case of a to z; null when the delta has no such field.
nlohmann::ordered_json* CampoDoDelta(nlohmann::ordered_json& delta, std::string_view campo);
// Whether the delta gives any of these fields (as CampoDoDelta finds them).
bool DeltaDaAlgum(nlohmann::ordered_json& delta, std::span<const char* const> campos);
// Whether a field entry ([value, code, size], or a bare value) holds a
// value other than NULL.
bool CampoComValor(const nlohmann::ordered_json* entrada);
// The one reading of a whole number a client sent for a column that
// stores one (a key, a link, a count), shared by the write that stores it
// and every check that decides by it: a whole number, a text of one
// (blanks around it and a sign taken: " 7", "+7"), a flag (1 or 0) or a
// real without a fraction (7.0). Anything else (7.5, "7,0", "abc", a date)
// raises TExcecoesWebService naming the field: a check that could not read
// a key must refuse it, never wave it through.
std::int64_t InteiroDoCampo(const Parametro& p);
// The key or count a field of the delta holds, converted by its type code
// as the write converts it and read by InteiroDoCampo, within 32 bits; 0
// when the delta lacks the field or holds NULL there.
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
