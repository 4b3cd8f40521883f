#pragma once
// Registers the table classes of the people area (places and companies).
// Called once at start, like every area's registration.

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

void RegistrarTabelasPessoas(core::RegistroTabelas& registro);

}  // namespace kvt::people
