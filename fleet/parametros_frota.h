#pragma once
// Parameter conversions the fleet's SQL texts share: dates cut to the day
// (the end of a range moved past its last day) and the flags the texts
// test.

#include <initializer_list>
#include <string_view>

#include "core/params/parametros.h"

namespace kvt::fleet {

// Each named parameter, when given and not NULL, becomes a date: its day,
// plus `dias` days (1 for the end of a range compared with "<").
void RedefinirDatas(core::Parametros& parametros, std::initializer_list<std::string_view> nomes, int dias = 0);

// The parameter's value read as a whole number; 0 when missing or NULL.
int InteiroParametro(const core::Parametros& parametros, std::string_view nome);

}  // namespace kvt::fleet
