#pragma once
// A plain HTTP/1.1 client for the tests: one keep-alive connection to a
// loopback port, optionally over TLS (any certificate accepted).

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/http/autenticacao.h"
#include "testing/espera.h"

namespace kvt::teste {

struct RespostaTeste {
  int status = 0;
  std::string corpo;
  std::map<std::string, std::string> cabecalhos;  // names in lower case

  std::string Cabecalho(const std::string& nomeMinusculo) const {
    const auto it = cabecalhos.find(nomeMinusculo);
    return it == cabecalhos.end() ? std::string() : it->second;
  }
};

// The session the server opened, from its "Pragma: dssession=..." header;
// empty when the reply carries none.
inline std::string SessaoDe(const RespostaTeste& r) { return server::http::LerSessaoPragma(r.Cabecalho("pragma")); }

using Cabecalhos = std::vector<std::pair<std::string, std::string>>;

class ClienteTeste {
 public:
  enum class Tls { Nao, Sim, SimAteTls11 };
  explicit ClienteTeste(std::uint16_t porta, Tls tls = Tls::Nao);
  ~ClienteTeste();
  ClienteTeste(const ClienteTeste&) = delete;
  ClienteTeste& operator=(const ClienteTeste&) = delete;

  // Sends one request on the connection (connecting first when needed) and
  // reads the reply. Throws on a connection error or when no reply arrives
  // within `espera`.
  RespostaTeste Enviar(const std::string& metodo, const std::string& alvo, const Cabecalhos& cabecalhos = {},
                       const std::string& corpo = {}, std::chrono::milliseconds espera = kEsperaGenerosa);
  // Writes raw bytes and reads one reply.
  RespostaTeste EnviarBruto(const std::string& bytes, std::chrono::milliseconds espera = kEsperaGenerosa);
  // Writes raw bytes without waiting for a reply (connecting first when
  // needed). Throws when the connection is gone.
  void EnviarParte(const std::string& bytes);
  // Waits for the server to close the connection, dropping what it sends;
  // false when it is still open after `limite`. True at once when the
  // connection was closed after the last reply.
  bool EsperarFechamento(std::chrono::milliseconds limite);
  // Connects without sending anything.
  void Conectar();
  // The loopback address the next connection comes from (127.0.0.2, ...).
  void DefinirOrigem(const std::string& ip);
  void Fechar();
  // True when the server closed the connection after its last reply.
  bool FechadaPeloServidor();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The value of an "Authorization: Basic" header.
std::string Basic(const std::string& usuario, const std::string& senha);

}  // namespace kvt::teste
