#pragma once
// Loopback ports for tests that start servers of their own.

#include <cstdint>

namespace kvt::teste {

// A TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t PortaLivre();

// A socket listening on a free port of 127.0.0.1 (its port in `porta`);
// std::runtime_error when none can be had.
int EscutarLoopback(std::uint16_t& porta);

}  // namespace kvt::teste
