#pragma once
// The checks the time-clock tables make of every write, a client's generic
// insert and update as much as the server's own: an event of a cycle does
// not end before it starts, and an employee is on the roster at most once a
// day.

#include "core/tables/registro_tabelas.h"
#include "core/types/date_time.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::people {

// Raises "O funcionário já está escalado no dia %s." when the employee has
// a roster row on that day other than the row `exceto`.
void ExigirDiaDeEscalaLivre(core::RequestContext& ctx, int funcionario, core::DateTime dia, int exceto = 0);

core::GanchosEscrita GanchosEventosCiclos();
core::GanchosEscrita GanchosEscalas();

}  // namespace kvt::people
