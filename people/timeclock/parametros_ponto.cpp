/*
 * Copies one parameter's type and value to another name.
 */
#include "people/timeclock/parametros_ponto.h"

namespace kvt::people {

void CopiarValor(core::Parametros& parametros, std::string_view destino, std::string_view origem) {
  // A copy, not a reference: the next lookup may add `destino` and move the stored parameters.
  const core::Parametro fonte = parametros.ParamByName(origem);
  core::Parametro& alvo = parametros.ParamByName(destino);
  alvo.type = fonte.type;
  alvo.value = fonte.value;
}

}  // namespace kvt::people
