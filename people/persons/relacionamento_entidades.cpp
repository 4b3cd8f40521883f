/*
 * Finds the keys of category links from whichever of the two known parameters the request carries,
 * and registers that query by name.
 */
#include "people/persons/relacionamento_entidades.h"

#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"

namespace kvt::people {

std::string TBD_RelacionamentoEntidades::SQLChaveRelacaoEntidade() {
  // Values are turned into integers first because both columns compared are integer; a NULL stays
  // NULL.
  for (core::Parametro& p : ParametrosSql()) {
    if (!p.IsNull()) p.SetInteger(p.value.AsInteger());
  }
  return "SELECT CHAVE FROM TRELACOESENTIDADES\r\n" +
         MontarFiltroParametros([](const core::Parametro& p) -> std::string {
           // Names match in any ASCII case; any other parameter gives an empty text, thus no
           // condition.
           if (core::EqualsIgnoreAsciiCase(p.name, "CHAVE_ENTIDADE")) return "NCHENTIDADE = :CHAVE_ENTIDADE";
           if (core::EqualsIgnoreAsciiCase(p.name, "TIPO_ENTIDADE")) return "NTIPOENTIDADE = :TIPO_ENTIDADE";
           return {};
         });
}

void TBD_RelacionamentoEntidades::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_RelacionamentoEntidades>().Sql("SQLChaveRelacaoEntidade",
                                                        &TBD_RelacionamentoEntidades::SQLChaveRelacaoEntidade);
}

}  // namespace kvt::people
