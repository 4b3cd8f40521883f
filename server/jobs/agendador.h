#pragma once
// The server's timed work. A tick runs every 30 seconds and does, in this
// order and each to its end (each once per database: servers sharing one
// take turns kept in it): the automatic backup (setting
// "BackupAutomatico"; the first tick after 02:00 takes the day's file),
// the deposit of the card instalments that fall due, the notices of the
// day, and the check that every company has its configuration rows (once
// per run of the program).
//
// The three business jobs call the server's own REST methods in process,
// under the service identity, through the same dispatcher path a client
// call takes (context, connection, transaction, result shaping, trace
// line), so they only run while the service is active. A job counts as
// done for the day only when it succeeded: one that fails is logged, does
// not stop the jobs after it, and is tried again at the next tick. A job
// whose server module this build does not carry is skipped with a log line.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/db/thread_motor.h"
#include "core/types/date_time.h"
#include "server/http/mensagem_http.h"
#include "server/jobs/vez_rotina.h"

namespace kvt::server {
class ServicoKvt;
}

namespace kvt::server::jobs {

// What the jobs need of the REST service: the running service, or a stand-in
// in tests.
class AlvoJobs {
 public:
  virtual ~AlvoJobs() = default;
  // True while the service answers requests.
  virtual bool Ativo() = 0;
  // True when a server module of that name is registered.
  virtual bool TemModulo(std::string_view classe) = 0;
  // True when that module answers a GET of that method: a module an area
  // registers with only some of its methods does not start a job of another.
  virtual bool TemMetodo(std::string_view /*classe*/, std::string_view /*metodo*/) { return true; }
  // GET of a REST path ("/kvt/rest/<Class>/<Method>") run in process under
  // the service identity; nothing when the service is not active.
  virtual std::optional<http::RespostaHttp> Chamar(const std::string& caminho) = 0;
  // The database's turn of a job for a day, so that among the servers on
  // one database each job runs once (vez_rotina.h). Without a database to
  // keep it in (and in the tests' stand-ins) every turn is this process's.
  virtual Vez TomarVez(const std::string& /*rotina*/, core::DateTime /*dia*/) { return Vez::Tomada; }
  virtual void DevolverVez(const std::string& /*rotina*/, core::DateTime /*dia*/, bool /*concluida*/) {}
};

// A business job: the REST method it calls and how its reply is judged.
struct JobAgendado;

// The jobs' view of the real service.
std::unique_ptr<AlvoJobs> AlvoDoServico(ServicoKvt& servico);

class Agendador {
 public:
  using Relogio = std::function<core::DateTime()>;
  static constexpr std::chrono::milliseconds kIntervalo{30000};

  // The clock gives local wall-clock time; none: the machine's (tests pin it).
  explicit Agendador(ServicoKvt& servico, Relogio relogio = {});
  Agendador(std::unique_ptr<AlvoJobs> alvo, Relogio relogio);
  ~Agendador();  // stops the thread
  Agendador(const Agendador&) = delete;
  Agendador& operator=(const Agendador&) = delete;

  // Starts the thread that ticks every `intervalo` (the first tick one
  // interval after the start). Starting twice does nothing.
  void Iniciar(std::chrono::milliseconds intervalo = kIntervalo);
  // Ends the thread at once, after the tick in progress, if any.
  void Parar();
  bool Rodando() const;

  // One tick, on the caller's thread.
  void Tick();
  // The notice job alone (the console's "Disparar Avisos"): nothing when
  // the notices went out by this call; otherwise the message that says why
  // they did not (already today, the service stopped, no notice module, the
  // call failed), which is in the log as well.
  std::optional<std::string> EnviarAvisos();

 private:
  // What a business job has done: the day (day number) of its last success
  // (0: never) and the last day its skip line was logged.
  struct MarcasJob {
    int diaFeito = 0;
    int diaIgnorado = 0;
  };

  void BackupAutomatico(core::DateTime agora);
  // Runs the job unless its day's work is done; nothing when it ran and
  // succeeded now, otherwise why not.
  std::optional<std::string> TalvezRodar(const JobAgendado& job, MarcasJob& marcas, int hoje);
  void Laco(std::chrono::milliseconds intervalo);

  std::unique_ptr<AlvoJobs> alvo_;
  Relogio relogio_;

  // One tick (or button press) at a time; the marks belong to it.
  std::mutex vez_;
  MarcasJob deposito_;
  MarcasJob avisos_;
  MarcasJob configuracoes_;

  mutable std::mutex estadoThread_;
  std::condition_variable acordar_;
  bool parar_ = false;
  core::db::ThreadMotor thread_;  // runs the jobs' calls, and the engine with them
};

}  // namespace kvt::server::jobs
