#pragma once
// Day names, spans of hours, month lengths and the like, on the system's
// date-times (days since 30/12/1899, times as fractions of a day).

#include <string>
#include <string_view>

#include "core/types/date_time.h"

namespace kvt::core {

// "Domingo" ... "Sábado", or "Dom" ... "Sáb" when `abreviado`.
std::string NomeDiaSemana(DateTime data, bool abreviado);

// A span of time given in days as hours and minutes ("36:00", "-00:30",
// "100:00"), with seconds on request ("01:00:00"). The span is rounded to
// whole seconds first, so that a floating-point hour never shows as
// "00:59:59"; without seconds the minutes are then cut, not rounded. A
// negative span gets "-" in front. Throws std::invalid_argument for a
// value that is not finite or too large to show.
std::string FormatarHoras(double dias, bool mostrarSegundos);

// Number of days of the month; texts that are no numbers, a month outside
// 1-12 or a year outside 1-9999 raise ConversionError.
int DiasNoMes(std::string_view mes, std::string_view ano);

// The same day number in the previous month, lowered to that month's last
// day when it is shorter; no time of day.
DateTime MesmoDiaMesAnterior(DateTime data);

// The time of day with seconds and milliseconds dropped (no date part).
DateTime HoraSemSegundos(DateTime hora);

}  // namespace kvt::core
