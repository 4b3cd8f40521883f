#include "testing/nfe/nota_regras.h"

namespace kvt::teste {

void AjustarDocumentoSemQuebras(nfe::TNFe&, core::DateTime) {}

}  // namespace kvt::teste
