#pragma once
// Everything the server knows by name (table classes, server modules) is
// registered once at start, before the first request.

namespace kvt::server {

// Registers the table classes and the server modules of every area. Call
// once per process; later calls do nothing.
void RegistrarClassesDoServidor();

}  // namespace kvt::server
