#pragma once
// The daily notices' table classes and server module, registered once at start.

namespace kvt::rest {
struct Registros;
}

namespace kvt::server {

void RegistrarControleAvisos(rest::Registros& registros);

}  // namespace kvt::server
