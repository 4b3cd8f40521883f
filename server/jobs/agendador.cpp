/*
 * Decides at each tick which daily jobs still have to run, and runs them on the ticking thread or
 * on the caller of EnviarAvisos. A business job passes through TalvezRodar: its mark in memory
 * first, then service, module and method, then the database's turn, and only then the call, whose
 * outcome is given back with the turn. vez_ guards the marks for a whole tick; estadoThread_
 * guards the thread handle and the stop flag, and Laco releases it before ticking.
 */
#include "server/jobs/agendador.h"

#include <nlohmann/json.hpp>

#include <exception>

#include "core/backup/backup.h"
#include "core/context/request_context.h"
#include "core/log/server_log.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "rest/registro_modulos.h"
#include "server/service/servico.h"
#include "server/settings/configuracoes_globais.h"

namespace kvt::server::jobs {

// classe names the module and is also the routine's key when a turn is taken; the method name is
// cut from the end of caminho, so both must name the same class.
struct JobAgendado {
  const char* classe;
  const char* caminho;
  bool respostaBooleana;  // success is the reply's true; otherwise any 200 or 201
  bool umaVezPorExecucao;  // done once per run of the program, not once a day
  const char* logSucesso;
  const char* logFalha;
};

namespace {

constexpr double kHoraBackup = 2.0;

const Agendador::Relogio& RelogioValido(const Agendador::Relogio& relogio) {
  static const Agendador::Relogio local = core::AgoraLocal;
  return relogio ? relogio : local;
}

int DiaDe(core::DateTime momento) { return static_cast<int>(momento.DatePart().Serial()); }

// The reply of a Boolean method is a one-element array; its element is
// read as true only when it is the JSON true or the text "true".
bool RespostaVerdadeira(const std::string& corpo) {
  // With exceptions off, a malformed body gives a discarded value, which is no array and so counts
  // as false. [true] and ["TRUE"] pass; [1] and [] do not.
  const nlohmann::json json = nlohmann::json::parse(corpo, nullptr, false);
  if (!json.is_array() || json.empty()) return false;
  const nlohmann::json& valor = json[0];
  if (valor.is_boolean()) return valor.get<bool>();
  return valor.is_string() && core::EqualsIgnoreAsciiCase(valor.get<std::string>(), "true");
}

constexpr const char* kServicoParado = "o servidor está parado.";

// Why a call of a job did not succeed: the server's own error message when
// the reply carries one.
std::string MotivoDaResposta(const http::RespostaHttp& resposta) {
  if (resposta.status == 200) return "a rotina respondeu que não foi concluída.";
  const nlohmann::json json = nlohmann::json::parse(resposta.corpo, nullptr, false);
  if (json.is_object() && json.contains("erro") && json["erro"].is_string()) return json["erro"].get<std::string>();
  return core::Format("a chamada respondeu HTTP %d %s.", resposta.status, http::TextoStatusHttp(resposta.status));
}

// Holds the service by reference, so the service must outlive it. The holder name is fixed at
// construction, so a turn is given back under the name that took it.
class AlvoServicoKvt : public AlvoJobs {
 public:
  explicit AlvoServicoKvt(ServicoKvt& servico) : servico_(servico) {}
  bool Ativo() override { return servico_.Ativo(); }
  bool TemModulo(std::string_view classe) override { return rest::Modulos().Encontrar(classe) != nullptr; }
  bool TemMetodo(std::string_view classe, std::string_view metodo) override {
    const rest::ClasseServidor* c = rest::Modulos().Encontrar(classe);
    return c && c->Encontrar(rest::VerboHttp::Get, metodo) != nullptr;
  }
  std::optional<http::RespostaHttp> Chamar(const std::string& caminho) override {
    return servico_.ChamarComoServico(caminho);
  }
  Vez TomarVez(const std::string& rotina, core::DateTime dia) override {
    // Stands unless the callback replaces it: if NoBanco returns without running it, the turn is
    // this process's.
    Vez vez = Vez::Tomada;
    servico_.NoBanco([&](core::db::Connection& c) { vez = jobs::TomarVez(c, rotina, dia, detentor_, kPrazoVez); });
    return vez;
  }
  void DevolverVez(const std::string& rotina, core::DateTime dia, bool concluida) override {
    servico_.NoBanco([&](core::db::Connection& c) { jobs::DevolverVez(c, rotina, dia, detentor_, concluida); });
  }

