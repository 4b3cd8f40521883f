#pragma once
// The message a call fails with, as the client would read it, or
// "(no error)" when it does not fail.

#include <exception>
#include <functional>
#include <string>

namespace kvt::people::testes {

inline std::string MensagemErro(const std::function<void()>& chamada) {
  try {
    chamada();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace kvt::people::testes
