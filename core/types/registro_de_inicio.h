#pragma once
// A register filled at start (each area's registration function names what
// it owns) and read by every request. Reads take no lock: a registration
// publishes a new copy of the whole register, and the copies published
// before stay alive, so what a reader holds never changes under it and an
// address taken from it stays valid. Registrations are few (at start, and
// in tests that register tables of their own), so the copies cost little.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace kvt::core {

template <typename Conteudo>
class RegistroDeInicio {
 public:
  RegistroDeInicio() : atual_(Guardar(std::make_unique<Conteudo>())) {}
  RegistroDeInicio(const RegistroDeInicio&) = delete;
  RegistroDeInicio& operator=(const RegistroDeInicio&) = delete;

  // The register as last published.
  const Conteudo& Ler() const { return *atual_.load(std::memory_order_acquire); }

  // `mudar(Conteudo&)` changes a copy of the register, which is then
  // published; registrations run one at a time. Nothing is published when
  // `mudar` throws.
  template <typename Mudanca>
  void Registrar(Mudanca&& mudar) {
    const std::lock_guard<std::mutex> vez(escrita_);
    auto novo = std::make_unique<Conteudo>(*atual_.load(std::memory_order_relaxed));
    mudar(*novo);
    atual_.store(Guardar(std::move(novo)), std::memory_order_release);
  }

 private:
  const Conteudo* Guardar(std::unique_ptr<Conteudo> conteudo) {
    versoes_.push_back(std::move(conteudo));
    return versoes_.back().get();
  }

  std::mutex escrita_;
  std::vector<std::unique_ptr<const Conteudo>> versoes_;  // every copy published, the current last
  std::atomic<const Conteudo*> atual_;
};

}  // namespace kvt::core
