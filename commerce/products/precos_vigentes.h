#pragma once
// The selling prices of the price tables in force: a table is in force from
// its start until its end (when it controls one), and the company's default
// table always is. "Now" is the server's business clock, passed as the
// parameter AGORA: the view VTABELA_PRECO_PRODUTO answers the same question
// with the database's own clock, which follows the machine's zone and runs
// three hours ahead of Brazil on a server kept in UTC.

#include <string>

#include "core/params/parametros.h"
#include "core/types/date_time.h"

namespace kvt::commerce {

// A derived table with the columns of VTABELA_PRECO_PRODUTO, to stand where
// a query would name that view; sets AGORA to `agora`.
std::string PrecosVigentes(core::Parametros& parametros, const core::DateTime& agora);

}  // namespace kvt::commerce
