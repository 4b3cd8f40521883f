#pragma once
// Notes of many items that break none of the rules checked before sending,
// and the items' sums worked out apart from the rules, for the rules' tests
// and benchmarks.

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/document/nfe.h"

namespace kvt::teste {

// NotaSemQuebras(modelo, agora) with `itens` items, each its first item
// renumbered and carrying a valid barcode, the totals and the payment
// made to match.
nfe::TNFe NotaSemQuebrasComItens(int modelo, int itens, core::DateTime agora);

// The twenty sums of the items that count in the total, in one plain loop:
// the ICMS totals (vNF left at 0) and the services' base.
struct SomasItens {
  nfe::TICMSTot Totais;
  core::Currency vServ;
};
SomasItens SomarItens(const nfe::TNFe& nfe);

// The note's ICMS totals set to its items' sums, vNF included (no direct
// billing, no relieved ICMS added back), and one cash payment of vNF with
// no change.
void TotalizarItens(nfe::TNFe& nfe);

}  // namespace kvt::teste
