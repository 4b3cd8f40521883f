#include "people/persons/profissoes_entidades.h"

#include "core/tables/registro_tabelas.h"

namespace kvt::people {

std::string TBD_ProfissoesEntidades::SQLPesquisa() {
  return "SELECT CHAVE, TDESCRICAO FROM TPROFISSOES_ENTIDADES\r\n" + MontarFiltroPesquisa().ComWhere();
}

std::string TBD_ProfissoesEntidades::SQLListaProfissoesEntidades() {
  // From Z to A, as the clients' choice list has always shown them.
  return "SELECT CHAVE, TDESCRICAO FROM TPROFISSOES_ENTIDADES ORDER BY TDESCRICAO DESC";
}

void TBD_ProfissoesEntidades::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_ProfissoesEntidades>().Sql("SQLListaProfissoesEntidades",
                                                    &TBD_ProfissoesEntidades::SQLListaProfissoesEntidades);
}

}  // namespace kvt::people
