/*
 * Cuts date parameters to their day in place and reads integer parameters, with missing or NULL
 * ones tolerated.
 */
#include "fleet/parametros_frota.h"

#include "core/types/date_time.h"

namespace kvt::fleet {

void RedefinirDatas(core::Parametros& parametros, std::initializer_list<std::string_view> nomes, int dias) {
  for (const std::string_view nome : nomes) {
    core::Parametro* p = parametros.FindParam(nome);
    if (!p || p->IsNull()) continue;
    const core::DateTime dia = p->value.AsDateTime().DatePart();
    // With `dias` 1, the 10th at 14:30 becomes the 11th, so "<" still covers the whole 10th. A
    // second call would add the days again.
    p->SetDate(core::DateTime(dia.Serial() + dias));
  }
}

int InteiroParametro(const core::Parametros& parametros, std::string_view nome) {
  const core::Parametro* p = parametros.FindParam(nome);
  if (!p || p->IsNull()) return 0;
  return static_cast<int>(p->value.AsInteger());
}

}  // namespace kvt::fleet
