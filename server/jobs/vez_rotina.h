#pragma once
// The turn of a timed job for a day, kept in the database (TROTINAS_AGENDADAS:
// job, day, holder, expiry, completion), so that among the servers on one
// database each job runs once: a server takes the turn before it runs the
// job and marks it done or gives it back after. A turn whose holder died is
// taken again once its expiry has passed. Times are the database server's,
// so the clocks of the machines need not agree.

#include <string>

#include "core/db/connection.h"
#include "core/types/date_time.h"

namespace kvt::server::jobs {

enum class Vez { Tomada, Concluida, ComOutro };

// This process's name as the holder of turns: machine and process id.
std::string DetentorDesteProcesso();

Vez TomarVez(core::db::Connection& conexao, const std::string& rotina, core::DateTime dia, const std::string& detentor,
             int prazoSegundos);
// Marks the day's job done, or lets the next try (of any server) take it.
void DevolverVez(core::db::Connection& conexao, const std::string& rotina, core::DateTime dia,
                 const std::string& detentor, bool concluida);

}  // namespace kvt::server::jobs
