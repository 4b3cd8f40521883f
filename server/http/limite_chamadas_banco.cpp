#include "server/http/limite_chamadas_banco.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "core/db/connection_pool.h"
#include "core/db/database_error.h"
#include "core/system_tables/usuario.h"
#include "core/text/format.h"
#include "server/http/chamadas_em_curso.h"
#include "server/settings/configuracoes.h"

namespace kvt::server::http {

namespace {

// Those who administer the server (the master, a total-control group) are
// never held back by the bounds; a caller not known yet (logging in) has
// none either, so that everyone can still log in.
bool Limitado(int usuario, bool semLimite) {
  return !semLimite && usuario != 0 && usuario != core::TBD_Usuario::kChaveMestre;
}

}  // namespace

// A place among the requests on the database: taken when made (waiting at
// most `espera` for one), given back when it goes.
class LimiteChamadasBanco::Vaga {
 public:
  Vaga(LimiteChamadasBanco& limite, std::chrono::milliseconds espera, int usuario, bool semLimite)
      : limite_(limite), usuario_(Limitado(usuario, semLimite) ? usuario : 0) {
    std::unique_lock lock(limite_.mutex_);
    const auto livre = [this] { return limite_.livres_ > 0 && !NoLimiteDosLimitados() && !NoLimiteDoUsuario(); };
    if (usuario_ != 0) {
      // Every worker an ordinary call holds while it waits is one the
      // master may need: a few wait, for a few seconds, the rest are told.
      if (!livre() && limite_.limitadosEsperando_ >= limite_.esperasLimitadas_) Recusar();
      espera = std::min<std::chrono::milliseconds>(espera, kEsperaLimitados);
      ++limite_.limitadosEsperando_;
    }
    const bool obtida = limite_.liberada_.wait_for(lock, espera, livre);
    if (usuario_ != 0) --limite_.limitadosEsperando_;
    if (!obtida) Recusar();
    --limite_.livres_;
    if (usuario_ != 0) {
      ++limite_.limitadas_;
      ++limite_.doUsuario_[usuario_];
    }
  }
  ~Vaga() {
    bool todos = false;
    {
      std::lock_guard lock(limite_.mutex_);
      ++limite_.livres_;
      if (usuario_ != 0) {
        --limite_.limitadas_;
        if (--limite_.doUsuario_[usuario_] == 0) limite_.doUsuario_.erase(usuario_);
      }
      todos = limite_.limitadosEsperando_ > 0;
    }
    // A waiter held by his own bound could take the wake-up another needs:
    // while one may be waiting, each looks again.
    if (todos) {
      limite_.liberada_.notify_all();
    } else {
      limite_.liberada_.notify_one();
    }
  }
  Vaga(const Vaga&) = delete;
  Vaga& operator=(const Vaga&) = delete;

 private:
  // Under the lock: no place now, naming the caller's own limit when that
  // is what holds him back.
  [[noreturn]] void Recusar() const {
    // Answered as a bound of the server's (503 with Retry-After), never as
    // a failure of the call: nothing ran, and a moment later it may pass.
    constexpr auto kSemVaga = core::db::DatabaseError::Natureza::SemVaga;
    if (limite_.livres_ > 0 && NoLimiteDoUsuario()) {
      throw core::db::DatabaseError(
          core::Format("Nenhuma conexão livre com o banco de dados para este usuário (limite de %d chamadas "
                       "simultâneas por usuário).",
                       static_cast<long long>(limite_.porUsuario_)),
          0, 0, kSemVaga);
    }
    throw core::db::DatabaseError(
        core::Format("Nenhuma conexão livre com o banco de dados (limite de %d chamadas simultâneas).",
                     static_cast<long long>(limite_.vagas_)),
        0, 0, kSemVaga);
  }
  // The place kept for those without a bound is the last free one.
  bool NoLimiteDosLimitados() const { return usuario_ != 0 && limite_.limitadas_ >= limite_.porUsuario_; }
  bool NoLimiteDoUsuario() const {
    if (usuario_ == 0) return false;
    const auto it = limite_.doUsuario_.find(usuario_);
    return it != limite_.doUsuario_.end() && it->second >= limite_.porUsuario_;
  }

  LimiteChamadasBanco& limite_;
  const int usuario_;  // 0 when not bounded
};

// Declared in this order so that the connection leaves the watch before it
// goes back to the pool, and goes back before the place is freed for the
// next request.
struct LimiteChamadasBanco::ConexaoComVaga {
  ConexaoComVaga(LimiteChamadasBanco& limite, core::db::ConnectionPool& pool, int usuario, int cliente, bool semLimite)
      : vaga(limite, pool.config().acquireTimeout, usuario, semLimite), lease(pool.Acquire()) {
    if (limite.chamadas_) registro.emplace(*limite.chamadas_, *lease, cliente);
  }
  Vaga vaga;
  core::db::ConnectionLease lease;
  std::optional<ChamadasEmCurso::Registro> registro;
};

// Ordinary calls waiting for a place are at most half as many as the
// places they may hold, and always one (a place given back is then taken at
// once, not after a client's retry): with the default places (one per core)
// and workers (two per core), their calls leave a quarter of the workers to
// the others.
LimiteChamadasBanco::LimiteChamadasBanco(std::size_t vagas, ChamadasEmCurso* chamadas)
    : chamadas_(chamadas),
      vagas_(std::max<std::size_t>(2, vagas)),
      porUsuario_(vagas_ - 1),
      esperasLimitadas_(std::max<std::size_t>(1, porUsuario_ / 2)),
      livres_(vagas_) {}

// A place handed from one request to the next stays idle until the waiting
// thread wakes, so a cap at the engine's best thread count leaves the engine
// short of work at every hand-off; one place per core keeps it busy while
// still holding the calls well below the number of workers.
std::size_t LimiteChamadasBanco::VagasPadrao() { return std::max<std::size_t>(2, std::thread::hardware_concurrency()); }

std::shared_ptr<core::db::Connection> LimiteChamadasBanco::Conexao(core::db::ConnectionPool& pool, int usuario,
                                                                   int cliente, bool semLimite) {
  auto conexao = std::make_shared<ConexaoComVaga>(*this, pool, usuario, cliente, semLimite);
  return std::shared_ptr<core::db::Connection>(conexao, conexao->lease.get());
}

std::size_t ChamadasBancoSimultaneasDe(const TINIWS& ini) {
  return ini.ChamadasBancoSimultaneas > 0 ? static_cast<std::size_t>(ini.ChamadasBancoSimultaneas)
                                          : LimiteChamadasBanco::VagasPadrao();
}

}  // namespace kvt::server::http
