#pragma once
// A request context over a test pool, as the dispatcher makes one.

#include <memory>

#include "core/context/request_context.h"
#include "core/db/connection_pool.h"

namespace kvt::teste {

std::unique_ptr<core::RequestContext> ContextoDoPool(core::db::ConnectionPool& pool, core::UsuarioServidor usuario = {});

}  // namespace kvt::teste
