#pragma once
// Internal: the one place that reads what kind of fault the engine's codes
// name, so that callers ask DatabaseError a question instead of matching
// codes or message texts.

#include <span>
#include <string_view>

#include "core/db/database_error.h"

namespace kvt::core::db::detail {

// `gdsCodes`: the GDS codes of a status vector in order; the first names the
// fault, the later ones detail it (a lock conflict goes on to "deadlock" and
// "update conflicts", an unknown table starts with "Dynamic SQL Error").
// `texto`: the engine's formatted message, for the faults it raises under a
// general code with a text of their own ("cannot update erased record").
DatabaseError::Natureza NaturezaDoErro(int sqlCode, std::span<const long> gdsCodes, std::string_view texto = {});

}  // namespace kvt::core::db::detail
