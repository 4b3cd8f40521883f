#pragma once
// How many requests work on the database at once. The embedded engine runs
// inside this process and its threads contend with each other: beyond a few
// of them at once every call gets slower, so a request takes its place here
// before it takes a connection, and holds it until the connection goes back.
// Requests that never touch the database (most of a session's own calls)
// pass freely. Ordinary users together hold at most all places but one,
// and so does each of them alone: however many slow reads they start, the
// master, a user of a total-control group and every log-in check still find
// a place.
//
// A call waits for its place on its worker thread, so ordinary users'
// waiting calls are bounded too: only a few wait, each for a few seconds,
// and any other is refused at once with the limit it met. Their calls then
// never hold every worker, and the master's call finds one.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kvt::core::db {
class Connection;
class ConnectionPool;
}  // namespace kvt::core::db

namespace kvt::server {
struct TINIWS;
}

namespace kvt::server::http {

class ChamadasEmCurso;

class LimiteChamadasBanco {
 public:
  // `chamadas`, when given, watches the statements of every connection
  // handed out (time limit, client gone, stop).
  explicit LimiteChamadasBanco(std::size_t vagas, ChamadasEmCurso* chamadas = nullptr);
  LimiteChamadasBanco(const LimiteChamadasBanco&) = delete;
  LimiteChamadasBanco& operator=(const LimiteChamadasBanco&) = delete;

  // A connection of the pool, once a place is free; the place goes back with
  // the connection. Waits at most as long as the pool itself would, then
  // fails as the pool does; an ordinary user's call waits at most
  // kEsperaLimitados, and not at all while EsperasLimitadas() others wait.
  // `usuario` is the caller's key (0 while the
  // caller is not known yet: logging in); `semLimite` says the caller
  // administers the server (a total-control group), the master being so by
  // his key. `cliente` is the socket of the request's client (-1: none).
  std::shared_ptr<core::db::Connection> Conexao(core::db::ConnectionPool& pool, int usuario = 0, int cliente = -1,
                                                bool semLimite = false);
  std::size_t Vagas() const { return vagas_; }
  // The places one user, and all ordinary users together, may hold at once.
  std::size_t VagasPorUsuario() const { return porUsuario_; }
  // How many ordinary users' calls may wait for a place at once.
  std::size_t EsperasLimitadas() const { return esperasLimitadas_; }

  // How long an ordinary user's call waits for a place before it is refused.
  static constexpr std::chrono::seconds kEsperaLimitados{3};

  // The default: one per core, at least two.
  static std::size_t VagasPadrao();

 private:
  class Vaga;
  struct ConexaoComVaga;

  ChamadasEmCurso* const chamadas_;
  const std::size_t vagas_;
  const std::size_t porUsuario_;
  const std::size_t esperasLimitadas_;
  std::mutex mutex_;
  std::condition_variable liberada_;
  std::size_t livres_;  // places free now
  std::size_t limitadas_ = 0;                       // places the bounded users hold now
  std::unordered_map<int, std::size_t> doUsuario_;  // places each bounded user holds now
  std::size_t limitadosEsperando_ = 0;              // bounded users' calls waiting now
};

// The places the settings give ("ChamadasBancoSimultaneas"), or the default.
std::size_t ChamadasBancoSimultaneasDe(const TINIWS& ini);

}  // namespace kvt::server::http
