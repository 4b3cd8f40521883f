#include "finance/commissions/fechamento_comissao.h"

#include "core/tables/registro_tabelas.h"

namespace kvt::finance {

void TBD_FechamentoComissao::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_FechamentoComissao>();
}

void TBD_DetalhesFechamentoComissao::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_DetalhesFechamentoComissao>();
}

}  // namespace kvt::finance
