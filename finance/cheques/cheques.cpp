#include "finance/cheques/cheques.h"

#include "core/params/parametros_sql.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::finance {

// Both conditions always: a call that names no payment deletes nothing
// rather than every cheque.
std::string TBD_Cheques::SQLExcluirCheques() {
  core::RedefinirInteiros(ParametrosSql(), {"TIPO", "PAGAMENTO"});
  return "DELETE FROM TCHEQUES WHERE NTIPO = :TIPO AND NCHPAGAMENTO = :PAGAMENTO";
}

void TBD_Cheques::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_Cheques>().Sql("SQLExcluirCheques", &TBD_Cheques::SQLExcluirCheques);
}

}  // namespace kvt::finance
