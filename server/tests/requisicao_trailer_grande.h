#pragma once
// The request that once took the whole process down: a chunked PUT whose
// trailer carries one field longer than any header field the listener
// accepts. Every listener must refuse it and go on serving. The REST
// listener reads no body of a caller it does not know, so there it needs
// valid credentials to reach the trailer.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/rest/cliente_http_teste.h"

namespace kvt::server::teste_http {

// `autorizacao`: an Authorization header line, or empty.
inline std::string PutComTrailerGrande(const std::string& autorizacao) {
  return "PUT /kvt/rest/TServerMethods/InserirDados HTTP/1.1\r\nHost: 127.0.0.1\r\n" + autorizacao +
         "Transfer-Encoding: chunked\r\n\r\n"
         "2\r\n[]\r\n0\r\nX: " +
         std::string(66000, 'a') + "\r\n\r\n";
}

// Sends it on a connection of its own: the listener answers 431 and closes.
inline void EsperarTrailerGrandeRecusado(std::uint16_t porta, const std::string& autorizacao = {}) {
  teste::ClienteTeste cliente(porta);
  const teste::RespostaTeste r = cliente.EnviarBruto(PutComTrailerGrande(autorizacao));
  EXPECT_EQ(r.status, 431);
  EXPECT_TRUE(cliente.FechadaPeloServidor());
}

}  // namespace kvt::server::teste_http
