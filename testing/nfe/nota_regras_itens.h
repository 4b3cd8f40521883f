#pragma once
// Notes of many items that break none of the rules checked before sending,
// for the rules' benchmarks and the tests of their sums.

#include "core/types/date_time.h"
#include "nfe/model/document/nfe.h"

namespace kvt::teste {

// NotaSemQuebras(modelo, agora) with `itens` items, each its first item
// renumbered and carrying a valid barcode, the totals and the payment
// made to match.
nfe::TNFe NotaSemQuebrasComItens(int modelo, int itens, core::DateTime agora);

// The note's ICMS totals recomputed from its items that count in the total,
// vNF included (no direct billing, no relieved ICMS added back), and one
// cash payment of vNF with no change.
void TotalizarItens(nfe::TNFe& nfe);

}  // namespace kvt::teste
