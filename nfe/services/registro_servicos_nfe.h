#pragma once
// The NF-e services area's one registration entry point: its table classes
// (the certificates kept in the database). Called once at start.

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::nfe {

void RegistrarServicosNFe(core::RegistroTabelas& tabelas);

}  // namespace kvt::nfe