 private:
  // A turn is this long: a server that died holding it leaves it to the others after that.
  static constexpr int kPrazoVez = 3600;
  ServicoKvt& servico_;
  const std::string detentor_ = DetentorDesteProcesso();
};

// The turn, or ComOutro when the database could not be asked (logged): a
// job is not run twice because a question failed.
Vez VezSemFalhar(AlvoJobs& alvo, const std::string& rotina, core::DateTime dia) {
  try {
    return alvo.TomarVez(rotina, dia);
  } catch (const std::exception& e) {
    core::AddLog("A vez da rotina agendada %s não pôde ser tomada: %s", rotina, e.what());
    return Vez::ComOutro;
  }
}

// The job's own outcome must stand even when the turn cannot be given back, so the error ends
// here. An unfinished row then keeps its deadline, which holds back the other servers but not this
// process.
void DevolverSemFalhar(AlvoJobs& alvo, const std::string& rotina, core::DateTime dia, bool concluida) {
  try {
    alvo.DevolverVez(rotina, dia, concluida);
  } catch (const std::exception& e) {
    core::AddLog("A vez da rotina agendada %s não pôde ser devolvida: %s", rotina, e.what());
  }
}

}  // namespace

const JobAgendado kDepositoParcelas{"TdmServerCartoes", "/kvt/rest/TdmServerCartoes/DepositarParcelasReceber",
                                       true, false, "Parcelas de cartões a receber depositadas com sucesso.",
                                       "Ocorreu um erro ao depositar as parcelas de cartões a receber."};
const JobAgendado kDisparoAvisos{"TdmServerControleAvisos", "/kvt/rest/TdmServerControleAvisos/EnviarAvisos",
                                    false, false, "Avisos disparados com sucesso.",
                                    "Ocorreu um erro ao disparar os avisos do sistema."};
const JobAgendado kVerificacaoConfiguracoes{
    "TdmServerConfiguracoes", "/kvt/rest/TdmServerConfiguracoes/CriarConfiguracoes", true, true,
    "Verificação das configurações concluída com sucesso.",
    "Ocorreu um erro ao verificar as configurações do sistema."};

std::unique_ptr<AlvoJobs> AlvoDoServico(ServicoKvt& servico) { return std::make_unique<AlvoServicoKvt>(servico); }

Agendador::Agendador(ServicoKvt& servico, Relogio relogio) : Agendador(AlvoDoServico(servico), std::move(relogio)) {}

Agendador::Agendador(std::unique_ptr<AlvoJobs> alvo, Relogio relogio)
    : alvo_(std::move(alvo)), relogio_(RelogioValido(relogio)) {}

Agendador::~Agendador() { Parar(); }

// The lock spans the check and the assignment, so two starts at once make one thread. Clearing
// parar_ lets a stopped scheduler start again.
void Agendador::Iniciar(std::chrono::milliseconds intervalo) {
  const std::lock_guard<std::mutex> trava(estadoThread_);
  if (thread_.joinable()) return;
  parar_ = false;
  thread_ = core::db::ThreadMotor([this, intervalo] { Laco(intervalo); });
}

void Agendador::Parar() {
  core::db::ThreadMotor thread;
  {
    const std::lock_guard<std::mutex> trava(estadoThread_);
    parar_ = true;
    // The handle is moved out under the lock but joined outside it: Laco needs estadoThread_ to
    // wake and end, so joining with it held would never return.
    thread = std::move(thread_);
  }
  acordar_.notify_all();
  if (thread.joinable()) thread.join();
}

bool Agendador::Rodando() const {
  const std::lock_guard<std::mutex> trava(estadoThread_);
  return thread_.joinable();
}

void Agendador::Laco(std::chrono::milliseconds intervalo) {
  std::unique_lock<std::mutex> trava(estadoThread_);
  // wait_for gives the predicate's value: false after a full interval, so a tick runs; true once
  // parar_ is set, so the loop ends. The wait follows the tick: 10 s of work and a 30 s interval
  // put the starts 40 s apart.
  while (!acordar_.wait_for(trava, intervalo, [this] { return parar_; })) {
    // Released so that Parar can set its flag and Rodando can answer while jobs run; the flag is
    // checked again before the next wait.
    trava.unlock();
    // Nothing a job raises may end the thread: the next tick tries again.
    try {
      Tick();
    } catch (const std::exception& e) {
      core::AddLog("Erro nas rotinas agendadas do servidor: %s", e.what());
    } catch (...) {
      core::AddLog("Erro nas rotinas agendadas do servidor.");
    }
    trava.lock();
  }
}

void Agendador::Tick() {
  const std::lock_guard<std::mutex> vez(vez_);
  const core::DateTime agora = relogio_();
  // One reading of the clock serves the whole tick: one that starts at 23:59 and crosses midnight
  // does all its jobs for the day it began.
  const int hoje = DiaDe(agora);
  BackupAutomatico(agora);
  TalvezRodar(kDepositoParcelas, deposito_, hoje);
  TalvezRodar(kDisparoAvisos, avisos_, hoje);
  TalvezRodar(kVerificacaoConfiguracoes, configuracoes_, hoje);
}

std::optional<std::string> Agendador::EnviarAvisos() {
  const std::lock_guard<std::mutex> vez(vez_);
  const int hoje = DiaDe(relogio_());
  // Checked here first to answer with a sentence about the notices. The marks are shared with
  // Tick, so a success here also keeps later ticks from sending them again that day.
  const std::optional<std::string> motivo = avisos_.diaFeito >= hoje
                                                ? std::optional<std::string>("os de hoje já foram disparados.")
                                                : TalvezRodar(kDisparoAvisos, avisos_, hoje);
  if (!motivo) return std::nullopt;
  const std::string mensagem = core::Format("Os avisos não foram disparados: %s", *motivo);
  core::AddLog("%s", mensagem);
  return mensagem;
}

// Keeps no mark in memory: once the day's backup is concluded, the answer to the turn is what
// stops the later ticks.
void Agendador::BackupAutomatico(core::DateTime agora) {
  const std::shared_ptr<const TINIWS> ini = INIWS();
  if (!ini->BackupAutomatico) return;
  // The time is a fraction of a day: 01:30 is 0.0625, times 24 gives 1.5 and returns; 02:30 gives
  // 2.5 and goes on. Exactly 2.0 still returns.
  if (agora.TimePart().Serial() * 24.0 <= kHoraBackup) return;
  const std::string banco = core::Trim(ini->CaminhoBancoDados);
  if (banco.empty()) return;  // no database configured: nothing to back up
  core::ConexaoServico conexao;
  conexao.bancoDados = banco;
  conexao.usuario = ini->UsuarioBanco;
  conexao.senha = ini->SenhaBanco;
  constexpr const char* kRotinaBackup = "BackupAutomatico";
  if (VezSemFalhar(*alvo_, kRotinaBackup, agora) != Vez::Tomada) return;
  // Logs its own lines and never raises; today's file ends the day's work.
  const bool feito = core::RealizarBackup(conexao, /*automatico=*/true, agora);
  DevolverSemFalhar(*alvo_, kRotinaBackup, agora, feito);
}

std::optional<std::string> Agendador::TalvezRodar(const JobAgendado& job, MarcasJob& marcas, int hoje) {
  // A once-per-run job stops at any mark, a daily one only at today's or a later one: with
  // diaFeito 45000 and hoje 45001 the daily job goes on and the other does not.
  if (job.umaVezPorExecucao ? marcas.diaFeito != 0 : marcas.diaFeito >= hoje) return "a rotina já foi executada.";
  if (!alvo_->Ativo()) return kServicoParado;
  if (!alvo_->TemModulo(job.classe)) {
    if (marcas.diaIgnorado != hoje) {
      marcas.diaIgnorado = hoje;
      core::AddLog("Rotina agendada ignorada: o módulo %s não existe neste servidor.", job.classe);
    }
    return core::Format("o módulo %s não existe neste servidor.", job.classe);
  }
  // What follows the last slash: "/kvt/rest/TdmServerCartoes/DepositarParcelasReceber" gives
  // "DepositarParcelasReceber".
  const std::string_view metodo = std::string_view(job.caminho).substr(std::string_view(job.caminho).rfind('/') + 1);
  if (!alvo_->TemMetodo(job.classe, metodo)) {
    if (marcas.diaIgnorado != hoje) {
      marcas.diaIgnorado = hoje;
      core::AddLog("Rotina agendada ignorada: o método %s do módulo %s não existe neste servidor.", metodo, job.classe);
    }
    return core::Format("o método %s do módulo %s não existe neste servidor.", metodo, job.classe);
  }

  const core::DateTime dia(hoje);
  const Vez vez = VezSemFalhar(*alvo_, job.classe, dia);
  if (vez == Vez::Concluida) {
    // Already concluded in the database, so the mark spares the later ticks of the day from asking
    // again.
    marcas.diaFeito = hoje;
    return "a rotina já foi executada.";
  }
  // No mark is set, so a later tick asks again and can take over if the other server fails or its
  // deadline passes.
  if (vez == Vez::ComOutro) return "outro servidor está executando a rotina.";

  std::optional<std::string> motivo;
  try {
    const std::optional<http::RespostaHttp> resposta = alvo_->Chamar(job.caminho);
    if (!resposta) {
      // Given back unfinished, or the other servers would have to wait out the deadline.
      DevolverSemFalhar(*alvo_, job.classe, dia, false);
      return kServicoParado;  // it stopped meanwhile: not tried
    }
    const bool sucesso = job.respostaBooleana ? resposta->status == 200 && RespostaVerdadeira(resposta->corpo)
                                              : resposta->status == 200 || resposta->status == 201;
    if (!sucesso) motivo = MotivoDaResposta(*resposta);
  } catch (const std::exception& e) {
    core::AddLog("%s", e.what());
    motivo = e.what();
  }
  // A bad reply and an exception both leave motivo set, which frees the turn for another try; an
  // empty motivo concludes it.
  DevolverSemFalhar(*alvo_, job.classe, dia, !motivo);
  if (!motivo) {
    marcas.diaFeito = hoje;
    core::AddLog("%s", job.logSucesso);
  } else {
    core::AddLog("%s", job.logFalha);
  }
  return motivo;
}

}  // namespace kvt::server::jobs
