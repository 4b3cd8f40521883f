#pragma once
// The threads that run requests. Small requests arrive faster than a
// sleeping thread can be woken, so a thread that has just finished a task
// keeps looking for the next one for a few microseconds before it sleeps,
// and a new task wakes a sleeping thread only when the tasks waiting
// outnumber the threads looking. Under a steady load most tasks are then
// taken without any wake-up, while long requests (database work) still get
// every thread of the pool and never hold a task while a thread sleeps.
// A thread between tasks may also wait a little on a descriptor of its own
// (the next request of the connection it has just answered), but it lets go
// of it as soon as a task waits that no other thread is free to take.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/db/thread_motor.h"

namespace kvt::server::http {

class PoolTrabalho {
 public:
  explicit PoolTrabalho(std::size_t threads);
  ~PoolTrabalho();  // Parar
  PoolTrabalho(const PoolTrabalho&) = delete;
  PoolTrabalho& operator=(const PoolTrabalho&) = delete;

  void Postar(std::function<void()> tarefa);

  // Runs `passo` once on each thread of the pool that is free within
  // `espera` (a thread busy longer skips it): for what only a thread can do
  // for itself, such as giving back its own heap. Returns at once; the
  // threads hold on to one copy each until all have run it or `espera`
  // passes, so that no thread takes two.
  void EmCadaThread(std::function<void()> passo, std::chrono::milliseconds espera);

  // On one of the pool's threads, between tasks: waits until `descritor` has
  // something to read (or is closed). False when `prazo` passes first, when a
  // task waits that no other thread is free to take, or once Despertar() was
  // called: the caller then gives back what it holds and returns to the pool.
  bool AguardarLeitura(int descritor, std::chrono::steady_clock::time_point prazo);
  // True when a task waits in the queue for a thread.
  bool TarefaEsperando() const { return pendentes_.load() > 0; }
  // Ends every AguardarLeitura now, and makes those that begin later return
  // at once (a stop).
  void Despertar();
  // Runs what is still queued, then ends the threads. Tasks posted later
  // are dropped.
  void Parar();

 private:
  void Laco();
  void Avisar();
  bool TomarAviso();
  bool EsperarTarefa(std::function<void()>& tarefa);

  std::mutex mutex_;
  std::condition_variable acordar_;
  std::deque<std::function<void()>> fila_;
  std::atomic<std::size_t> pendentes_{0};
  std::atomic<int> procurando_{0};  // threads looking for work without sleeping
  std::size_t dormindo_ = 0;
  std::size_t despertares_ = 0;  // wake-ups sent that no sleeper has taken yet
  bool parando_ = false;
  // Threads in AguardarLeitura. They also wait on `aviso_` (an eventfd
  // counting as a semaphore), to which a task that finds no thread looking
  // or asleep adds one wake-up.
  std::atomic<int> aguardando_{0};
  std::atomic<bool> despertado_{false};
  int aviso_ = -1;
  std::vector<core::db::ThreadMotor> threads_;  // they run the engine
};

}  // namespace kvt::server::http
