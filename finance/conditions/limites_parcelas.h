#pragma once
// How many instalments one condition, one card sale or one clone may hold:
// thirty years of monthly instalments, far beyond any plan a business
// offers, and small enough that a request asking for more is refused
// before it writes thousands of rows.

#include "core/errors/excecoes_web_service.h"

namespace kvt::finance {

inline constexpr int kMaximoParcelas = 360;

// "A quantidade de parcelas deve estar entre 1 e 360." for any other count.
inline void ExigirQuantidadeParcelas(long long quantidade) {
  if (quantidade < 1 || quantidade > kMaximoParcelas) {
    throw core::TExcecoesWebService("A quantidade de parcelas deve estar entre 1 e %d.", kMaximoParcelas);
  }
}

}  // namespace kvt::finance
