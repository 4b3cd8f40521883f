#pragma once
// A stand-in for an outside service (postal codes, routes, the tax
// authority): the listener the server itself uses, on a free port of
// 127.0.0.1, answering every request with the test's handler, over TLS
// when given the test certificate. It keeps what it received, so a test
// can check what the code under test sent.
//
//   ServidorLocal cep([](const ServidorLocal::Requisicao& r) {
//     return ServidorLocal::Resposta{200, R"({"cep":"01001000"})", "application/json"};
//   });
//   ... call the code under test with cep.Endereco() ...

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/http/mensagem_http.h"

namespace kvt::server::http {
class ServidorHttp;
}

namespace kvt::teste {

struct CertificadoTeste;

class ServidorLocal {
 public:
  using Requisicao = server::http::RequisicaoHttp;
  using Resposta = server::http::RespostaHttp;
  using Tratador = std::function<Resposta(const Requisicao&)>;

  // Listening when built; `tls` (kept by the caller) turns TLS on.
  explicit ServidorLocal(Tratador tratador, const CertificadoTeste* tls = nullptr);
  ~ServidorLocal();
  ServidorLocal(const ServidorLocal&) = delete;
  ServidorLocal& operator=(const ServidorLocal&) = delete;

  std::uint16_t Porta() const;
  // "http://127.0.0.1:<porta>" (https with TLS).
  std::string Endereco() const;
  // The requests answered so far, in order.
  std::vector<Requisicao> Recebidas() const;
  std::size_t ConexoesAbertas() const;
  // Stops listening (as an outside service that went down).
  void Parar();

 private:
  bool tls_;
  mutable std::mutex mutex_;
  std::vector<Requisicao> recebidas_;
  std::unique_ptr<server::http::ServidorHttp> servidor_;
};

}  // namespace kvt::teste
