#pragma once
// The fixed-table reload: TTABELAS_FIXAS rewritten whole from the registered
// fillers, as the console and the command line ask for it.

#include <span>
#include <string_view>

#include "core/fixed_tables/registro_tabelas_fixas.h"

namespace kvt::core {

namespace db {
class Connection;
}

// The type names in the order the reload writes them. Registered fillers
// that the list does not name follow, in registration order.
std::span<const std::string_view> OrdemRecargaTabelasFixas();

// Empties the table and writes every registered enumeration, all in one
// transaction (joined when one is open), so readers never see it half
// empty and a failure leaves the previous rows in place. A name of the
// order without a registered filler is refused before anything is written.
void RecarregarTabelasFixas(db::Connection& conexao, const RegistroTabelasFixas& registro = TabelasFixas());

}  // namespace kvt::core
