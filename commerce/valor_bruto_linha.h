#pragma once
// A document line's gross value: unit price × quantity in cents, halves away
// from zero. The order's totals and receivables and the NF-e drawn from it
// all count a line this way, so that the invoice's vNF is what the client
// pays.

#include "core/money/validacao_valores.h"

namespace kvt::commerce {

inline double ValorBrutoLinha(double unitario, double quantidade) {
  return core::ArredondarCentavos(unitario * quantidade);
}

}  // namespace kvt::commerce
