/*
 * Puts a deadline on the server's stop: a thread waits until the guard is destroyed or the time
 * runs out, and in the second case logs the calls still running and ends the process.
 */
#include "server/service/guarda_parada.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>

#include "core/log/server_log.h"
#include "core/text/format.h"
#include "server/http/atendimentos_em_curso.h"

namespace kvt::server {

void RegistrarAindaEmCurso(const http::AtendimentosEmCurso* atendimentos) {
  if (!atendimentos) return;
  for (const std::string& linha : atendimentos->Descrever()) core::AddLog("Ainda em curso na parada: %s", linha);
}

void EncerrarSemEsperar(const std::string& mensagem, int codigo, const http::AtendimentosEmCurso* atendimentos) {
  core::AddLog("%s", mensagem);
  RegistrarAindaEmCurso(atendimentos);
  std::cerr << mensagem << std::endl;
  // _Exit flushes nothing, so the log and the C streams must be written out first.
  core::Log().Flush();
  std::fflush(nullptr);
  std::_Exit(codigo);
}

GuardaParada::GuardaParada(std::chrono::seconds prazo, int codigo,
                           std::shared_ptr<const http::AtendimentosEmCurso> atendimentos) {
  vigia_ = std::thread([this, prazo, codigo, atendimentos = std::move(atendimentos)] {
    std::unique_lock lock(mutex_);
    // The predicate ignores spurious wake-ups and also catches a stop that ended before the wait
    // began.
    if (acabou_.wait_for(lock, prazo, [this] { return terminada_; })) return;
    EncerrarSemEsperar(core::Format("A parada não terminou em %d segundos (PrazoParada): o kvtserver termina sem "
                                    "esperar as chamadas em curso.",
                                    static_cast<int>(prazo.count())),
                       codigo, atendimentos.get());
  });
}

GuardaParada::~GuardaParada() {
  {
    // Released before the join, because the thread needs this mutex to leave its wait.
    const std::lock_guard lock(mutex_);
    terminada_ = true;
  }
  acabou_.notify_all();
  vigia_.join();
}

}  // namespace kvt::server
