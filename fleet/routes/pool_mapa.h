#pragma once
// The slots of route searches ("PoolMapa"): a counting semaphore that
// bounds how many fares are computed at once. A request waits for a slot
// at most the given time; with no slot configured there are no fares.
//
//   std::optional<VagaMapa> vaga = ObterVagaMapa(std::chrono::seconds(30));
//   if (!vaga) ... no fare ...

#include <chrono>
#include <memory>
#include <optional>

namespace kvt::fleet {

class SemaforoMapa;

// A slot held; given back when destroyed.
class VagaMapa {
 public:
  explicit VagaMapa(std::shared_ptr<SemaforoMapa> semaforo) : semaforo_(std::move(semaforo)) {}
  ~VagaMapa();
  VagaMapa(VagaMapa&&) noexcept = default;
  VagaMapa& operator=(VagaMapa&&) = delete;
  VagaMapa(const VagaMapa&) = delete;
  VagaMapa& operator=(const VagaMapa&) = delete;

 private:
  std::shared_ptr<SemaforoMapa> semaforo_;
};

// Sizes the slots anew; searches holding a slot of the former size finish
// on it.
void DefinirVagasMapa(int vagas);
int VagasMapa();

// A free slot, waiting at most `espera`; nothing when there are no slots
// or none came free in time.
std::optional<VagaMapa> ObterVagaMapa(std::chrono::milliseconds espera);

}  // namespace kvt::fleet
