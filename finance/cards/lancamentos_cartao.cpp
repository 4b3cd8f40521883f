#include "finance/cards/lancamentos_cartao.h"

#include "core/params/parametros_sql.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::finance {
// Both conditions always: a call that names no payment deletes nothing
// rather than every card row.
std::string TBD_LancamentosCartao::SQLExcluirLancamentos() {
  core::RedefinirInteiros(ParametrosSql(), {"TIPO", "PAGAMENTO"});
  return "DELETE FROM TPAGAMENTOSCARTAO WHERE NTIPO = :TIPO AND NCHPAGAMENTO = :PAGAMENTO";
}

std::string TBD_LancamentosCartao::SQLValorJurosPagamentoCartao() {
  core::Parametros& p = ParametrosSql();
  core::RedefinirInteiros(p, {"TIPO", "CONTA"});
  p.ParamByName("AUX_CONTA").SetInteger(p.ParamByName("CONTA").value.AsInteger());
  return "SELECT COALESCE(SUM(J.JUROS), 0) NVALOR_JUROS_CARTAO\r\n"
         "  FROM (SELECT SUM(C.NVALORPARCELA) - SUM(C.NVALORPARCELA) / (1 + COALESCE(C.NTAXA_JUROS, 0) / 100) JUROS\r\n"
         "          FROM TPAGAMENTOSCARTAO C\r\n"
         "         WHERE C.NTIPO = :TIPO\r\n"
         "           AND (C.NCHPAGAMENTO IN (SELECT PE.CHAVE FROM TPAGAMENTOSEFETUADOS PE\r\n"
         "                                    WHERE PE.NTIPOCONTA = C.NTIPO AND PE.NCONTA = :CONTA)\r\n"
         "             OR C.NCHPAGAMENTO IN (SELECT PR.CHAVE FROM TPAGAMENTOSRECEBIDOS PR\r\n"
         "                                    WHERE PR.NTIPOCONTA = C.NTIPO AND PR.NCONTA = :AUX_CONTA))\r\n"
         "         GROUP BY C.NTAXA_JUROS) J";
}

void TBD_LancamentosCartao::Registrar(core::RegistroTabelas& registro) {
  using L = TBD_LancamentosCartao;
  registro.Registrar<L>()
      .Sql("SQLExcluirLancamentos", &L::SQLExcluirLancamentos)
      .Sql("SQLValorJurosPagamentoCartao", &L::SQLValorJurosPagamentoCartao);
}

void TBD_OperadorasCartao::Registrar(core::RegistroTabelas& registro) { registro.Registrar<TBD_OperadorasCartao>(); }

void TBD_ParcelasOperadoraCartao::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_ParcelasOperadoraCartao>();
}

}  // namespace kvt::finance
