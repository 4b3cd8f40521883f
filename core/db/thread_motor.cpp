/*
 * Runs a function on a POSIX thread with a stack size the caller chooses, handing it over through
 * a heap copy that the new thread deletes; `ativa_` marks a thread still to be joined.
 */
#include "core/db/thread_motor.h"

#include <memory>
#include <system_error>
#include <utility>

namespace kvt::core::db {
namespace {

// An exception leaving the function is not caught here and would end the process.
void* Rodar(void* argumento) {
  const std::unique_ptr<std::function<void()>> corpo(static_cast<std::function<void()>*>(argumento));
  (*corpo)();
  return nullptr;
}

}  // namespace

ThreadMotor::ThreadMotor(std::function<void()> corpo, std::size_t pilha) {
  pthread_attr_t atributos;
  pthread_attr_init(&atributos);
  int erro = pthread_attr_setstacksize(&atributos, pilha);
  auto* argumento = new std::function<void()>(std::move(corpo));
  if (erro == 0) erro = pthread_create(&id_, &atributos, Rodar, argumento);
  pthread_attr_destroy(&atributos);
  // No thread started, so the copy is still owned here.
  if (erro != 0) {
    delete argumento;
    throw std::system_error(erro, std::generic_category(), "pthread_create");
  }
  ativa_ = true;
}

ThreadMotor::ThreadMotor(ThreadMotor&& outra) noexcept : id_(outra.id_), ativa_(std::exchange(outra.ativa_, false)) {}

ThreadMotor& ThreadMotor::operator=(ThreadMotor&& outra) noexcept {
  if (this != &outra) {
    // Waits for the thread already held, whose id would otherwise be overwritten and never joined.
    join();
    id_ = outra.id_;
    ativa_ = std::exchange(outra.ativa_, false);
  }
  return *this;
}

ThreadMotor::~ThreadMotor() { join(); }

void ThreadMotor::join() {
  if (!ativa_) return;
  pthread_join(id_, nullptr);
  ativa_ = false;
}

}  // namespace kvt::core::db
