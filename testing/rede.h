#pragma once
// Loopback ports for tests that start servers of their own.

#include <cstdint>

namespace kvt::teste {

// A TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t PortaLivre();

}  // namespace kvt::teste
