#pragma once

#include <string_view>

#include "core/enums/tipos_cadastro.h"

namespace kvt::core {

// The street kind guessed from a street text: tlPraca when it holds
// "Praça", else tlAvenida when it holds "Avenida", else tlRua. Only the
// letters a to z are upper-cased for the search, so "PRAÇA" written with a
// capital Ç is not a praça.
TTipoLogradouro ObterTipoLogradouro(std::string_view endereco);

}  // namespace kvt::core
