#pragma once

#include <string>
#include <string_view>

#include "core/enums/tipos_cadastro.h"

namespace kvt::core {

// The street kind guessed from a street text: tlPraca when it holds
// "Praça", else tlAvenida when it holds "Avenida", else tlRua. Letter case
// and accents of the whole text are ignored, so "PRAÇA XV" and "praca" are
// squares too.
TTipoLogradouro ObterTipoLogradouro(std::string_view endereco);

// The street without its kind's word: the first occurrence of the kind's
// description followed by a blank ("Avenida Paulista" -> "Paulista"),
// found ignoring letter case and accents, is taken out.
std::string RemoverTipoLogradouro(std::string_view logradouro, TTipoLogradouro tipo);

}  // namespace kvt::core
