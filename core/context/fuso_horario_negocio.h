#pragma once
// The business clock's zone. "Now" on this server is the current UTC
// instant expressed in one configured zone (the company's; default
// America/Sao_Paulo), whatever zone the machine runs in: a server in a data
// centre runs in UTC, while emission times, document stamps and "today" of
// due dates and of the time clock are Brazil's. The zone comes from the
// tz database (/usr/share/zoneinfo), so summer time follows the rules of
// the date asked.

#include <chrono>
#include <string>
#include <string_view>

#include "core/types/date_time.h"

namespace kvt::core {

inline constexpr std::string_view kFusoHorarioPadrao = "America/Sao_Paulo";

// Sets the zone every later "now" is expressed in; an unknown zone raises
// std::invalid_argument "Fuso horário desconhecido: <zona>" and changes
// nothing.
void DefinirFusoHorarioNegocio(std::string_view zona);
// The zone's name.
std::string FusoHorarioNegocio();

// The instant `instante` as the zone's wall-clock date-time (milliseconds
// kept).
DateTime NoFusoHorarioNegocio(std::chrono::system_clock::time_point instante);

}  // namespace kvt::core
