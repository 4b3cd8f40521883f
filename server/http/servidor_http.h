#pragma once
// The HTTP listener: accepts connections (plain or TLS), reads requests with
// size limits, hands each one to a bounded pool of worker threads and writes
// the reply back on the connection it came from. The I/O threads never run
// request code, so a slow database call never stalls other connections.

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/http/mensagem_http.h"

namespace kvt::server::http {

// Requests beyond these sizes get 413 and the connection is closed. A
// chunked body's trailer fields (or one chunk-size line) count against the
// header limit too: beyond it they get 431.
inline constexpr std::size_t kLimiteCabecalhos = 64 * 1024;
inline constexpr std::uint64_t kLimiteCorpo = 64ull * 1024 * 1024;

struct ConfiguracaoHttp {
  std::string endereco;         // bind address; empty: every IPv4 interface
  std::uint16_t porta = 8080;   // 0: a free port chosen by the system
  std::string certificado;      // PEM certificate chain and key: both set turns TLS on
  std::string chave;
  int filaEscuta = 200;         // pending connections the system keeps for us
  std::size_t maxConexoes = 200;  // beyond this, new connections wait in the queue
  std::size_t threadsEntradaSaida = 0;  // 0: chosen from the number of cores
  std::size_t threadsTrabalho = 0;      // 0: chosen from the number of cores
};

// A connection open now: the caller's address and when it connected.
struct ConexaoAberta {
  std::string ip;
  std::chrono::system_clock::time_point abertaEm;
};

// Runs on a worker thread; must not throw (a throw becomes a bare 500).
using TratadorHttp = std::function<RespostaHttp(const RequisicaoHttp&)>;

class ServidorHttp {
 public:
  ServidorHttp(ConfiguracaoHttp configuracao, TratadorHttp tratador);
  ~ServidorHttp();  // stops
  ServidorHttp(const ServidorHttp&) = delete;
  ServidorHttp& operator=(const ServidorHttp&) = delete;

  // Binds and starts serving; std::runtime_error with the reason when the
  // address cannot be bound or the certificate cannot be loaded.
  void Iniciar();
  // Stops accepting, closes the open connections, waits for the requests
  // still running and ends the threads. Safe to call twice.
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
  std::shared_ptr<Nucleo> nucleo_;
};

}  // namespace kvt::server::http
