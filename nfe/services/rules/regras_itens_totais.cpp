#include "nfe/services/rules/regras_negocio.h"

namespace kvt::nfe {

void ValidarRegrasItensTotaisPagamentos(const ContextoRegras&, ErrosRegras&) {}

}  // namespace kvt::nfe
