#pragma once
// The people area's one registration entry point: its table classes
// (places, companies and the people register) and its server modules.
// Called once at start, like every area's.

namespace kvt::rest {
struct Registros;
}

namespace kvt::people {

void RegistrarPessoas(rest::Registros& registros);

}  // namespace kvt::people
