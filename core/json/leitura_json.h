#pragma once
// Reading values out of the dataset, delta and parameter JSON: the text of
// a JSON value as the readers take it, whole numbers of codes and sizes and
// the conversion of a value by its type code. Shared by the readers of this
// folder.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/regional.h"
#include "core/types/tipos.h"
#include "core/types/value.h"

namespace kvt::core {

// A JSON string is its own text; a number is written in the regional
// format; true and false are "true" and "false"; arrays and objects are
// their JSON text.
std::string TextoDoJson(const nlohmann::ordered_json& value, const RegionalFormat& regional);
std::string TextoDoJson(const nlohmann::json& value, const RegionalFormat& regional);

// A whole JSON number or a text holding one; nothing otherwise.
std::optional<long long> InteiroDoJson(const nlohmann::ordered_json& value);
std::optional<long long> InteiroDoJson(const nlohmann::json& value);

// A key or count inside a request body, read by the rule path integers are
// read by: a whole JSON number, or a text of digits with an optional minus
// sign, within the 32-bit range; nothing otherwise (2147483648 never wraps
// to a negative key).
std::optional<std::int32_t> Inteiro32DoJson(const nlohmann::ordered_json& value);
std::optional<std::int32_t> Inteiro32DoJson(const nlohmann::json& value);
// The same, raising TExcecoesWebService "O valor '...' de <campo> não é um
// número inteiro válido." for anything else.
std::int32_t InteiroDoCorpo(const nlohmann::ordered_json& value, std::string_view campo);
std::int32_t InteiroDoCorpo(const nlohmann::json& value, std::string_view campo);

// The keys of a list in a request body (a JSON array of whole JSON numbers
// within the 32-bit range), in the order sent. Anything else raises
// TExcecoesWebService naming the list in words, as the method's table of
// parameters describes it ("A lista de parcelas de cartão"), never by the
// parameter's identifier, and repeating the value refused.
std::vector<int> ChavesDoCorpo(const nlohmann::ordered_json& lista, std::string_view listaEmPalavras);
std::vector<int> ChavesDoCorpo(const nlohmann::json& lista, std::string_view listaEmPalavras);

// Where a converted value goes: a field of a row set reads a flag as an
// integer, a parameter as a Boolean.
enum class DestinoValor { Campo, Parametro };

// The value of a non-null JSON value converted by its code (0-8). A value
// that does not convert raises ConversionError naming `campo`.
Value ValorDoJson(const nlohmann::ordered_json& value, TTipoDadosParametros code, DestinoValor destino,
                  std::string_view campo, const RegionalFormat& regional);
Value ValorDoJson(const nlohmann::json& value, TTipoDadosParametros code, DestinoValor destino,
                  std::string_view campo, const RegionalFormat& regional);

}  // namespace kvt::core
