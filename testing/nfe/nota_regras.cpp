/*
 * Dates the note before the document adjustments, which compose the access key from dEmi; the
 * totals come last.
 */
#include "testing/nfe/nota_regras.h"

#include "testing/nfe/escrita_nfe.h"

namespace kvt::teste {

nfe::TNFe NotaSemQuebras(int modelo, core::DateTime agora) {
  nfe::TNFe nfe = NotaValida(4.0, modelo);
  nfe.Ide.dEmi = agora - core::DateTime::kHour;
  AjustarDocumentoSemQuebras(nfe, agora);
  AjustarItensSemQuebras(nfe);
  return nfe;
}

}  // namespace kvt::teste
