/*
 * Prepares a database, the registries and a connection pool for a server under test, and hands out
 * request contexts that borrow from that pool. The schema has to be applied before users are added
 * or the pool is used.
 */
#include "bench/apoio/banco_servidor.h"

#include "core/system_tables/registro_sistema.h"
#include "core/tables/registro_tabelas.h"
#include "rest/registros.h"
#include "server/http/servidor_http.h"
#include "server/registro_servidor.h"

namespace kvt::bench {

BancoServidor::BancoServidor(std::string_view prefixo, const std::string& senhaMestre, int usuarios)
    : banco_(prefixo) {
  banco_.AplicarEsquemaReal(senhaMestre);
  banco_.CompletarUsuarios(usuarios);
  // A benchmark comparing two databases makes two of these; the process's
  // table classes are registered once.
  if (core::Tabelas().Encontrar("TBD_Usuario") == nullptr) core::RegistrarTabelasSistema(core::Tabelas());
  rest::Registros registros{core::Tabelas(), modulos_};
  server::RegistrarServidor(registros);
  core::db::PoolConfig config;
  config.connection = banco_.Config();
  // Leaves four connections to spare when each default worker thread holds one.
  config.maxSize = server::http::ServidorHttp::ThreadsTrabalhoPadrao() + 4;
  pool_ = std::make_unique<core::db::ConnectionPool>(config);
}

std::unique_ptr<core::RequestContext> BancoServidor::Contexto(core::UsuarioServidor usuario) {
  return std::make_unique<core::RequestContext>(
      [this] {
        // The returned pointer aims at the connection but shares ownership of the lease, which
        // therefore lasts until the last copy is gone. The lambda keeps `this`, so this object
        // must outlive the context.
        auto lease = std::make_shared<core::db::ConnectionLease>(pool_->Acquire());
        return std::shared_ptr<core::db::Connection>(lease, lease->get());
      },
      std::move(usuario), core::RequestContext::Relogio{}, &catalogo_);
}

}  // namespace kvt::bench
