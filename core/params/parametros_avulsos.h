#pragma once
// Stand-alone input parameters for the named-SQL calls, which copy name,
// type and value into their own lists. An empty name leaves the parameter
// unnamed.

#include <cstdint>
#include <string_view>

#include "core/params/parametros.h"
#include "core/types/date_time.h"

namespace kvt::core {

Parametro CriarParamStr(std::string_view nome, std::string_view valor);
Parametro CriarParamInt(std::string_view nome, std::int32_t valor);
Parametro CriarParamExt(std::string_view nome, double valor);
Parametro CriarParamDH(std::string_view nome, DateTime valor);
// The day alone, as a date parameter.
Parametro CriarParamData(std::string_view nome, DateTime valor);

}  // namespace kvt::core
