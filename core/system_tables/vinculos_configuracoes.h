#pragma once
// The settings rows name records of other tables: the default sub-stock and
// price table, the bank operations of transfers, payment types, e-mail
// accounts, printers... Their columns carry no foreign key (0 has always
// meant "none" in them, and older databases hold it), so every write of a
// settings class is checked here as the engine checks a business table's
// link: a key that names no record is refused with the field and the key
// named; 0 or empty stays "none".

#include <string_view>

#include "core/tables/registro_tabelas.h"

namespace kvt::core {

// The write checks of the settings table `tabela` (its link columns).
GanchosEscrita GanchosVinculosConfiguracao(std::string_view tabela);

}  // namespace kvt::core
