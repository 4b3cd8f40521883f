/*
 * Hands out route search slots from a current counting semaphore. Callers copy its shared pointer
 * under one mutex and wait outside it, so resizing does not queue behind a waiting request.
 */
#include "fleet/routes/pool_mapa.h"

#include <condition_variable>
#include <mutex>

namespace kvt::fleet {

class SemaforoMapa {
 public:
  explicit SemaforoMapa(int vagas) : vagas_(vagas), livres_(vagas) {}
  int Vagas() const { return vagas_; }

  bool Adquirir(std::chrono::milliseconds espera) {
    std::unique_lock lock(mutex_);
    // The count is tested under the lock, so a spurious wake-up takes nothing and a timeout leaves
    // it unchanged.
    if (!livre_.wait_for(lock, espera, [this] { return livres_ > 0; })) return false;
    --livres_;
    return true;
  }
  void Liberar() {
    {
      std::lock_guard lock(mutex_);
      ++livres_;
    }
    livre_.notify_one();
  }

 private:
  const int vagas_;
  std::mutex mutex_;
  std::condition_variable livre_;
  int livres_;
};

namespace {

std::mutex& MutexAtual() {
  static std::mutex m;
  return m;
}
std::shared_ptr<SemaforoMapa>& Atual() {
  // Starts with 0 slots: ObterVagaMapa returns nothing until DefinirVagasMapa sets a positive
  // number.
  static std::shared_ptr<SemaforoMapa> s = std::make_shared<SemaforoMapa>(0);
  return s;
}

}  // namespace

VagaMapa::~VagaMapa() {
  // Null after a move, so a slot passed on is returned once.
  if (semaforo_) semaforo_->Liberar();
}

void DefinirVagasMapa(int vagas) {
  auto novo = std::make_shared<SemaforoMapa>(vagas < 0 ? 0 : vagas);
  std::lock_guard lock(MutexAtual());
  Atual() = std::move(novo);
}

int VagasMapa() {
  std::lock_guard lock(MutexAtual());
  return Atual()->Vagas();
}

std::optional<VagaMapa> ObterVagaMapa(std::chrono::milliseconds espera) {
  std::shared_ptr<SemaforoMapa> semaforo;
  {
    std::lock_guard lock(MutexAtual());
    semaforo = Atual();
  }
  if (semaforo->Vagas() == 0 || !semaforo->Adquirir(espera)) return std::nullopt;
  return VagaMapa(std::move(semaforo));
}

}  // namespace kvt::fleet
