/*
 * Polls a condition every 10 ms against a steady clock, which changes to the system time cannot
 * disturb.
 */
#include "testing/espera.h"

#include <thread>

namespace kvt::teste {

bool EsperarAte(const std::function<bool()>& aconteceu, std::chrono::milliseconds limite) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (!aconteceu()) {
    // Asked once more, since the event may have come after the loop's last check.
    if (std::chrono::steady_clock::now() >= fim) return aconteceu();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace kvt::teste
