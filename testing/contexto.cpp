/*
 * Gives the request context a function that takes a connection from the pool when called, so the
 * pool must outlive the context.
 */
#include "testing/contexto.h"

namespace kvt::teste {

std::unique_ptr<core::RequestContext> ContextoDoPool(core::db::ConnectionPool& pool, core::UsuarioServidor usuario) {
  return std::make_unique<core::RequestContext>(
      [&pool] {
        auto lease = std::make_shared<core::db::ConnectionLease>(pool.Acquire());
        // Points at the connection but owns the lease, which therefore lasts until the last copy
        // is gone.
        return std::shared_ptr<core::db::Connection>(lease, lease->get());
      },
      std::move(usuario));
}

}  // namespace kvt::teste
