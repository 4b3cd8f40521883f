#pragma once
// Parameter handling the time-clock table classes share: clients send
// numbers and dates as text as often as not, so the parameters a text
// compares are given their proper type before the text is run.

#include <string_view>

#include "core/params/parametros.h"
#include "core/params/parametros_sql.h"

namespace kvt::people {

using core::InteiroOuPadrao;
using core::NomeParametro;
using core::RedefinirDatas;
using core::RedefinirInteiros;

// Parameter `destino` takes the type and value of `origem`, for a text that
// compares one value twice under two names.
void CopiarValor(core::Parametros& parametros, std::string_view destino, std::string_view origem);

}  // namespace kvt::people
