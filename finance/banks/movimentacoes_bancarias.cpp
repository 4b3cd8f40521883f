#include "finance/banks/movimentacoes_bancarias.h"

#include "core/tables/registro_tabelas.h"

namespace kvt::finance {

void TBD_MovimentacoesBancarias::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_MovimentacoesBancarias>();
}

}  // namespace kvt::finance
