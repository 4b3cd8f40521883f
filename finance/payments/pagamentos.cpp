/*
 * Builds the SQL text for the two payment tables and picks the payment class that fits an account
 * type. Both classes share the statements written on the base, since NomeTabela() supplies the
 * table of the object at hand. Registrar ties method names to these builders, under the same names
 * that the string form of ClassePagamento appends after the class.
 */
#include "finance/payments/pagamentos.h"

#include "core/params/parametros_sql.h"
#include "core/tables/registro_tabelas.h"
#include "finance/accounts/financeiro.h"

namespace kvt::finance {
namespace {

using core::NomeParametro;
using core::Parametro;

}  // namespace

std::string TBD_Pagamentos::SQLPesquisa() {
  core::RedefinirInteiros(ParametrosSql(), {"CONTA", "TIPO"});
  // Left joins keep a payment in the list when it has no payment type or bank account; its
  // description then comes back null.
  return "SELECT P.CHAVE, P.NCONTA, TP.TDESCRICAO, P.NVALOR, CB.TDESCRICAO\r\n"
         "  FROM " +
         NomeTabela() +
         " P\r\n"
         "  LEFT JOIN TTIPOSPAGAMENTO TP ON TP.CHAVE = P.NTIPOPAGAMENTO\r\n"
         "  LEFT JOIN TCONTABANCARIA CB ON CB.CHAVE = P.NCONTABANCARIA\r\n" +
         MontarFiltroParametros(MontarFiltroPesquisa(), [](const Parametro& p) -> std::string {
           if (NomeParametro(p, "CONTA")) return "P.NCONTA = :CONTA";
           if (NomeParametro(p, "TIPO")) return "P.NTIPOCONTA = :TIPO";
           return "";
         });
}

std::string TBD_Pagamentos::SQLPagamentosContas() {
  core::RedefinirInteiros(ParametrosSql(), {"CONTA", "TIPO"});
  return "SELECT CHAVE FROM " + NomeTabela() + "\r\n" + MontarFiltroParametros([](const Parametro& p) -> std::string {
           if (NomeParametro(p, "CONTA")) return "NCONTA = :CONTA";
           if (NomeParametro(p, "TIPO")) return "NTIPOCONTA = :TIPO";
           return "";
         });
}

// Account numbers can coincide between the ledgers, so type and number are both needed. The type
// is bound here as TIPO_CONTA, not TIPO as in the queries above.
std::string TBD_Pagamentos::SQLLimparParcelasConta() {
  return "DELETE FROM " + NomeTabela() + " WHERE NTIPOCONTA = :TIPO_CONTA AND NCONTA = :CONTA";
}

std::string TBD_PagamentosRecebidos::SQLPagamentosConta() {
  return "SELECT PR.CHAVE FROM TPAGAMENTOSRECEBIDOS PR WHERE PR.NCONTA = :CONTA";
}

std::string TBD_Pagamentos::ClassePagamento(int tipoConta, std::string_view metodo) {
  std::string classe;
  if (tipoConta == kContaReceber) classe = TBD_PagamentosRecebidos::kNome;
  if (tipoConta == kContaPagar) classe = TBD_PagamentosEfetuados::kNome;
  // The suffix waits for a known type, so an unknown one gives an empty string and not
  // ".SQLPagamentosContas".
  if (!classe.empty() && !metodo.empty()) classe += "." + std::string(metodo);
  return classe;
}

// The caller owns the object returned.
std::unique_ptr<TBD_Pagamentos> TBD_Pagamentos::ClassePagamento(core::RequestContext& ctx, int tipoConta, int chave) {
  if (tipoConta == kContaReceber) return core::AbrirTabela<TBD_PagamentosRecebidos>(ctx, chave);
  if (tipoConta == kContaPagar) return core::AbrirTabela<TBD_PagamentosEfetuados>(ctx, chave);
  return nullptr;
}

void TBD_Pagamentos::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_PagamentosRecebidos>()
      .Sql("SQLPagamentosContas", &TBD_Pagamentos::SQLPagamentosContas)
      .Sql("SQLLimparParcelasConta", &TBD_Pagamentos::SQLLimparParcelasConta)
      .Sql("SQLPagamentosConta", &TBD_PagamentosRecebidos::SQLPagamentosConta);
  // SQLPagamentosConta is registered for received payments alone, being declared on that class.
  registro.Registrar<TBD_PagamentosEfetuados>()
      .Sql("SQLPagamentosContas", &TBD_Pagamentos::SQLPagamentosContas)
      .Sql("SQLLimparParcelasConta", &TBD_Pagamentos::SQLLimparParcelasConta);
}

}  // namespace kvt::finance
