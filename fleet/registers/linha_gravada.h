#pragma once
// What a generic insert or update leaves in a row, for the checks that run
// before it: the stored row's fields (none for an insert) with the delta's
// over them.

#include <initializer_list>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/params/parametros.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::fleet {

struct LinhaGravada {
  core::Parametros campos;  // one per column asked, NULL when neither has it
  bool alterada = false;    // the delta writes at least one of them

  int Inteiro(std::string_view coluna);
  double Real(std::string_view coluna);
  bool Nulo(std::string_view coluna);
};

// `tabela` and `colunas` are the caller's own literals.
LinhaGravada LerLinhaGravada(core::RequestContext& ctx, std::string_view tabela,
                             std::initializer_list<const char*> colunas, int chave,
                             const nlohmann::ordered_json& delta);

}  // namespace kvt::fleet
