#pragma once
// Whether a value a client sent is the one a row already stores: delta
// values come as the client typed them (a date as text, a flag as a
// number), so they are compared in the stored column's kind.

#include "core/types/value.h"

namespace kvt::core {

// NULL equals only NULL; numbers and flags within 1e-9; moments within a
// second; anything else by its text. A value that does not convert to the
// stored kind differs.
bool ValorIgualAoGuardado(const Value& novo, const Value& guardado);

}  // namespace kvt::core
