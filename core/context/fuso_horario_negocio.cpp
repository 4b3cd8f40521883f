/*
 * Keeps one zone for the whole process and expresses UTC instants as that zone's wall-clock
 * date-time. A name is looked up in the tz database when it is set, and the pointer found is kept
 * in a single atomic. Conversions on other threads read that pointer without a lock, and a change
 * reaches them at their next read.
 */
#include "core/context/fuso_horario_negocio.h"

#include <date/tz.h>

#include <atomic>
#include <stdexcept>

#include "core/context/request_context.h"
#include "core/text/format.h"

namespace kvt::core {
namespace {

const date::time_zone* Localizar(std::string_view zona) {
  try {
    return date::locate_zone(zona);
  } catch (const std::runtime_error&) {
    throw std::invalid_argument(Format("Fuso horário desconhecido: %s", zona));
  }
}

// Zones live as long as the tz database, which is never unloaded: a
// pointer read once per call is all "now" costs beyond the conversion.
std::atomic<const date::time_zone*>& Zona() {
  static std::atomic<const date::time_zone*> zona{Localizar(kFusoHorarioPadrao)};
  return zona;
}

}  // namespace

// The lookup ends before the store, so an unknown name raises with the previous zone still in
// place.
void DefinirFusoHorarioNegocio(std::string_view zona) { Zona().store(Localizar(zona)); }

std::string FusoHorarioNegocio() { return std::string(Zona().load()->name()); }

DateTime NoFusoHorarioNegocio(std::chrono::system_clock::time_point instante) {
  using std::chrono::milliseconds;
  const auto ms = date::floor<milliseconds>(instante);
  const auto local = Zona().load()->to_local(ms);
  // Day and time are both cut from local time: 2024-01-01 01:30 UTC in São Paulo (UTC-3) is 22:30
  // of 2023-12-31.
  const auto dia = date::floor<date::days>(local);
  const date::year_month_day data{dia};
  const date::hh_mm_ss<milliseconds> hora{local - dia};
  return DateTime::FromParts({static_cast<int>(data.year()), static_cast<int>(static_cast<unsigned>(data.month())),
                              static_cast<int>(static_cast<unsigned>(data.day()))},
                             {static_cast<int>(hora.hours().count()), static_cast<int>(hora.minutes().count()),
                              static_cast<int>(hora.seconds().count()), static_cast<int>(hora.subseconds().count())});
}

DateTime AgoraLocal() { return NoFusoHorarioNegocio(std::chrono::system_clock::now()); }

}  // namespace kvt::core
