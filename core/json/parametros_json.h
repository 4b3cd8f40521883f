#pragma once
// Parameter JSON: the named parameters of an SQL text as
//   [{NAME: [value, code, size], ...}]
// Values travel as JSON strings of the parameter's regional text, except
// NULL (null), flags (1 or 0) and JSON parameters (embedded as JSON).

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

#include "core/params/parametros.h"
#include "core/types/regional.h"
#include "core/types/tipos.h"

namespace kvt::core {

// The parameter JSON of a list, in list order. A parameter without a name
// goes under its position in the list ("0", "1", ...). Raises
// ConversionError, naming the parameter, for a value its declared type
// cannot hold or a JSON parameter whose text is not JSON.
std::string MontarJSonParametros(const Parametros& parametros, const RegionalFormat& regional = Regional());

// The type code of a field's [value, code, size]: a whole number from 0 to
// 8; anything else raises JsonFormatError naming the field.
TTipoDadosParametros CodigoDoCampo(const nlohmann::ordered_json& codigo, std::string_view campo,
                                   const RegionalFormat& regional = Regional());

// Reads the fields object of a delta, or the object of a parameter JSON,
// into `parametrosDelta` (its previous parameters are dropped) and the
// upper-cased names, in pair order, into `camposParametros`. Each pair is
// [value, code, size]: the code sets the parameter's type, null leaves it
// without value, the size is set in every case (0 when absent or not a
// number). Raises JsonFormatError for a pair that is not such an array or
// a code that is not a whole number from 0 to 8, and ConversionError,
// naming the field, for a value that does not convert. On error both
// outputs are left unchanged.
void CamposJSonToParametros(const nlohmann::ordered_json& dados, TMatrizTexto& camposParametros,
                            TFDParametros& parametrosDelta, const RegionalFormat& regional = Regional());
void CamposJSonToParametros(const nlohmann::ordered_json& dados, TFDParametros& parametrosDelta,
                            const RegionalFormat& regional = Regional());
// The same for a document parsed without keeping its key order (the names
// then come in the document's own key order).
void CamposJSonToParametros(const nlohmann::json& dados, TMatrizTexto& camposParametros,
                            TFDParametros& parametrosDelta, const RegionalFormat& regional = Regional());
void CamposJSonToParametros(const nlohmann::json& dados, TFDParametros& parametrosDelta,
                            const RegionalFormat& regional = Regional());

}  // namespace kvt::core
