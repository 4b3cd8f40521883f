#pragma once
// The one rule that decides the working day a punch counts for, used by the
// time-clock import and by punches typed in, so that the sheets (which group
// punches by that day) show the same whichever road the punches took.
//
// Each punch belongs to the planned shift it lies nearest, when one lies
// within kAlcanceTurno of it (an early arrival, a night closed late), and
// of two as near to the one it precedes; the count of punches decides
// nothing, so a double tap, a missing out-punch or an afternoon's work
// after a night leave the other punches where they belong. An employee's
// punches fall into stretches of work: the punches of one shift are one
// stretch however far apart (a night across midnight is one day's work),
// and punches no shift claims continue a stretch only while close to the
// punch before. A stretch counts for the shift of its first punch: for a
// rostered employee the day the roster stores the shift on, for a
// scheduled one the day the scheduled shift starts. A stretch begun off
// the schedule (on a day off, between shifts) counts for the day of its
// first punch, even when it ends within reach of a later shift; a punch
// within that shift's own span starts the shift's stretch. As only the
// punches before a punch decide its day, the same punches get the same
// days whether they are imported together or typed in one by one.

#include <cstdint>
#include <vector>

#include "core/types/date_time.h"
#include "people/timeclock/folha_ponto.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::people::ponto {

// A planned shift: from `inicio` to `fim`, counted on day `dia`.
struct Turno {
  Ms inicio = 0;
  Ms fim = 0;
  std::int64_t dia = 0;
};

// Punches no planned shift claims, less than this apart, are one stretch.
inline constexpr Ms kIntervaloNovaJornada = 8 * kMsPorHora;
// A punch less than this before a shift's start or after its end may still
// belong to it; beside a shift's punches, a punch no shift claims continues
// their stretch only when less than this after the punch before.
inline constexpr Ms kAlcanceTurno = 4 * kMsPorHora;
// Breaks between a scheduled shift's events are shorter than this; a longer
// gap starts another shift.
inline constexpr Ms kIntervaloMaximoTurno = 4 * kMsPorHora;

// The day of each punch; `momentos` in time order, the result in the same
// order.
std::vector<std::int64_t> DiasDasMarcacoes(const std::vector<Ms>& momentos, const std::vector<Turno>& turnos);

// The employee's planned shifts from the day before `de` to the day after
// `ate`: roster rows with start and end when the employee's job works to a
// roster, otherwise the shifts of the current cycle of the employee's
// working-hour schedule; none when neither applies.
std::vector<Turno> LerTurnos(core::RequestContext& ctx, int funcionario, core::DateTime de, core::DateTime ate);

// An event of a schedule's current cycle that starts on another weekday than
// the shift it belongs to (the part after midnight of a night shift with a
// break): its load, its pair and the break before it count on the shift's
// weekday, so the sheet expects on a day what the rule puts on it.
struct EventoDeOutroDia {
  int diaSemanaEvento = 0;  // 1 Sunday to 7
  int diaSemanaTurno = 0;
  Ms duracao = 0;
  Ms intervaloAntes = 0;
};
std::vector<EventoDeOutroDia> EventosDeOutroDia(core::RequestContext& ctx, int horario);

// The day of each punch of `novas` (the employee's punches about to be
// stored, in any order), taken with the employee's stored punches from a
// day before the first to a day after the last (the disregarded ones
// aside): an import and punches typed in read the same stretches.
std::vector<std::int64_t> DiasDasMarcacoesNovas(core::RequestContext& ctx, int funcionario,
                                                const std::vector<Ms>& novas);

// The day of one punch typed in at `momento`, by DiasDasMarcacoesNovas.
core::DateTime DiaDaMarcacao(core::RequestContext& ctx, int funcionario, core::DateTime momento);

}  // namespace kvt::people::ponto
