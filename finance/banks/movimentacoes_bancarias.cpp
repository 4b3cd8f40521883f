#include "finance/banks/movimentacoes_bancarias.h"

#include "core/params/parametros_sql.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/format.h"
#include "finance/accounts/financeiro.h"

namespace kvt::finance {

std::string TBD_MovimentacoesBancarias::SQLLocalizarMovimentacaoPelasContas() {
  core::Parametros& p = ParametrosSql();
  core::RedefinirInteiros(p, {"TIPO"});
  const std::string contas = core::ListaChavesSql(p.ParamByName("CONTAS"));
  const int tipo = static_cast<int>(p.ParamByName("TIPO").value.AsInteger());
  ExigirTipoConta(tipo);
  return core::Format(
      "SELECT M.CHAVE FROM TMOVIMENTACAOBANCARIA M\r\n"
      " INNER JOIN %s P ON P.CHAVE = M.NCHPAGAMENTO\r\n"
      " WHERE (M.NTIPOCONTAPAGAMENTO = :TIPO\r\n"
      "        OR (M.NTIPOCONTAPAGAMENTO IS NULL AND ((M.NTIPO = %d) OR (COALESCE(M.LESTORNO, 'F') = 'T'))))\r\n"
      "   AND P.NCONTA IN (%s)\r\n"
      " ORDER BY M.CHAVE",
      TabelaPagamentos(tipo), tipo, contas);
}

void TBD_MovimentacoesBancarias::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_MovimentacoesBancarias>().Sql(
      "SQLLocalizarMovimentacaoPelasContas", &TBD_MovimentacoesBancarias::SQLLocalizarMovimentacaoPelasContas);
}

}  // namespace kvt::finance
