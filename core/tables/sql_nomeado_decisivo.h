#pragma once
// Named SQL whose empty answer decides (no such row: refuse, or insert
// one), read as core/db/leitura_decisiva.h reads: an answer of 0 is
// confirmed in a mode that cannot miss a row another transaction is
// committing.

#include <cstdint>
#include <string_view>

#include "core/context/request_context.h"
#include "core/params/parametros.h"

namespace kvt::core {

// ObterInteiroClasseMetodo, with its 0 confirmed.
std::int32_t ObterInteiroClasseMetodoDecisivo(RequestContext& ctx, std::string_view classeMetodo,
                                              const Parametros* parametros = nullptr);

}  // namespace kvt::core
