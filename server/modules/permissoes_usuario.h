#pragma once
// The rights a client asks about for its own user, beyond the generic
// check by table and flag (core::Permissoes).

#include <string_view>

namespace kvt::core {
class RequestContext;
}

namespace kvt::server {

// A flag of the calling user's row of TPERMISSOES_FINANCEIRO.
bool PermissoesFinanceiro(core::RequestContext& ctx, std::string_view permissao);

}  // namespace kvt::server
