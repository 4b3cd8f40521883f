#pragma once
// The HTTP client of the client library: one libcurl handle per client,
// reused so that its connection stays open between requests (keep-alive),
// Basic credentials, connect and read time-outs, and TLS with the peer
// verified unless a test switches it off.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kvt::client {

struct ConfiguracaoHttp {
  std::string host = "127.0.0.1";
  int porta = 8080;
  // https:// with the peer's certificate and name verified.
  bool tls = false;
  bool verificarTls = true;
  std::string arquivoCa;  // CA bundle for the server's certificate; empty: the system's
  bool autenticacaoBasica = true;
  std::string usuario;
  std::string senha;
  // Without Basic credentials: a whole "Authorization" value of another scheme, if any.
  std::string autorizacao;
  long timeoutConexaoMs = 10000;
  long timeoutLeituraMs = 30000;
  std::string contentType = "application/json; charset=utf-8";
};

// The connection failed, timed out or broke before a reply came.
class ErroConexaoHttp : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The server answered with an error status (4xx, 5xx). The message is the
// server's own ("erro" of the JSON body) when the body carries one.
class ErroProtocoloHttp : public std::runtime_error {
 public:
  ErroProtocoloHttp(long status, std::string corpo, const std::string& mensagem)
      : std::runtime_error(mensagem), status_(status), corpo_(std::move(corpo)) {}
  long Status() const { return status_; }
  const std::string& Corpo() const { return corpo_; }

 private:
  long status_;
  std::string corpo_;
};

enum class Verbo { Get, Put, Post, Delete };

struct RespostaHttp {
  long status = 0;
  std::string corpo;
};

class ClienteHttp {
 public:
  explicit ClienteHttp(ConfiguracaoHttp configuracao = {});
  ~ClienteHttp();
  ClienteHttp(const ClienteHttp&) = delete;
  ClienteHttp& operator=(const ClienteHttp&) = delete;

  const ConfiguracaoHttp& Configuracao() const { return configuracao_; }
  // New settings; the open connection is kept when the server is the same.
  void Configurar(ConfiguracaoHttp configuracao);

  // "http://host:port" (https with TLS).
  std::string Base() const;

  // The reply; an error status raises ErroProtocoloHttp, a failed exchange
  // ErroConexaoHttp.
  RespostaHttp Requisitar(Verbo verbo, const std::string& url, std::string_view corpo = {});

 private:
  struct Estado;
  ConfiguracaoHttp configuracao_;
  std::unique_ptr<Estado> estado_;
};

// The text as one URL path value: every byte but letters, digits and
// "-._~" percent-encoded, so "/" is always "%2F".
std::string CodificarValorUrl(std::string_view texto);

}  // namespace kvt::client
