#include "server/http/chamadas_em_curso.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/db/connection.h"
#include "server/settings/configuracoes.h"

namespace kvt::server::http {
namespace {

using Relogio = std::chrono::steady_clock;
using core::db::MotivoCancelamento;

// How often the watcher looks at the clients' sockets and the statements'
// times while requests are registered: a client that left is noticed
// within this, and a statement is cancelled this long after its limit at
// most.
constexpr std::chrono::milliseconds kVolta{200};
// Looks without a registered request before the watcher sleeps until the
// next registration wakes it: an idle server does not tick.
constexpr int kVoltasAntesDeDormir = 25;

}  // namespace

ChamadasEmCurso::Registro::Registro(ChamadasEmCurso& chamadas, core::db::Connection& conexao, int cliente)
    : chamadas_(chamadas), conexao_(conexao), id_(chamadas.Registrar(conexao, cliente)) {}

ChamadasEmCurso::Registro::~Registro() {
  chamadas_.Remover(id_);
  // A cancelled statement may leave the attachment unusable: it is asked,
  // and one that does not answer is marked broken, which the pool drops.
  if (conexao_.Retomar()) conexao_.Ping();
}

ChamadasEmCurso::ChamadasEmCurso(std::chrono::seconds tempoLimite)
    : tempoLimite_(std::max(tempoLimite, std::chrono::seconds{0})) {
  aviso_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (aviso_ < 0) throw std::runtime_error("Não foi possível criar o aviso da vigia das chamadas ao banco.");
  vigia_ = std::thread([this] { Vigiar(); });
}

ChamadasEmCurso::~ChamadasEmCurso() {
  {
    const std::lock_guard lock(mutex_);
    encerrando_ = true;
    Acordar();
  }
  vigia_.join();
  close(aviso_);
}

std::uint64_t ChamadasEmCurso::Registrar(core::db::Connection& conexao, int cliente) {
  const std::lock_guard lock(mutex_);
  const std::uint64_t id = proximoId_++;
  Chamada& chamada = chamadas_.emplace(id, Chamada{&conexao, cliente}).first->second;
  if (parando_) {
    conexao.Cancelar(MotivoCancelamento::Parada);
    chamada.cancelada = true;
  }
  if (std::exchange(dormindo_, false)) Acordar();
  return id;
}

void ChamadasEmCurso::Remover(std::uint64_t id) {
  const std::lock_guard lock(mutex_);
  chamadas_.erase(id);
}

void ChamadasEmCurso::CancelarTodas() {
  const std::lock_guard lock(mutex_);
  parando_ = true;
  for (auto& [id, chamada] : chamadas_) {
    if (chamada.efeitoExterno) continue;
    chamada.conexao->Cancelar(MotivoCancelamento::Parada);
    chamada.cancelada = true;
  }
}

bool ChamadasEmCurso::IniciarEfeitoExterno(core::db::Connection& conexao) {
  const std::lock_guard lock(mutex_);
  const auto it =
      std::find_if(chamadas_.begin(), chamadas_.end(), [&](const auto& par) { return par.second.conexao == &conexao; });
  if (it == chamadas_.end()) return true;
  Chamada& chamada = it->second;
  // A client that closed since the last look is still taken as gone: its
  // request must not begin what it could not undo.
  if (!chamada.cancelada && !chamada.efeitoExterno && chamada.cliente >= 0 && !chamada.clienteComDados) {
    pollfd descritor{chamada.cliente, POLLIN | POLLRDHUP, 0};
    if (poll(&descritor, 1, 0) > 0 && ClienteSaiu(chamada, descritor.revents)) CancelarPorSaida(chamada);
  }
  if (chamada.cancelada) return false;
  chamada.efeitoExterno = true;
  return true;
}

void ChamadasEmCurso::CancelarPorSaida(Chamada& chamada) {
  chamada.conexao->Cancelar(MotivoCancelamento::ClienteSaiu);
  chamada.cancelada = true;
}

void ChamadasEmCurso::Acordar() {
  const std::uint64_t um = 1;
  [[maybe_unused]] const ssize_t escritos = write(aviso_, &um, sizeof um);
}

bool ChamadasEmCurso::ClienteSaiu(Chamada& chamada, short eventos) {
  if (eventos & (POLLERR | POLLHUP | POLLNVAL)) return true;
  // Readable, or the client shut its side: what is there to read tells.
  // The end of the stream with nothing before it, or a reset, is a client
  // gone; bytes (its next request, sent ahead) are one still there.
  char byte = 0;
  const ssize_t lidos = recv(chamada.cliente, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (lidos == 0) return true;
  if (lidos < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
  chamada.clienteComDados = true;
  return false;
}

std::chrono::milliseconds ChamadasEmCurso::CancelarVencidas() {
  // A cancel the engine dropped (asked for as the statement was entering
  // it) is asked again at each round until the statement ends.
  for (auto& [id, chamada] : chamadas_) {
    if (chamada.cancelada) chamada.conexao->RepetirCancelamento();
  }
  if (tempoLimite_.count() == 0) return kVolta;
  const Relogio::time_point agora = Relogio::now();
  Relogio::duration proxima = kVolta;
  for (auto& [id, chamada] : chamadas_) {
    if (chamada.cancelada) continue;
    const std::optional<Relogio::time_point> inicio = chamada.conexao->InstrucaoEmCursoDesde();
    if (!inicio) continue;
    const Relogio::time_point vence = *inicio + tempoLimite_;
    if (vence > agora) {
      proxima = std::min(proxima, vence - agora);
    } else if (chamada.conexao->CancelarInstrucao(*inicio, MotivoCancelamento::TempoLimite,
                                                  static_cast<int>(tempoLimite_.count()))) {
      chamada.cancelada = true;
    }
  }
  return std::chrono::ceil<std::chrono::milliseconds>(proxima);
}

void ChamadasEmCurso::Vigiar() {
  std::vector<pollfd> descritores;
  std::vector<std::uint64_t> ids;  // of descritores[1...]
  int ociosas = 0;
  std::unique_lock lock(mutex_);
  while (!encerrando_) {
    descritores.assign(1, pollfd{aviso_, POLLIN, 0});
    ids.clear();
    for (const auto& [id, chamada] : chamadas_) {
      if (chamada.cliente < 0 || chamada.cancelada || chamada.efeitoExterno) continue;
      // With bytes waiting, readability says nothing more: only a reset does.
      const short eventos = chamada.clienteComDados ? 0 : POLLIN | POLLRDHUP;
      descritores.push_back(pollfd{chamada.cliente, eventos, 0});
      ids.push_back(id);
    }
    int espera = static_cast<int>(kVolta.count());
    if (!chamadas_.empty()) {
      ociosas = 0;
      espera = static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, CancelarVencidas().count()));
    } else if (++ociosas >= kVoltasAntesDeDormir) {
      dormindo_ = true;
      espera = -1;
    }
    lock.unlock();
    poll(descritores.data(), descritores.size(), espera);
    lock.lock();
    dormindo_ = false;
    if (descritores[0].revents & POLLIN) {
      std::uint64_t avisos = 0;
      [[maybe_unused]] const ssize_t lidos = read(aviso_, &avisos, sizeof avisos);
    }
    // A socket is read only while its request is registered, under the
    // lock: until then the request holds it open, so it is still its own.
    for (std::size_t i = 1; i < descritores.size(); ++i) {
      if (descritores[i].revents == 0) continue;
      const auto it = chamadas_.find(ids[i - 1]);
      if (it == chamadas_.end() || it->second.cancelada || it->second.efeitoExterno) continue;
      if (ClienteSaiu(it->second, descritores[i].revents)) CancelarPorSaida(it->second);
    }
  }
}

std::chrono::seconds TempoLimiteConsultaDe(const TINIWS& ini) {
  return std::chrono::seconds(std::max(0, ini.TempoLimiteConsulta));
}

}  // namespace kvt::server::http
