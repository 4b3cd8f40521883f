#pragma once
// The real REST server on a loopback port over a fresh copy of the real
// schema (kvt::teste::TesteServidorReal), with the client library's
// settings for it: the master user and its password.

#include <cstdint>
#include <string>

#include "client/http/cliente_http.h"
#include "testing/espera.h"
#include "testing/rest/servidor_real.h"

namespace kvt::client::testes {

class ServidorLoopbackTest : public kvt::teste::TesteServidorReal {
 protected:
  void SetUp() override {
    TesteServidorReal::SetUp();
    PrepararBanco();
    configuracao_.host = "127.0.0.1";
    configuracao_.porta = Porta();
    configuracao_.usuario = kUsuario;
    configuracao_.senha = kSenha;
    configuracao_.timeoutLeituraMs = std::chrono::milliseconds(kvt::teste::kEsperaGenerosa).count();
  }

  // Tables or rows a suite needs before its first request.
  virtual void PrepararBanco() {}

  std::int64_t Contar(const std::string& sql) {
    const std::int64_t n = ctx().Conexao().ScalarInteger(sql);
    ctx().LiberarConexao();
    return n;
  }

  ConfiguracaoHttp configuracao_;
};

}  // namespace kvt::client::testes
