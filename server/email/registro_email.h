#pragma once
// The e-mail accounts and sending, the daily notices and the attachments:
// their table classes and server modules, registered once at start.

namespace kvt::rest {
struct Registros;
}

namespace kvt::server {

void RegistrarEmailAvisosAnexos(rest::Registros& registros);

}  // namespace kvt::server
