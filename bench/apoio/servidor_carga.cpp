/*
 * Joins an HTTP server to a REST dispatcher: the server hands each request to the dispatcher's
 * Admitir and Atender through two lambdas, and it is already started when the constructor ends.
 */
#include "bench/apoio/servidor_carga.h"

#include <string>

#include "core/security/criptografia.h"

namespace kvt::bench {
namespace {

server::http::ConfiguracaoHttp ConfiguracaoLoopback() {
  server::http::ConfiguracaoHttp config;
  config.endereco = "127.0.0.1";
  // Port 0 lets the system pick a free one; callers learn it from Porta().
  config.porta = 0;
  config.conexoesPorEndereco = 0;
  return config;
}

}  // namespace

// The lambdas capture `this`, so despachante_ must stay declared before servidor_: built first,
// destroyed last.
ServidorCarga::ServidorCarga(core::db::ConnectionPool& pool, core::db::CatalogueCache& catalogo,
                             const rest::RegistroModulos& modulos)
    : despachante_(pool, &catalogo, std::string(core::TCriptografia::kAlfabetoPadrao), modulos),
      servidor_(
          ConfiguracaoLoopback(), [this](const server::http::RequisicaoHttp& r) { return despachante_.Atender(r); },
          [this](server::http::RequisicaoHttp& r) { return despachante_.Admitir(r); }) {
  servidor_.Iniciar();
}

}  // namespace kvt::bench
