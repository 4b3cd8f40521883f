#pragma once
// Loopback ports for tests that start servers of their own.

#include <cstdint>

namespace kvt::teste {

// A TCP port that was free a moment ago, for a server the test starts
// later: outside the range the kernel picks from, and reserved from the
// other test programs on this machine until this one ends.
std::uint16_t PortaLivre();

// A socket listening on 127.0.0.1 at `porta`, or on a free port when it is
// 0 (the port taken comes back in `porta`);
// std::runtime_error when none can be had.
int EscutarLoopback(std::uint16_t& porta);

}  // namespace kvt::teste
