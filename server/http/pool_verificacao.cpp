#include "server/http/pool_verificacao.h"

#include <algorithm>
#include <exception>
#include <future>
#include <memory>

namespace kvt::server::http {

PoolVerificacao::PoolVerificacao(int simultaneas, int emEspera)
    : capacidade_(std::max(1, simultaneas) + std::max(0, emEspera)),
      threads_(static_cast<std::size_t>(std::max(1, simultaneas))) {}

std::optional<bool> PoolVerificacao::Executar(const std::function<bool()>& calculo) {
  if (admitidas_.fetch_add(1) >= capacidade_) {
    admitidas_.fetch_sub(1);
    return std::nullopt;
  }
  struct Vaga {
    std::atomic<int>& admitidas;
    ~Vaga() { admitidas.fetch_sub(1); }
  } vaga{admitidas_};
  // Shared with the posted function: a task dropped unrun (the pool
  // stopping) breaks its promise instead of leaving this thread waiting.
  auto tarefa = std::make_shared<std::packaged_task<bool()>>(calculo);
  std::future<bool> resultado = tarefa->get_future();
  threads_.Postar([tarefa] { (*tarefa)(); });
  return resultado.get();
}

}  // namespace kvt::server::http
