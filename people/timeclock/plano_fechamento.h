#pragma once
// The week a closing keeps (TPLANOS_FECHAMENTO_PONTO): what the employee's
// schedule planned for each weekday when the period was closed. The sheet
// of a closed day reads it instead of the schedule, so that a schedule stays
// editable for the days not closed while a closed period keeps its figures.

#include <cstdint>
#include <vector>

#include "people/timeclock/leitura_folha.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::people::ponto {

// Stores `semana` as the week of the closing `fechamento`.
void GuardarSemanaDoFechamento(core::RequestContext& ctx, int fechamento, const SemanaPlanejada& semana);

// A closing of the period's employee and company that kept its week, with
// its first and last day numbers.
struct SemanaFechada {
  std::int64_t primeiroDia = 0, ultimoDia = 0;
  SemanaPlanejada semana;
};
// The closings that meet the period's days and kept a week (closings older
// than the kept weeks have none: their days follow the schedule).
std::vector<SemanaFechada> LerSemanasFechadas(core::RequestContext& ctx, const Periodo& periodo);

}  // namespace kvt::people::ponto
