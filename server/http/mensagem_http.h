#pragma once
// One HTTP exchange as the rest of the server sees it: plain values, so that
// only the listener's own source deals with the HTTP library.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/context/request_context.h"

namespace kvt::rest {
class CorpoEmPedacos;
}

namespace kvt::server::http {

struct RequisicaoHttp {
  std::string metodo;       // "GET", "PUT", ...
  std::string alvo;         // the raw target: path and query, still percent-encoded
  std::string autorizacao;  // the Authorization header
  std::string pragma;       // the Pragma header (the session travels there)
  std::string host;         // the Host header (the console refuses names other than loopback ones)
  std::string corpo;
  std::string ip;  // the caller's address
  // The socket the request came on (-1: an in-process call): while the
  // request works on the database, a client that closes it cancels its
  // statements.
  int descritorCliente = -1;
  // The caller, when the request's head was authenticated before its body
  // was read: the call does not log in again.
  std::optional<core::UsuarioServidor> chamador;
  // That caller administers the server (the master, a total-control
  // group): none of the bounds on ordinary users' database calls hold him.
  bool chamadorSemLimite = false;
  // The listener runs the request again once the delay its login asked for
  // has passed (RespostaHttp::repetirApos): its login is not held back twice.
  bool loginAdiado = false;
  // The request came on a connection beyond its address's cap
  // (ConfiguracaoHttp::conexoesPorEndereco): only a caller who administers
  // the server is served; anyone else gets RespostaLimiteEndereco().
  bool acimaDoLimiteEndereco = false;
  // Set by the listener once the server is asked to stop (null for calls
  // made in process): long writes give up and roll back.
  const std::atomic<bool>* parada = nullptr;
  // When the request had been read whole: its duration counts from here.
  std::chrono::steady_clock::time_point recebida = std::chrono::steady_clock::now();
};

struct RespostaHttp {
  int status = 200;
  std::string corpo;
  std::string tipoConteudo;  // empty: no Content-Type header
  std::vector<std::pair<std::string, std::string>> cabecalhos;
  // How long the listener holds the reply before sending it (on a timer of
  // its own, no thread waits): a client refused for guessing cannot ask again
  // at the speed of the network.
  std::chrono::milliseconds atrasoEnvio{0};
  // Not a reply yet: the login must wait this long before its password is
  // checked (guesses at the name from other addresses). The listener holds
  // the request on a timer of its own (no worker waits) and runs it again;
  // a caller that cannot sends the reply as it stands, a refusal to try later.
  std::chrono::milliseconds repetirApos{0};
  // A body made piece by piece (a file of megabytes), in place of `corpo`:
  // the listener sends each piece as the socket takes the ones before it,
  // in chunks (HTTP/1.0 and HEAD get it whole, with its length).
  std::shared_ptr<rest::CorpoEmPedacos> pedacos;
};

// Content type of every REST reply.
inline constexpr const char* kTipoJson = "application/json; charset=utf-8";

// A bound of the server's met (an address's connections, the places on the
// database): nothing ran, and the same request may pass a moment later.
// HTTP 503 with {"erro": mensagem} and Retry-After.
RespostaHttp RespostaLimite(const std::string& mensagem);
// The refusal of a client whose address holds its cap of connections.
RespostaHttp RespostaLimiteEndereco();

// The reason phrase of a status code ("OK", "Not Found").
std::string TextoStatusHttp(int status);

}  // namespace kvt::server::http
