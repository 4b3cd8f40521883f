#pragma once
// The server area's one registration entry point: its modules
// (TServerMethods with the generic data API, TdmServerConfiguracoes) and
// their REST methods. Called once at start.

namespace kvt::rest {
struct Registros;
}

namespace kvt::server {

void RegistrarServidor(rest::Registros& registros);

}  // namespace kvt::server
