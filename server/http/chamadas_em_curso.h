#pragma once
// The requests working on the database now, each with its connection and
// the socket of its client, watched by one thread of their own so that
// every statement ends: one that runs longer than the time limit
// ("TempoLimiteConsulta") is cancelled, so is every statement of a request
// whose client went away (nobody would read its answer, and it would hold a
// database place for nothing), and at a stop every one, so that the server
// ends within seconds. A request whose outside effect has begun (a note
// sent to the authority, a mail, a call to an outside service) is left to
// its end by a client gone and by a stop, and records what it did; only
// its time limit still holds. A request registers when it takes its connection
// and leaves when it gives it back; requests that never touch the database
// cost nothing here.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace kvt::core::db {
class Connection;
}

namespace kvt::server {
struct TINIWS;
}

namespace kvt::server::http {

class ChamadasEmCurso {
 public:
  // `tempoLimite` 0: statements run as long as they take.
  explicit ChamadasEmCurso(std::chrono::seconds tempoLimite);
  ~ChamadasEmCurso();
  ChamadasEmCurso(const ChamadasEmCurso&) = delete;
  ChamadasEmCurso& operator=(const ChamadasEmCurso&) = delete;

  // While it lives, the statements of its connection are watched. Let go of
  // it on the connection's own thread before the connection goes back: the
  // connection then runs statements again for the next request.
  class Registro {
   public:
    Registro(ChamadasEmCurso& chamadas, core::db::Connection& conexao, int cliente);
    ~Registro();
    Registro(const Registro&) = delete;
    Registro& operator=(const Registro&) = delete;

   private:
    ChamadasEmCurso& chamadas_;
    core::db::Connection& conexao_;
    std::uint64_t id_;
  };

  // Cancels every statement running now and every one a request starts
  // from now on, but those of requests whose outside effect has begun: the
  // server stops.
  void CancelarTodas();

  // The request on `conexao` begins an outside effect: from now on neither
  // its client's departure nor a stop cancels it. False, leaving it as it
  // is, when it was cancelled already, its client having gone just before
  // included. A connection not registered here is nobody's to cancel: true.
  bool IniciarEfeitoExterno(core::db::Connection& conexao);

  std::chrono::seconds TempoLimite() const { return tempoLimite_; }

 private:
  struct Chamada {
    core::db::Connection* conexao;
    int cliente;  // the client's socket; -1: none (an in-process call)
    // The client sent more (a next request): only a reset says it left.
    bool clienteComDados = false;
    bool cancelada = false;
    bool efeitoExterno = false;  // an outside effect began: see IniciarEfeitoExterno
  };

  std::uint64_t Registrar(core::db::Connection& conexao, int cliente);
  void Remover(std::uint64_t id);
  void Vigiar();
  // Under the lock: the client of `chamada` left, after poll said `eventos`.
  static bool ClienteSaiu(Chamada& chamada, short eventos);
  // Under the lock: cancels the request of `chamada` for its client gone.
  static void CancelarPorSaida(Chamada& chamada);
  // Under the lock: cancels the statements past their limit; the time to
  // the next limit that may pass.
  std::chrono::milliseconds CancelarVencidas();
  void Acordar();

  const std::chrono::seconds tempoLimite_;
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, Chamada> chamadas_;
  std::uint64_t proximoId_ = 1;
  bool parando_ = false;    // a stop: every statement is cancelled
  bool encerrando_ = false;  // the watcher ends
  // The watcher sleeps without a limit (nothing registered for a while):
  // a new registration wakes it through `aviso_` (an eventfd).
  bool dormindo_ = false;
  int aviso_ = -1;
  std::thread vigia_;
};

// The time limit the settings give ("TempoLimiteConsulta").
std::chrono::seconds TempoLimiteConsultaDe(const TINIWS& ini);

}  // namespace kvt::server::http
