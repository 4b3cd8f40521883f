/*
 * Hands the integer read to db::LerDecisivo as a lambda, so that the same named SQL can be read
 * again to confirm a 0.
 */
#include "core/tables/sql_nomeado_decisivo.h"

#include "core/db/leitura_decisiva.h"
#include "core/tables/sql_nomeado.h"

namespace kvt::core {

std::int32_t ObterInteiroClasseMetodoDecisivo(RequestContext& ctx, std::string_view classeMetodo,
                                              const Parametros* parametros) {
  return db::LerDecisivo(ctx.Conexao(), [&] { return ObterInteiroClasseMetodo(ctx, classeMetodo, parametros); });
}

}  // namespace kvt::core
