#pragma once
// What the two time sheets read from the database, turned into the
// engine's input (folha_ponto.h): the employee, the company's settings, the
// plan, the punches and the period's absences.

#include <array>
#include <optional>

#include "core/types/date_time.h"
#include "people/timeclock/folha_ponto.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::people::ponto {

struct Periodo {
  int funcionario = 0;
  int empresa = 0;
  core::DateTime inicio, termino;  // days at midnight
};

struct FolhaLida {
  EntradaFolha entrada;
  double saldoBancoHoras = 0;  // day fractions
};

// What a weekly schedule expects on each weekday (1 Sunday to 7), and the
// most pairs one of its days plans.
struct SemanaPlanejada {
  std::array<PlanoDia, 8> dias;
  int qtdMaximaCiclos = 0;
};

// Raises the system's message when no person has the key.
void ExigirFuncionario(core::RequestContext& ctx, int funcionario);

// The week the schedule's current cycle plans for the period (with the
// employee's nursing breaks when the period has any); none when no cycle of
// the schedule is current.
std::optional<SemanaPlanejada> LerSemanaDoPeriodo(core::RequestContext& ctx, const Periodo& periodo, int horario);

// The sheet of the weekly schedule `horario`; the days of a closed period
// follow the week the closing kept.
FolhaLida LerFolhaHorario(core::RequestContext& ctx, const Periodo& periodo, int horario);
// The sheet of the employee's roster.
FolhaLida LerFolhaEscala(core::RequestContext& ctx, const Periodo& periodo);

}  // namespace kvt::people::ponto
