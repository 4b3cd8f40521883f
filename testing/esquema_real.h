#pragma once
// The real schema for tests: a database built by the schema runner from the
// numbered scripts the server itself carries, and the table classes of the
// system registered once per test program.

#include <filesystem>
#include <string>

#include "testing/test_database.h"

namespace kvt::teste {

TestSchema EsquemaReal();

// Registers the system's table classes in the process registry (once).
void RegistrarTabelasParaTestes();

// A fresh copy of the real schema named `arquivo` in a new, empty folder of
// its own (under the program's test folder, named after `prefixo`), for
// code that opens the database by path and writes beside it: the service,
// the console, backups. Answers the database file.
std::filesystem::path CopiaEmPastaPropria(const std::string& prefixo, const std::string& arquivo = "kvt.fdb");

}  // namespace kvt::teste
