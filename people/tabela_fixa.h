#pragma once
// The query that lists one enumeration's rows of the fixed table, for the
// choice lists of this area (street kinds, tax regimes).

#include <string>
#include <string_view>

namespace kvt::people {

// `tipo` is the enumeration's type name, one of this area's own literals.
std::string ConsultaTabelaFixa(std::string_view tipo);

}  // namespace kvt::people
