#pragma once
// The server modules the tests serve: the same registration the server
// runs at start, called from this one place.

namespace kvt::rest {
class RegistroModulos;
}

namespace kvt::teste {

// Registers the server's modules in `registro` (table classes go to the
// process registry, as at start).
void RegistrarModulosParaTestes(rest::RegistroModulos& registro);

// A registry filled once per program with them.
const rest::RegistroModulos& ModulosParaTestes();

}  // namespace kvt::teste
