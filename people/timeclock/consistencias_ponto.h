#pragma once
// The checks the time-clock tables make of every write, a client's generic
// insert and update as much as the server's own: an event of a cycle does
// not end before it starts, and an employee is on the roster at most once a
// day, and a closed period keeps the report it was closed with.

#include "core/tables/registro_tabelas.h"
#include "core/types/date_time.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::people {

// Raises "O funcionário já está escalado no dia %s." when the employee has
// a roster row on that day other than the row `exceto`.
void ExigirDiaDeEscalaLivre(core::RequestContext& ctx, int funcionario, core::DateTime dia, int exceto = 0);

// Raises "O período do ponto de <dia> do funcionário N está fechado." when a
// closing of the employee covers a day from `primeiro` to `ultimo`, naming
// the first such day. Locks the employee's row first, as a closing does, so
// that a write and a closing of the same employee go one after the other.
void ExigirPeriodoPontoAberto(core::RequestContext& ctx, int funcionario, core::DateTime primeiro,
                              core::DateTime ultimo);
[[noreturn]] void RecusarPeriodoFechado(int funcionario, core::DateTime dia);
// Locks the schedule's row inside a writing transaction (none for 0): a
// closing reads the week it keeps under this lock, and every write of the
// schedule, its cycles or events takes it first.
void TravarHorario(core::RequestContext& ctx, int horario);

// A schedule, its cycles and their events (which also do not end before
// they start) are written and deleted under the schedule's lock.
core::GanchosEscrita GanchosHorarios();
core::GanchosEscrita GanchosCiclos();

core::GanchosEscrita GanchosEventosCiclos();
// The tables the report reads by employee and day (punches, absences,
// roster days, nursing breaks): a row whose days, before or after the
// write, fall in a closed period is neither written nor deleted. Each also
// registers the table's deletion check.
core::GanchosEscrita GanchosEscalas();
core::GanchosEscrita GanchosPontos();
core::GanchosEscrita GanchosFaltas();
core::GanchosEscrita GanchosAmamentacao();

}  // namespace kvt::people
