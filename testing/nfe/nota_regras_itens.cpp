#include "testing/nfe/nota_regras.h"

namespace kvt::teste {

void AjustarItensSemQuebras(nfe::TNFe&) {}

}  // namespace kvt::teste
