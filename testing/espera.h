#pragma once
// Waiting in tests: for an event, with a bound that only a fault reaches,
// never for a length of time that a slow or loaded machine may miss.

#include <chrono>
#include <functional>

namespace kvt::teste {

// Long enough that a machine running many sanitized test programs at once
// still gets there; reached only when the awaited event never comes.
inline constexpr std::chrono::seconds kEsperaGenerosa{120};

// Asks `aconteceu` again and again, with short pauses, until it answers true
// or `limite` has passed; returns its last answer.
bool EsperarAte(const std::function<bool()>& aconteceu, std::chrono::milliseconds limite = kEsperaGenerosa);

}  // namespace kvt::teste
