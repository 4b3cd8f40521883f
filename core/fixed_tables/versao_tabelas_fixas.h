#pragma once
// Keeps TTABELAS_FIXAS in step with the enumerations this binary registers:
// a signature of every registered enumeration (names, members and texts) is
// kept in TVERSAO_TABELAS_FIXAS, and the table is rewritten whole when the
// signature differs from the stored one or the table is empty, as on a
// database just created. Run after the schema upgrade at every start.

#include <string>

#include "core/fixed_tables/registro_tabelas_fixas.h"

namespace kvt::core {

namespace db {
class Connection;
}

// The signature of the registered enumerations (16 hexadecimal digits).
std::string AssinaturaTabelasFixas(const RegistroTabelasFixas& registro = TabelasFixas());

// Rewrites the fixed tables and stores the signature when needed, in one
// transaction; true when it rewrote them. A registry without fillers
// changes nothing.
bool AtualizarTabelasFixasSeMudaram(db::Connection& conexao, const RegistroTabelasFixas& registro = TabelasFixas());

}  // namespace kvt::core
