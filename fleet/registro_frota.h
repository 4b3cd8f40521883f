#pragma once
// The fleet area's one registration entry point: vehicles and their
// postings, trip sheets with their queue and cash, bookings and the smaller
// fleet registers. Called once at start, like every area's.

namespace kvt::rest {
struct Registros;
}

namespace kvt::fleet {

void RegistrarFrota(rest::Registros& registros);

}  // namespace kvt::fleet
