#pragma once
// Registers the table classes of the system itself (users, audit, schema
// versions). Called once at start, like every area's registration.

namespace kvt::core {

class RegistroTabelas;

void RegistrarTabelasSistema(RegistroTabelas& registro);

}  // namespace kvt::core
