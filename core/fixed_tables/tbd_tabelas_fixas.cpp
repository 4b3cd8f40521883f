/*
 * Enters the TTABELAS_FIXAS table object into the table registry by type.
 */
#include "core/fixed_tables/tbd_tabelas_fixas.h"

#include "core/tables/registro_tabelas.h"

namespace kvt::core {

void TBD_TabelasFixas::Registrar(RegistroTabelas& registro) { registro.Registrar<TBD_TabelasFixas>(); }

}  // namespace kvt::core
