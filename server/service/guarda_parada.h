#pragma once
// A stop that always ends. A request may hold its worker where nothing can
// reach it (the engine does not act on a cancel while it parses or matches
// a statement; an outside service that does not answer), and the orderly
// stop waits for its workers: while this lives, a stop that has not ended
// within its time ends the program with its own exit code, saying so in the
// log with the requests still running. Nothing committed is lost; what the
// engine had not committed is, as after any crash.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kvt::server {

namespace http {
class AtendimentosEmCurso;
}

// Logs each request still running at a stop past its deadline (none: nothing).
void RegistrarAindaEmCurso(const http::AtendimentosEmCurso* atendimentos);

// Ends the program at once with `codigo`, without waiting for the requests
// still running: `mensagem` on standard error and in the log, followed by a
// log line for each of those requests (`atendimentos` may be null). No
// destructor runs: the threads still working hold what they would free.
[[noreturn]] void EncerrarSemEsperar(const std::string& mensagem, int codigo,
                                     const http::AtendimentosEmCurso* atendimentos);

class GuardaParada {
 public:
  // `codigo`: the program's exit code when the time runs out; `atendimentos`
  // (may be null): the requests then named in the log.
  GuardaParada(std::chrono::seconds prazo, int codigo,
               std::shared_ptr<const http::AtendimentosEmCurso> atendimentos = nullptr);
  // The stop ended in time: nothing happens.
  ~GuardaParada();
  GuardaParada(const GuardaParada&) = delete;
  GuardaParada& operator=(const GuardaParada&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable acabou_;
  bool terminada_ = false;
  std::thread vigia_;
};

}  // namespace kvt::server
