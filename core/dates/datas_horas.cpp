/*
 * Formats day names and spans of hours and does small calendar sums on date-times. Month and year
 * texts pass through one range-checked parser before they reach the calendar, and nothing is kept
 * between calls.
 */
#include "core/dates/datas_horas.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "core/enums/tipos.h"
#include "core/text/format.h"
#include "core/types/value.h"

namespace kvt::core {
namespace {


// Pads to two digits and never cuts: 5 gives "05", 100 stays "100". Expects a value that is not
// negative.
std::string TwoDigits(std::int64_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

int ParseCalendarNumber(std::string_view text, int lowest, int highest, FormatText message) {
  const std::int64_t value = Value(text).AsInteger();
  if (value < lowest || value > highest) throw ConversionError(Format(message, text));
  return static_cast<int>(value);
}

}  // namespace

std::string NomeDiaSemana(DateTime data, bool abreviado) {
  const int day = data.DayOfWeek();
  return std::string(abreviado ? AbreviacoesDiasSemana[day] : DescricoesDiasSemana[day]);
}

std::string FormatarHoras(double dias, bool mostrarSegundos) {
  // Beyond 2^53 seconds the count is no longer exact.
  constexpr double kLargestSeconds = 9007199254740992.0;
  const double seconds = std::fabs(dias) * 86400.0;
  // NaN fails every comparison, so the limit alone would let it through; both tests must come
  // before llround, which has no defined result for such values.
  if (!std::isfinite(seconds) || seconds >= kLargestSeconds) {
    throw std::invalid_argument("Quantidade de horas inválida.");
  }
  const auto total = static_cast<std::int64_t>(std::llround(seconds));
  std::string out = (dias < 0 && total != 0) ? "-" : "";
  // Hours do not wrap at 24: 1.5 days is 129600 seconds, shown as "36:00".
  out += TwoDigits(total / 3600);
  out += ":" + TwoDigits(total % 3600 / 60);
  if (mostrarSegundos) out += ":" + TwoDigits(total % 60);
  return out;
}

int DiasNoMes(std::string_view mes, std::string_view ano) {
  const int month = ParseCalendarNumber(mes, 1, 12, "'%s' não é um mês válido");
  const int year = ParseCalendarNumber(ano, 1, 9999, "'%s' não é um ano válido");
  return DateTime::DaysInMonth(year, month);
}

DateTime MesmoDiaMesAnterior(DateTime data) {
  const DateParts d = data.Date();
  const int year = d.month == 1 ? d.year - 1 : d.year;
  const int month = d.month == 1 ? 12 : d.month - 1;
  // Keeps the day inside the shorter month: 31 March 2023 becomes 28 February 2023.
  const int lastDay = DateTime::DaysInMonth(year, month);
  return DateTime::FromDate(year, month, d.day < lastDay ? d.day : lastDay);
}

DateTime HoraSemSegundos(DateTime hora) {
  const TimeParts t = hora.Time();
  return DateTime::FromTime(t.hour, t.minute);
}

}  // namespace kvt::core
