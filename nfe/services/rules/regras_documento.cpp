#include "nfe/services/rules/regras_negocio.h"

namespace kvt::nfe {

void ValidarRegrasDocumento(const ContextoRegras&, ErrosRegras&) {}

}  // namespace kvt::nfe
