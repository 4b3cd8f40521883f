#pragma once
// One of two values by a condition, for the expressions that build texts
// and SQL inline.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/types/value.h"

namespace kvt::core {

inline std::string EscolherTexto(bool condicao, std::string_view seVerdadeiro, std::string_view seFalso) {
  return std::string(condicao ? seVerdadeiro : seFalso);
}

inline std::int32_t EscolherInteiro(bool condicao, std::int32_t seVerdadeiro, std::int32_t seFalso) {
  return condicao ? seVerdadeiro : seFalso;
}

inline double EscolherReal(bool condicao, double seVerdadeiro, double seFalso) {
  return condicao ? seVerdadeiro : seFalso;
}

inline Value EscolherVariant(bool condicao, const Value& seVerdadeiro, const Value& seFalso) {
  return condicao ? seVerdadeiro : seFalso;
}

// The second argument when the text is empty (a blank is not empty), else the third.
inline std::string EscolherTextoSeVazio(std::string_view texto, std::string_view seVazio,
                                        std::string_view seNaoVazio) {
  return std::string(texto.empty() ? seVazio : seNaoVazio);
}

}  // namespace kvt::core
