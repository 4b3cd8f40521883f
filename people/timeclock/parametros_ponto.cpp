#include "people/timeclock/parametros_ponto.h"

#include "core/text/ascii.h"

namespace kvt::people {

bool NomeParametro(const core::Parametro& p, std::string_view nome) {
  return core::EqualsIgnoreAsciiCase(p.name, nome);
}

void RedefinirInteiros(core::Parametros& parametros, std::initializer_list<std::string_view> nomes) {
  for (core::Parametro& p : parametros) {
    if (p.IsNull()) continue;
    for (std::string_view nome : nomes) {
      if (NomeParametro(p, nome)) p.SetInteger(p.value.AsInteger());
    }
  }
}

void RedefinirDatas(core::Parametros& parametros, std::initializer_list<std::string_view> nomes, int dias) {
  for (core::Parametro& p : parametros) {
    if (p.IsNull()) continue;
    for (std::string_view nome : nomes) {
      if (NomeParametro(p, nome)) p.SetDateTime(core::DateTime(p.value.AsDateTime().DatePart().Serial() + dias));
    }
  }
}

void CopiarValor(core::Parametros& parametros, std::string_view destino, std::string_view origem) {
  const core::Parametro fonte = parametros.ParamByName(origem);
  core::Parametro& alvo = parametros.ParamByName(destino);
  alvo.type = fonte.type;
  alvo.value = fonte.value;
}

std::int64_t InteiroOuPadrao(core::Parametros& parametros, std::string_view nome, std::int64_t padrao) {
  const core::Parametro* p = parametros.FindParam(nome);
  return (p == nullptr || p->IsNull()) ? padrao : p->value.AsInteger();
}

}  // namespace kvt::people
