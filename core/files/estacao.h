#pragma once

#include <string>

namespace kvt::core {

// This computer's name, at most 15 characters, recorded as the station of
// audit and schema-update rows: the host name without its domain, cut.
std::string ObterNomeEstacao();

}  // namespace kvt::core
