#include "server/http/pool_trabalho.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <system_error>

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
  // A counting signal: each read takes one wake-up, so that of two threads
  // woken for two tasks, the first to read leaves the second its own.
  aviso_ = ::eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
  if (aviso_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Laco(); });
}

PoolTrabalho::~PoolTrabalho() {
  Parar();
  ::close(aviso_);
}

void PoolTrabalho::Postar(std::function<void()> tarefa) {
  bool acordar = false;
  {
    std::lock_guard lock(mutex_);
    if (parando_) return;
    fila_.push_back(std::move(tarefa));
    pendentes_.fetch_add(1);
    // Each thread still looking takes one task (one about to sleep checks the
    // queue under the lock first); the tasks beyond them need a thread woken,
    // or a long task taken by the one looking would hold the rest in the
    // queue while the others sleep. A looking thread leaves the count only
    // under this lock, so the count read here is never too high.
    const bool sem_quem_procure = fila_.size() > static_cast<std::size_t>(procurando_.load(std::memory_order_acquire));
    if (sem_quem_procure && dormindo_ > despertares_) {
      // A sleeper already woken for an earlier task is not counted again.
      acordar = true;
      ++despertares_;
    } else if (sem_quem_procure && aguardando_.load() > 0) {
      // With no thread looking or asleep to take it, a thread waiting on a
      // connection does. The count of pending tasks went up before this
      // reads the count of waiting threads, and a waiting thread counts
      // itself before it reads the pending tasks: one of the two sees the
      // other.
      Avisar();
    }
  }
  if (acordar) acordar_.notify_one();
}

void PoolTrabalho::EmCadaThread(std::function<void()> passo, std::chrono::milliseconds espera) {
  struct Encontro {
    std::function<void()> passo;
    std::size_t faltam;
    std::chrono::steady_clock::time_point prazo;
    std::mutex mutex;
    std::condition_variable todos;
  };
  std::size_t threads = 0;
  {
    std::lock_guard lock(mutex_);
    if (parando_) return;
    threads = threads_.size();  // a stop clears them only after setting parando_
  }
  auto encontro = std::make_shared<Encontro>();
  encontro->passo = std::move(passo);
  encontro->faltam = threads;
  encontro->prazo = std::chrono::steady_clock::now() + espera;
  for (std::size_t i = 0; i < threads; ++i) {
    Postar([encontro] {
      if (std::chrono::steady_clock::now() < encontro->prazo) encontro->passo();
      std::unique_lock lock(encontro->mutex);
      if (--encontro->faltam == 0) return encontro->todos.notify_all();
      encontro->todos.wait_until(lock, encontro->prazo, [&] { return encontro->faltam == 0; });
    });
  }
}

void PoolTrabalho::Avisar() {
  const std::uint64_t um = 1;
  // Fails only when the counter is full: it is readable then anyway.
  [[maybe_unused]] const ssize_t n = ::write(aviso_, &um, sizeof um);
}

bool PoolTrabalho::TomarAviso() {
  // Takes one (the counter is a semaphore); fails when none is left.
  std::uint64_t valor = 0;
  return ::read(aviso_, &valor, sizeof valor) == sizeof valor;
}

bool PoolTrabalho::AguardarLeitura(int descritor, std::chrono::steady_clock::time_point prazo) {
  aguardando_.fetch_add(1);
  struct Saida {
    std::atomic<int>& aguardando;
    ~Saida() { aguardando.fetch_sub(1); }
  } saida{aguardando_};
  pollfd descritores[2] = {{descritor, POLLIN, 0}, {aviso_, POLLIN, 0}};
  // A wake-up this thread took and has not yet matched with a task.
  bool avisado = false;
  for (;;) {
    if (despertado_.load()) return false;
    if (pendentes_.load() > 0) {
      // Leaving for a task, the thread takes one wake-up in all: the one
      // sent for it, if not taken yet, so that none is left to wake a
      // later wait for nothing; never a second, which is another's.
      if (!avisado) TomarAviso();
      return false;
    }
    avisado = false;  // sent for a task another thread took first
    const auto resta = prazo - std::chrono::steady_clock::now();
    if (resta <= std::chrono::steady_clock::duration::zero()) return false;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(resta).count();
    const timespec espera{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    const int prontos = ::ppoll(descritores, 2, &espera, nullptr);
    if (prontos < 0 && errno != EINTR) return false;
    if (prontos <= 0) continue;
    if (descritores[0].revents != 0) return true;
    // One wake-up taken before the pending tasks are looked at again; the
    // others stay for the other waiting threads, each of which sees a task
    // posted meanwhile either in the count or in a signal of its own. A
    // stop's signal is never taken: it stays for every waiting thread.
    if (descritores[1].revents != 0 && !despertado_.load()) avisado = TomarAviso();
  }
}

void PoolTrabalho::Despertar() {
  despertado_.store(true);
  Avisar();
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
    acordar_.wait(lock, [this] { return despertares_ > 0 || parando_; });
    if (despertares_ > 0) --despertares_;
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
  for (core::db::ThreadMotor& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

}  // namespace kvt::server::http
