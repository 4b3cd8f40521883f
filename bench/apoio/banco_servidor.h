#pragma once
// What a benchmark of the REST front needs besides the listener: a
// throw-away database with the real schema (and as many users as asked),
// the server's registries filled, and a pool sized for the worker threads.

#include <memory>
#include <string>
#include <string_view>

#include "bench/apoio/banco_temporario.h"
#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/db/connection_pool.h"
#include "rest/registro_modulos.h"

namespace kvt::bench {

class BancoServidor {
 public:
  // `usuarios`: rows of the users' register, the master user included.
  BancoServidor(std::string_view prefixo, const std::string& senhaMestre, int usuarios = 1);

  const core::db::ConnectionConfig& config() const { return banco_.Config(); }
  core::db::ConnectionPool& pool() { return *pool_; }
  core::db::CatalogueCache& catalogo() { return catalogo_; }
  const rest::RegistroModulos& modulos() const { return modulos_; }
  // A request context of `usuario` as the dispatcher makes one: a connection
  // of the pool taken on first use, the shared catalogue.
  std::unique_ptr<core::RequestContext> Contexto(core::UsuarioServidor usuario);

 private:
  BancoTemporario banco_;  // first in, last out: the pool goes before it
  core::db::CatalogueCache catalogo_;
  rest::RegistroModulos modulos_;
  std::unique_ptr<core::db::ConnectionPool> pool_;
};

}  // namespace kvt::bench
