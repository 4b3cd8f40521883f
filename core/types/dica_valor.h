#pragma once
// What a refusal of a number or a date written as text adds to say what to
// type instead, in the regional format the server reads: a newcomer's
// "8.75", "1.500,50" or a date whose slashes split a path are told the
// form, not only that the value was wrong.

#include <string>
#include <string_view>

#include "core/types/regional.h"

namespace kvt::core {

// The clause for a number that did not read, empty when nothing better can
// be said: "o separador decimal é ','" for a text with the thousands
// separator and no decimal one ("8.75"), "os milhares são escritos sem
// separador (1500,50)" for one with both ("1.500,50").
std::string DicaNumero(std::string_view texto, const RegionalFormat& regional);

// Where a date is read: a path segment needs its slashes percent-encoded,
// a moment may carry its time.
enum class LugarData { Texto, TextoComHora, Caminho };

// The clause for a date that did not read, naming the form and an example:
// "escreva uma data existente no formato dd/mm/aaaa" and, in a path, ", com as
// barras como %2F no caminho (10%2F03%2F2025)".
std::string DicaData(const RegionalFormat& regional, LugarData lugar);

// A clause as a refusal ends with it: ": <dica>", nothing for an empty one.
std::string Clausula(const std::string& dica);

}  // namespace kvt::core
