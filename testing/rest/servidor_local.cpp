/*
 * Runs the server's own HTTP listener on a system-chosen loopback port, recording each request
 * before passing it to the test's handler. mutex_ guards the record, which Recebidas copies.
 * servidor_ is declared last, so it is destroyed first, while the mutex and the list its handler
 * uses still exist.
 */
#include "testing/rest/servidor_local.h"

#include "server/http/servidor_http.h"
#include "testing/certificado_teste.h"

namespace kvt::teste {

ServidorLocal::ServidorLocal(Tratador tratador, const CertificadoTeste* tls) : tls_(tls != nullptr) {
  server::http::ConfiguracaoHttp config;
  config.endereco = "127.0.0.1";
  config.porta = 0;
  config.threadsEntradaSaida = 1;
  config.threadsTrabalho = 2;
  if (tls) {
    config.certificado = tls->certificado.string();
    config.chave = tls->chave.string();
  }
  servidor_ = std::make_unique<server::http::ServidorHttp>(
      config, [this, tratador = std::move(tratador)](const Requisicao& r) {
        {
          std::lock_guard lock(mutex_);
          recebidas_.push_back(r);
        }
        // Called after the lock is released: with two worker threads, handlers may overlap and
        // must guard their own state.
        return tratador(r);
      });
  servidor_->Iniciar();
}

ServidorLocal::~ServidorLocal() = default;

std::uint16_t ServidorLocal::Porta() const { return servidor_->Porta(); }

std::string ServidorLocal::Endereco() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(Porta());
}

std::vector<ServidorLocal::Requisicao> ServidorLocal::Recebidas() const {
  std::lock_guard lock(mutex_);
  return recebidas_;
}

std::size_t ServidorLocal::ConexoesAbertas() const { return servidor_->ConexoesAbertas(); }

void ServidorLocal::Parar() { servidor_->Parar(); }

}  // namespace kvt::teste
