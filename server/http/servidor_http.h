#pragma once
// The HTTP listener: accepts connections (plain or TLS), reads requests with
// size limits, hands each one to a bounded pool of worker threads and writes
// the reply back on the connection it came from. The I/O threads never run
// request code, so a slow database call never stalls other connections.
// The head of a request that carries a body is judged (on a worker) before
// the body is read, so that a client who may not call cannot make the server
// read and hold a large body; a request without one goes straight to the
// handler, which judges it as it serves it. And a client that stays silent,
// or one address opening connection after connection, cannot take the whole
// pool of connections.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/http/mensagem_http.h"

namespace kvt::server::http {

// Requests beyond these sizes get 413 and the connection is closed. A
// chunked body's trailer fields (or one chunk-size line) count against the
// header limit too: beyond it they get 431.
inline constexpr std::size_t kLimiteCabecalhos = 64 * 1024;
inline constexpr std::uint64_t kLimiteCorpo = 64ull * 1024 * 1024;
// The body a request may carry to a route that takes none.
inline constexpr std::uint64_t kLimiteCorpoSemArgumento = 64 * 1024;

struct ConfiguracaoHttp {
  std::string endereco;         // bind address; empty: every IPv4 interface
  std::uint16_t porta = 8080;   // 0: a free port chosen by the system
  std::string certificado;      // PEM certificate chain and key: both set turns TLS on
  std::string chave;
  int filaEscuta = 200;         // pending connections the system keeps for us
  std::size_t maxConexoes = 200;  // beyond this, new connections wait in the queue
  // Connections one client address may hold at once (loopback included);
  // beyond it a new one is refused with 503. 0: no cap.
  std::size_t conexoesPorEndereco = 32;
  // A new connection must finish its TLS handshake and send its first
  // request head within this; a keep-alive connection may wait longer for
  // its next request, but once that one begins its head has this long too.
  std::chrono::seconds prazoCabecalho{10};
  // How long the worker that answered a keep-alive client waits for its
  // next request before giving the connection back to the I/O threads (it
  // lets go at once when another request needs a worker). 0: never waits.
  std::chrono::microseconds esperaNoTrabalho{2000};
  std::size_t threadsEntradaSaida = 0;  // 0: chosen from the number of cores
  std::size_t threadsTrabalho = 0;      // 0: chosen from the number of cores
};

// A connection open now: the caller's address, when it connected and
// whether it is idle (waiting for its next request, the first to give way
// to a new connection at the limit).
struct ConexaoAberta {
  std::string ip;
  std::chrono::system_clock::time_point abertaEm;
  bool esperando = false;
};

// Runs on a worker thread; must not throw (a throw becomes a bare 500).
using TratadorHttp = std::function<RespostaHttp(const RequisicaoHttp&)>;

// What the head of a request decided, before anything of its body was read.
struct AdmissaoHttp {
  // The reply in place of the handler's. A body still unread is never read:
  // the connection closes after this reply.
  std::optional<RespostaHttp> recusa;
  std::uint64_t limiteCorpo = kLimiteCorpo;  // beyond it the request gets 413
};

// Runs on a worker thread with the head of a request that carries a body
// (still empty) before the body is read; it may note in the request what the
// handler needs from it (the caller it authenticated). Without one every request is
// admitted with kLimiteCorpo. A throw refuses the request with a bare 500.
using AdmissorHttp = std::function<AdmissaoHttp(RequisicaoHttp& cabecalho)>;

// The address or port could not be bound: the program cannot serve on it
// and says so, unlike a refused request.
class ErroEscuta : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Called first thing at a stop, before the requests still running are
// waited for: it cancels what would hold them (their database statements).
using AoPararHttp = std::function<void()>;

class ServidorHttp {
 public:
  ServidorHttp(ConfiguracaoHttp configuracao, TratadorHttp tratador, AdmissorHttp admissor = {},
               AoPararHttp aoParar = {});
  ~ServidorHttp();  // stops
  ServidorHttp(const ServidorHttp&) = delete;
  ServidorHttp& operator=(const ServidorHttp&) = delete;

  // Binds and starts serving; ErroEscuta with the reason when the address
  // cannot be bound, std::runtime_error when the certificate cannot be loaded.
  void Iniciar();
  // Stops accepting, closes the open connections, cancels (aoParar) and
  // waits for the requests still running and ends the threads. Safe to call
  // twice.
  void Parar();
  bool Ativo() const;
  // The port actually bound (the chosen one when configured with 0).
  std::uint16_t Porta() const;
  // Connections open now.
  std::size_t ConexoesAbertas() const;
  // The connections open now, oldest first.
  std::vector<ConexaoAberta> ListarConexoes() const;

  // Threads used when the configuration leaves them at 0.
  static std::size_t ThreadsEntradaSaidaPadrao();
  static std::size_t ThreadsTrabalhoPadrao();

 private:
  struct Nucleo;
  ConfiguracaoHttp configuracao_;
  TratadorHttp tratador_;
  AdmissorHttp admissor_;
  AoPararHttp aoParar_;
  std::shared_ptr<Nucleo> nucleo_;
};

}  // namespace kvt::server::http
