#pragma once
// The real schema for tests: a database built by the schema runner from the
// numbered scripts the server itself carries, and the table classes of the
// system registered once per test program.

#include "testing/test_database.h"

namespace kvt::teste {

TestSchema EsquemaReal();

// Registers the system's table classes in the process registry (once).
void RegistrarTabelasParaTestes();

}  // namespace kvt::teste
