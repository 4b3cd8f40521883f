#include "core/db/detail/natureza_erro.h"

#include <ibase.h>

namespace kvt::core::db::detail {
namespace {

using Natureza = DatabaseError::Natureza;

// SQLCODEs of an undefined name: -204 for tables, procedures, generators,
// domains and the like, -206 for columns.
constexpr int kSqlCodeNomeIndefinido = -204;
constexpr int kSqlCodeColunaIndefinida = -206;

// Only the first code says the attachment itself is gone: later codes of
// other faults may mention the network without the connection being lost.
bool ConexaoPerdida(long primeiro) {
  switch (primeiro) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_conn_lost:
    case isc_shutdown:
    case isc_att_shutdown:
    case isc_bad_db_handle:
      return true;
    default:
      return false;
  }
}

Natureza NaturezaDoCodigo(long codigo) {
  switch (codigo) {
    case isc_unique_key_violation:  // PRIMARY KEY or UNIQUE constraint
    case isc_no_dup:                // unique index without a constraint
      return Natureza::ChaveUnica;
    case isc_foreign_key:  // on insert or update of the child, and on delete of the parent
      return Natureza::ChaveEstrangeira;
    case isc_lock_conflict:  // a NOWAIT transaction met a row another one holds
    case isc_update_conflict:
    case isc_deadlock:
    case isc_lock_timeout:  // a WAIT transaction gave up after its lock timeout
    // The row a cursor stood on was changed or deleted by another
    // transaction under it: run again, the caller sees the other's result.
    case isc_no_cur_rec:
      return Natureza::ConflitoBloqueio;
    // Names the parser or a DDL statement does not find.
    case isc_dsql_relation_err:
    case isc_dsql_field_err:
    case isc_dsql_procedure_err:
    case isc_dsql_function_err:
    case isc_dsql_domain_not_found:
    case isc_dsql_table_not_found:
    case isc_dsql_view_not_found:
    case isc_dyn_table_not_found:
    case isc_dyn_view_not_found:
    case isc_dyn_proc_not_found:
    case isc_dyn_func_not_found:
    case isc_dyn_column_does_not_exist:
    case isc_dyn_gen_not_found:
    case isc_dyn_domain_not_found:
    case isc_dyn_index_not_found:
    case isc_dyn_exception_not_found:
    // The same, found while compiling a request ("generator X is not defined").
    case isc_relnotdef:
    case isc_fldnotdef:
    case isc_funnotdef:
    case isc_gennotdef:
    case isc_prcnotdef:
    case isc_xcpnotdef:
    case isc_domnotdef:
      return Natureza::NomeIndefinido;
    case isc_string_truncation:
    case isc_trunc_limits:
      return Natureza::TextoLongo;
    case isc_arith_except:  // followed by the precise code, when there is one
    case isc_numeric_out_of_range:
    case isc_date_range_exceeded:
    case isc_datetime_range_exceeded:
    case isc_convert_error:
      return Natureza::ValorForaDaFaixa;
    default:
      return Natureza::Outra;
  }
}

}  // namespace

Natureza NaturezaDoErro(int sqlCode, std::span<const long> gdsCodes, std::string_view texto) {
  if (!gdsCodes.empty() && ConexaoPerdida(gdsCodes.front())) return Natureza::ConexaoPerdida;
  for (const long codigo : gdsCodes) {
    // The attachment's running operation was cancelled (fb_cancel_raise).
    if (codigo == isc_cancelled) return Natureza::Cancelada;
    // The file's lock is another engine instance's: "I/O error during lock"
    // first, and this code saying why.
    if (codigo == isc_already_opened) return Natureza::BancoEmUso;
  }
  // A row another transaction deleted, and committed, while this one waited
  // to change it: the engine says so only in words, under a general code.
  if (!gdsCodes.empty() && gdsCodes.front() == isc_random && texto.find("erased record") != std::string_view::npos) {
    return Natureza::ConflitoBloqueio;
  }
  Natureza encontrada = Natureza::Outra;
  for (const long codigo : gdsCodes) {
    const Natureza natureza = NaturezaDoCodigo(codigo);
    // "arithmetic exception, numeric overflow, or string truncation" comes
    // first and the code that says which of them comes after it.
    if (natureza == Natureza::TextoLongo) return natureza;
    if (natureza != Natureza::Outra && encontrada == Natureza::Outra) encontrada = natureza;
  }
  if (encontrada != Natureza::Outra) return encontrada;
  if (sqlCode == kSqlCodeNomeIndefinido || sqlCode == kSqlCodeColunaIndefinida) return Natureza::NomeIndefinido;
  return Natureza::Outra;
}

}  // namespace kvt::core::db::detail
