#include "server/service/guarda_parada.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/log/server_log.h"
#include "core/text/format.h"

namespace kvt::server {

GuardaParada::GuardaParada(std::chrono::seconds prazo, int codigo) {
  vigia_ = std::thread([this, prazo, codigo] {
    std::unique_lock lock(mutex_);
    if (acabou_.wait_for(lock, prazo, [this] { return terminada_; })) return;
    const std::string mensagem = core::Format(
        "A parada não terminou em %d segundos (PrazoParada): o kvtserver termina sem esperar as chamadas em curso.",
        static_cast<int>(prazo.count()));
    core::AddLog("%s", mensagem);
    std::cerr << mensagem << std::endl;
    core::Log().Flush();
    std::fflush(nullptr);
    // No destructor runs: the threads still working hold what they would free.
    std::_Exit(codigo);
  });
}

GuardaParada::~GuardaParada() {
  {
    const std::lock_guard lock(mutex_);
    terminada_ = true;
  }
  acabou_.notify_all();
  vigia_.join();
}

}  // namespace kvt::server
