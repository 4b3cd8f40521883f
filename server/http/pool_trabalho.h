#pragma once
// The threads that run requests. Small requests arrive faster than a
// sleeping thread can be woken, so a thread that has just finished a task
// keeps looking for the next one for a few microseconds before it sleeps,
// and a new task wakes a sleeping thread only when no thread is looking.
// Under a steady load most tasks are then taken without any wake-up, while
// long requests (database work) still get every thread of the pool.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kvt::server::http {

class PoolTrabalho {
 public:
  explicit PoolTrabalho(std::size_t threads);
  ~PoolTrabalho();  // Parar
  PoolTrabalho(const PoolTrabalho&) = delete;
  PoolTrabalho& operator=(const PoolTrabalho&) = delete;

  void Postar(std::function<void()> tarefa);
  // Runs what is still queued, then ends the threads. Tasks posted later
  // are dropped.
  void Parar();

 private:
  void Laco();
  bool EsperarTarefa(std::function<void()>& tarefa);

  std::mutex mutex_;
  std::condition_variable acordar_;
  std::deque<std::function<void()>> fila_;
  std::atomic<std::size_t> pendentes_{0};
  std::atomic<int> procurando_{0};  // threads looking for work without sleeping
  std::size_t dormindo_ = 0;
  bool parando_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kvt::server::http
