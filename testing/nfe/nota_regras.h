#pragma once
// A note that breaks none of the rules checked before sending, for the
// rules' tests and benchmarks: each test changes it to break one rule.

#include "core/types/date_time.h"
#include "nfe/model/document/nfe.h"

namespace kvt::teste {

// NotaValida of layout 4.00 and `modelo` (55 or 65), issued an hour before
// `agora`, adjusted by the two functions below.
nfe::TNFe NotaSemQuebras(int modelo, core::DateTime agora);

// What the document-level and downloader rules need of it.
void AjustarDocumentoSemQuebras(nfe::TNFe& nfe, core::DateTime agora);
// What the item, total and payment rules need of it.
void AjustarItensSemQuebras(nfe::TNFe& nfe);

}  // namespace kvt::teste
