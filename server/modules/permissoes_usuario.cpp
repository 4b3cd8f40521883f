/*
 * Answers whether the calling user holds a financial right, taking the user's key from the request
 * itself.
 */
#include "server/modules/permissoes_usuario.h"

#include "core/context/request_context.h"
#include "core/system_tables/permissoes.h"

namespace kvt::server {

bool PermissoesFinanceiro(core::RequestContext& ctx, std::string_view permissao) {
  return core::Permissoes(ctx, "TPERMISSOES_FINANCEIRO", permissao, ctx.Usuario().Id);
}

}  // namespace kvt::server
