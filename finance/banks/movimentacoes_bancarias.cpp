#include "finance/banks/movimentacoes_bancarias.h"

#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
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
      "   AND M.NCHMOVIMENTACAO_TAXA IS NULL\r\n"
      " ORDER BY M.CHAVE",
      TabelaPagamentos(tipo), tipo, contas);
}

void TBD_MovimentacoesBancarias::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_MovimentacoesBancarias>().Sql(
      "SQLLocalizarMovimentacaoPelasContas", &TBD_MovimentacoesBancarias::SQLLocalizarMovimentacaoPelasContas);
}

int GravarMovimentacao(core::RequestContext& ctx, const NovaMovimentacao& m) {
  const auto mov = core::AbrirTabela<TBD_MovimentacoesBancarias>(ctx, 0);
  mov->SetDataLancamento(ctx.Agora());
  mov->SetDataMovimentacao(m.data);
  mov->SetValorMovimentacao(m.valor);
  mov->SetTipoMovimentacao(m.tipo);
  mov->SetChavePagamento(m.pagamento);
  mov->SetChaveTipoPagamento(m.tipoPagamento);
  mov->SetDescricao(m.descricao);
  mov->SetChaveContaBancaria(m.contaBancaria);
  if (m.cheque) mov->SetChaveCheque(*m.cheque);
  mov->SetOperacaoBancaria(m.operacao);
  if (m.estorno) mov->SetEstorno(*m.estorno);
  if (m.origemTransferencia != 0) mov->SetMovimentacaoTransferenciaOrigem(m.origemTransferencia);
  mov->SetTipoContaPagamento(m.tipoContaPagamento);
  if (m.movimentacaoTaxa != 0) mov->SetMovimentacaoTaxa(m.movimentacaoTaxa);
  if (!mov->Gravar()) throw core::TExcecoesWebService("Ocorreu um erro ao gravar a movimentação bancária.");
  return mov->Chave();
}

}  // namespace kvt::finance
