#pragma once
// The server modules the tests serve: the same registration the server
// runs at start, called from this one place.

namespace kvt::server {
class RegistroModulos;
}

namespace kvt::teste {

// Registers the modules of every area in `registro`.
void RegistrarModulosParaTestes(server::RegistroModulos& registro);

// A registry filled once per program with them.
const server::RegistroModulos& ModulosParaTestes();

}  // namespace kvt::teste
