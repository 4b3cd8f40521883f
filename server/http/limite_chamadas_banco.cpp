#include "server/http/limite_chamadas_banco.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/db/connection_pool.h"
#include "core/db/database_error.h"
#include "core/text/format.h"
#include "server/settings/configuracoes.h"

namespace kvt::server::http {

// A place among the requests on the database: taken when made (waiting at
// most `espera` for one), given back when it goes.
class LimiteChamadasBanco::Vaga {
 public:
  Vaga(LimiteChamadasBanco& limite, std::chrono::milliseconds espera) : limite_(limite) {
    std::unique_lock lock(limite_.mutex_);
    if (!limite_.liberada_.wait_for(lock, espera, [this] { return limite_.livres_ > 0; })) {
      throw core::db::DatabaseError(
          core::Format("Nenhuma conexão livre com o banco de dados (limite de %d chamadas simultâneas).",
                       static_cast<long long>(limite_.vagas_)));
    }
    --limite_.livres_;
  }
  ~Vaga() {
    {
      std::lock_guard lock(limite_.mutex_);
      ++limite_.livres_;
    }
    limite_.liberada_.notify_one();
  }
  Vaga(const Vaga&) = delete;
  Vaga& operator=(const Vaga&) = delete;

 private:
  LimiteChamadasBanco& limite_;
};

// Declared in this order so that the connection goes back to the pool
// before the place is freed for the next request.
struct LimiteChamadasBanco::ConexaoComVaga {
  ConexaoComVaga(LimiteChamadasBanco& limite, core::db::ConnectionPool& pool)
      : vaga(limite, pool.config().acquireTimeout), lease(pool.Acquire()) {}
  Vaga vaga;
  core::db::ConnectionLease lease;
};

LimiteChamadasBanco::LimiteChamadasBanco(std::size_t vagas)
    : vagas_(std::max<std::size_t>(1, vagas)), livres_(vagas_) {}

// A place handed from one request to the next stays idle until the waiting
// thread wakes, so a cap at the engine's best thread count leaves the engine
// short of work at every hand-off; one place per core keeps it busy while
// still holding the calls well below the number of workers.
std::size_t LimiteChamadasBanco::VagasPadrao() { return std::max<std::size_t>(2, std::thread::hardware_concurrency()); }

std::shared_ptr<core::db::Connection> LimiteChamadasBanco::Conexao(core::db::ConnectionPool& pool) {
  auto conexao = std::make_shared<ConexaoComVaga>(*this, pool);
  return std::shared_ptr<core::db::Connection>(conexao, conexao->lease.get());
}

std::size_t ChamadasBancoSimultaneasDe(const TINIWS& ini) {
  return ini.ChamadasBancoSimultaneas > 0 ? static_cast<std::size_t>(ini.ChamadasBancoSimultaneas)
                                          : LimiteChamadasBanco::VagasPadrao();
}

}  // namespace kvt::server::http
