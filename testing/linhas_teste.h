#pragma once
// Threads a test starts, joined on every path out of the test. A failed
// ASSERT returns from the test's body and an exception unwinds it; a
// std::thread still joinable then ends the whole program ("terminate called
// without an active exception") and every later test with it. Here the
// early exit first runs what makes the threads end (a flag set, a server
// stopped), then joins them; an exception escaping a thread is reported as
// the test's failure rather than ending the program.

#include <functional>
#include <thread>
#include <vector>

namespace kvt::teste {

class LinhasTeste {
 public:
  // `encerrar`: what makes the threads end when the test leaves before it
  // joins them itself; nothing when they end by themselves.
  explicit LinhasTeste(std::function<void()> encerrar = {});
  ~LinhasTeste();
  LinhasTeste(const LinhasTeste&) = delete;
  LinhasTeste& operator=(const LinhasTeste&) = delete;

  void Iniciar(std::function<void()> corpo);
  // Waits for every thread started (`encerrar` is the test's to do first).
  void Juntar();

 private:
  std::function<void()> encerrar_;
  std::vector<std::thread> linhas_;
};

}  // namespace kvt::teste
