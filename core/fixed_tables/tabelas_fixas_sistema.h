#pragma once
// The fixed-table fillers of the enumerations core declares. Called once at
// start with the process's registry (TabelasFixas()), beside the other
// areas' registrations; the reload refuses to run while one is missing.

namespace kvt::core {

class RegistroTabelasFixas;

void RegistrarTabelasFixasSistema(RegistroTabelasFixas& registro);

}  // namespace kvt::core
