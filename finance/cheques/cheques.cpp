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

std::string TBD_Cheques::SQLLiberarChequesPagamento() {
  core::Parametros& p = ParametrosSql();
  core::RedefinirInteiros(p, {"PAGAMENTO"});
  return "UPDATE TCHEQUES SET NCHPAGAMENTO = NULL WHERE NCHPAGAMENTO = :PAGAMENTO AND NTIPO IN (" +
         core::ListaChavesSql(p.ParamByName("TIPOS")) + ")";
}

void TBD_Cheques::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_Cheques>()
      .Sql("SQLExcluirCheques", &TBD_Cheques::SQLExcluirCheques)
      .Sql("SQLLiberarChequesPagamento", &TBD_Cheques::SQLLiberarChequesPagamento);
}

}  // namespace kvt::finance
