#pragma once
// A finished document keeps what its stock movements and credits were made
// from: a write to it, or to one of its lines, may change only the columns
// that never took part in them (descriptions, observations).

#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/params/parametros.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::commerce {

// Raises `mensagem` when the delta gives a column of the stored row of
// `tabela` (a table name of ours) a value other than the stored one,
// except for the columns named in `livres`.
void RecusarAlteracaoFinalizado(core::RequestContext& ctx, std::string_view tabela, int chave,
                                const nlohmann::ordered_json& delta, std::initializer_list<std::string_view> livres,
                                const std::string& mensagem);

}  // namespace kvt::commerce
