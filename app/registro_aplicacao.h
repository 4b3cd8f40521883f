#pragma once
// Everything the program knows by name, registered once at start: the
// system's and the people area's table classes, the fixed-table fillers of
// core and of the NF-e area, and the server modules.

namespace kvt::app {

// Later calls do nothing.
void RegistrarAplicacao();

}  // namespace kvt::app
