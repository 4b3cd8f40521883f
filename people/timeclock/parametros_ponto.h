#pragma once
// Parameter handling the time-clock table classes share: clients send
// numbers and dates as text as often as not, so the parameters a text
// compares are given their proper type before the text is run.

#include <initializer_list>
#include <string_view>

#include "core/params/parametros.h"

namespace kvt::people {

bool NomeParametro(const core::Parametro& p, std::string_view nome);
// The named parameters present become whole numbers.
void RedefinirInteiros(core::Parametros& parametros, std::initializer_list<std::string_view> nomes);
// The named parameters present become their day at midnight, plus `dias`.
void RedefinirDatas(core::Parametros& parametros, std::initializer_list<std::string_view> nomes, int dias = 0);
// Parameter `destino` takes the type and value of `origem`, for a text that
// compares one value twice under two names.
void CopiarValor(core::Parametros& parametros, std::string_view destino, std::string_view origem);
// The parameter's value, or `padrao` when it is absent or NULL.
std::int64_t InteiroOuPadrao(core::Parametros& parametros, std::string_view nome, std::int64_t padrao);

}  // namespace kvt::people
