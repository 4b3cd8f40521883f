#pragma once
// Clients that leave before their answer, and a way to know that the
// server's watcher of requests has seen them leave: a request it did not
// cancel by then is one it leaves alone.

#include <cstdint>
#include <memory>
#include <string>

#include "testing/rest/cliente_http_teste.h"

namespace kvt::core::db {
class Connection;
}

namespace kvt::teste {

// `metodo` `alvo` sent with the value of `autorizacao` ("Basic ...") and
// `corpo` as JSON, on a connection of its own, without reading the answer:
// Fechar() it to leave.
std::unique_ptr<ClienteTeste> RequisicaoQueSai(std::uint16_t porta, const std::string& metodo, const std::string& alvo,
                                               const std::string& autorizacao, const std::string& corpo = {});

// Runs a report that would take the engine hours (a script stored through
// `conexao`, the test's own connection to the server's database) from a
// client that leaves once it runs, and waits until the server has cancelled
// it. Every client that had left before this call was looked at in the same
// round of the watcher. False when the report never ran or never ended.
bool EsperarVigiaVerSaidas(std::uint16_t porta, const std::string& autorizacao, core::db::Connection& conexao);

}  // namespace kvt::teste
