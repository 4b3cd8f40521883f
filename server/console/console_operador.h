#pragma once
// The operator console: a small web page and its JSON API, served on the
// loopback interface only, up for as long as the program runs and apart
// from the REST service it starts and stops.
//
// Only callers on this machine get an answer: the listener binds to
// 127.0.0.1, a peer that is not a loopback address is refused, and so is a
// Host header that is not a loopback name (a page of another site that
// renamed itself to 127.0.0.1 does not pass). Every API call carries the
// process's token, which only the console's own page holds (or the command
// line's token), and the calls that change anything are POST. Their replies
// carry the log lines the operation wrote.

#include <cstdint>
#include <memory>
#include <string>

#include "server/http/mensagem_http.h"

namespace kvt::server {

class PainelServidor;

namespace http {
class ServidorHttp;
}

class ConsoleOperador {
 public:
  // Port 0: a free port chosen by the system.
  ConsoleOperador(PainelServidor& painel, std::uint16_t porta);
  ~ConsoleOperador();
  ConsoleOperador(const ConsoleOperador&) = delete;
  ConsoleOperador& operator=(const ConsoleOperador&) = delete;

  // Raises std::runtime_error with the reason when the port cannot be bound.
  void Iniciar();
  void Parar();
  std::uint16_t Porta() const;
  // The per-process token the page sends back ("Authorization: Token ...").
  const std::string& Token() const { return token_; }
  // A second token, accepted as the page's is, that only the command-line
  // options of this machine's server user read (see acesso_console.h).
  const std::string& TokenLinhaComando() const { return tokenLinhaComando_; }

  // One request as the listener hands it over; never throws.
  http::RespostaHttp Atender(const http::RequisicaoHttp& requisicao);

 private:
  PainelServidor& painel_;
  std::uint16_t porta_;
  std::string token_;
  std::string tokenLinhaComando_;
  std::unique_ptr<http::ServidorHttp> http_;
};

}  // namespace kvt::server
