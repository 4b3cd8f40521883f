#include "server/http/pool_trabalho.h"

#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kvt::server::http {
namespace {

// How long a thread that ran out of work keeps looking before it sleeps.
constexpr std::chrono::microseconds kProcuraAntesDeDormir{30};

void Pausa() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

PoolTrabalho::PoolTrabalho(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Laco(); });
}

PoolTrabalho::~PoolTrabalho() { Parar(); }

void PoolTrabalho::Postar(std::function<void()> tarefa) {
  bool acordar = false;
  {
    std::lock_guard lock(mutex_);
    if (parando_) return;
    fila_.push_back(std::move(tarefa));
    pendentes_.fetch_add(1, std::memory_order_release);
    // A thread still looking will take it; one about to sleep checks the
    // queue under the lock first.
    acordar = dormindo_ > 0 && procurando_.load(std::memory_order_acquire) == 0;
  }
  if (acordar) acordar_.notify_one();
}

bool PoolTrabalho::EsperarTarefa(std::function<void()>& tarefa) {
  procurando_.fetch_add(1, std::memory_order_acq_rel);
  const auto limite = std::chrono::steady_clock::now() + kProcuraAntesDeDormir;
  while (pendentes_.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < limite) {
    for (int i = 0; i < 16; ++i) Pausa();
  }
  std::unique_lock lock(mutex_);
  procurando_.fetch_sub(1, std::memory_order_acq_rel);
  while (fila_.empty() && !parando_) {
    ++dormindo_;
    acordar_.wait(lock);
    --dormindo_;
  }
  if (fila_.empty()) return false;  // stopping, nothing left
  tarefa = std::move(fila_.front());
  fila_.pop_front();
  pendentes_.fetch_sub(1, std::memory_order_release);
  return true;
}

void PoolTrabalho::Laco() {
  std::function<void()> tarefa;
  while (EsperarTarefa(tarefa)) {
    tarefa();
    tarefa = nullptr;
  }
}

void PoolTrabalho::Parar() {
  {
    std::lock_guard lock(mutex_);
    if (parando_ && threads_.empty()) return;
    parando_ = true;
  }
  acordar_.notify_all();
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

}  // namespace kvt::server::http
