#pragma once
// Registers the server modules of this folder (TServerMethods and its
// generic data API) with their REST methods. Called once at start.

namespace kvt::server {

class RegistroModulos;

void RegistrarModulosServidor(RegistroModulos& registro);

}  // namespace kvt::server
