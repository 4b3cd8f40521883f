#pragma once
// The message of what a call raised, for tests that compare texts.

#include <exception>
#include <functional>
#include <string>

namespace kvt::nfe::teste_servico {

// Empty when `chamada` raised nothing.
inline std::string Erro(const std::function<void()>& chamada) {
  try {
    chamada();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace kvt::nfe::teste_servico
