#pragma once
// The texts of a note's INI values. Written in the server's regional format
// (never the process locale); read in the forms people and older programs
// write: a point or a comma before the decimals and no thousands separator,
// dates as day/month/year with an optional time or in ISO form.

#include <optional>
#include <string>
#include <string_view>

#include "core/money/currency.h"
#include "core/types/date_time.h"

namespace kvt::nfe::ini {

// The shortest decimal text that gives the value back ("25,31", "0").
std::string TextoMoeda(core::Currency valor);
std::string TextoReal(double valor);
// Empty for the zero date; a date-time at midnight goes without its time.
std::string TextoData(core::DateTime valor);
std::string TextoDataHora(core::DateTime valor);
std::string TextoHora(core::DateTime valor);  // hh:nn:ss

// Nothing when the text is not one of the kind.
std::optional<int> LerInteiro(std::string_view texto);
std::optional<double> LerReal(std::string_view texto);
std::optional<core::Currency> LerMoeda(std::string_view texto);  // four decimals, halves away from zero
// "0" is the zero date.
std::optional<core::DateTime> LerDataHora(std::string_view texto);
std::optional<core::DateTime> LerHora(std::string_view texto);

}  // namespace kvt::nfe::ini
