#include "finance/banks/server_movimentacoes_bancarias.h"

#include <memory>
#include <string>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/money/currency.h"
#include "core/params/parametros.h"
#include "core/params/parametros_sql.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/ascii.h"
#include "finance/accounts/financeiro.h"
#include "finance/banks/bancos.h"
#include "finance/banks/configuracao_movimentos.h"
#include "finance/banks/movimentacoes_bancarias.h"
#include "finance/cards/lancamentos_cartao.h"
#include "finance/payments/tipos_pagamento.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::finance {
namespace {

using core::Parametros;

// "Conta(s) a receber 12, 13": the accounts the payment account settled.
std::string DescricaoContasPagasJuntas(core::RequestContext& ctx, int tipo, int conta) {
  Parametros p;
  p.ParamByName("CONTA").SetInteger(conta);
  core::TKVTClientDataSet contas =
      core::ConsultarClasseMetodo(ctx, TBD_Financeiro::ClasseConta(tipo, "SQLContasPagasJuntas"), &p);
  std::string chaves;
  for (contas.First(); !contas.Eof(); contas.Next()) {
    chaves += (chaves.empty() ? "" : ", ") + std::to_string(contas.GetInt("CHAVE"));
  }
  if (chaves.empty()) return {};
  return (tipo == kContaReceber ? "Conta(s) a receber " : "Conta(s) a pagar ") + chaves;
}

}  // namespace

int TdmServerMovimentacoesBancarias::GravarMovimentacaoBancaria(core::DateTime dataMovimentacao, double valor, int tipo,
                                                                int tipoPagamento, const std::string& descricao,
                                                                int contaBancaria, int cheque, int pagamento,
                                                                int operacao, int origemTransferencia,
                                                                int tipoContaPagamento, int movimentacaoTaxa) {
  core::RequestContext& ctx = Contexto();
  bool estorno = false;
  if (operacao == 0 && tipoPagamento != 0) {
    const auto tipoPag = core::AbrirTabela<TBD_TiposPagamento>(ctx, tipoPagamento);
    if (!tipoPag->Inserindo()) {
      estorno = tipoPag->Tipo() != tipo;
      operacao = estorno ? tipoPag->OperacaoBancariaEstorno() : tipoPag->OperacaoBancaria();
    }
  }
  return GravarMovimentacao(ctx, {.data = dataMovimentacao,
                                  .valor = valor,
                                  .tipo = tipo,
                                  .tipoPagamento = tipoPagamento,
                                  .descricao = descricao,
                                  .contaBancaria = contaBancaria,
                                  .cheque = cheque,
                                  .pagamento = pagamento,
                                  .operacao = operacao,
                                  .estorno = estorno,
                                  .origemTransferencia = origemTransferencia,
                                  .tipoContaPagamento = tipoContaPagamento,
                                  .movimentacaoTaxa = movimentacaoTaxa});
}

bool TdmServerMovimentacoesBancarias::LancarMovimentacaoDocumento(int chaveConta, int tipo, int chaveCheque,
                                                                  int chaveLancamentoCartao,
                                                                  core::DateTime dataHoraMovimentacao) {
  core::RequestContext& ctx = Contexto();
  Parametros p;
  if (chaveConta != 0) {
    p.ParamByName("CONTA").SetInteger(chaveConta);
  } else if (chaveCheque != 0) {
    p.ParamByName("CHEQUE").SetInteger(chaveCheque);
  } else if (chaveLancamentoCartao != 0) {
    p.ParamByName("CARTAO").SetInteger(chaveLancamentoCartao);
  } else {
    throw core::TExcecoesWebService(
        "Nenhum documento foi informado para a realização do lançamento na movimentação bancária.");
  }
  ExigirTipoConta(tipo);
  core::db::TransactionScope transacao(ctx.Conexao());
  const core::Currency sinal = core::Currency::FromInteger(tipo == kContaPagar ? -1 : 1);
  core::TKVTClientDataSet linhas =
      core::ConsultarClasseMetodo(ctx, TBD_Financeiro::ClasseConta(tipo, "SQLDadosLancamentoContaBancaria"), &p);
  if (linhas.IsEmpty()) {
    transacao.Commit();
    return true;
  }
  const core::DateTime agora = ctx.Agora();
  linhas.First();
  core::DateTime data = dataHoraMovimentacao;
  if (data.Serial() == 0) data = linhas.GetData("DTMOVIMENTACAO").DatePart() + agora.TimePart().Serial();
  if (data.DatePart() - agora.DatePart() > 1) {
    throw core::TExcecoesWebService("A data de depósito não pode ser maior que a data atual.");
  }
  const ConfiguracaoMovimentos cfg = LerConfiguracaoMovimentos(ctx, linhas.GetInt("NCHEMPRESA"));
  for (; !linhas.Eof(); linhas.Next()) {
    const core::Currency valor(linhas.GetExt("NVALOR"));
    const int pagamento = linhas.GetInt("NCHPAGAMENTO");
    const bool usarContaDaConta =
        tipo == kContaReceber ? cfg.contaBancariaDaContaReceber : cfg.contaBancariaDaContaPagar;
    const int contaDaConta = linhas.GetInt("CONTA_BANCARIA_CONTA");
    const int contaBancaria = usarContaDaConta && contaDaConta != 0 ? contaDaConta : linhas.GetInt("NCONTABANCARIA");
    const int operacao = linhas.GetInt("NOPERACAOBANCARIA");
    const auto mov = core::AbrirTabela<TBD_MovimentacoesBancarias>(ctx, 0);
    mov->SetDataLancamento(agora);
    mov->SetDataMovimentacao(data);
    mov->SetValorMovimentacao((valor * sinal).ToDouble());
    mov->SetTipoMovimentacao(tipo);
    mov->SetChaveTipoPagamento(linhas.GetInt("NTIPOPAGAMENTO"));
    mov->SetOperacaoBancaria(operacao);
    mov->SetChavePagamento(pagamento);
    mov->SetChaveCheque(chaveCheque);
    mov->SetDescricao(DescricaoContasPagasJuntas(ctx, tipo, linhas.GetInt("NCONTA")));
    mov->SetChaveContaBancaria(contaBancaria);
    if (pagamento != 0) mov->SetTipoContaPagamento(tipo);
    if (!mov->Gravar()) throw core::TExcecoesWebService("Ocorreu um erro ao gravar a movimentação bancária.");

    const auto op = operacao != 0 ? core::AbrirTabela<TBD_OperacoesBancarias>(ctx, operacao) : nullptr;
    if (op && !op->Inserindo() && op->Taxa() != 0) {
      if (cfg.tipoPagamentoTaxas == 0) {
        throw core::TExcecoesWebService(
            "O tipo de pagamento para taxas de operações bancárias não foi informado nas configurações de sistema.");
      }
      const core::Currency taxa(op->Taxa());
      // A debit whatever the movement's direction: the bank charges it.
      const core::Currency valorTaxa =
          op->TipoTaxa() == TBD_OperacoesBancarias::kTaxaPercentual
              ? -core::Currency::Proporcao(valor, taxa, core::Currency::FromInteger(100), 2)
              : -taxa;
      GravarMovimentacaoBancaria(data, valorTaxa.ToDouble(), kContaPagar, cfg.tipoPagamentoTaxas,
                                 "Taxa da operação(" + op->Descricao() + ")", contaBancaria, 0, pagamento, 0, 0,
                                 pagamento != 0 ? tipo : 0, mov->Chave());
    }
    if (chaveLancamentoCartao != 0) {
      const auto cartao = core::AbrirTabela<TBD_LancamentosCartao>(ctx, chaveLancamentoCartao);
      cartao->SetEfetivado(true);
      cartao->SetDataDebito(data);
      if (!cartao->Gravar()) {
        throw core::TExcecoesWebService("Ocorreu um erro ao gravar a parcela %d.", cartao->Parcela());
      }
    }
  }
  transacao.Commit();
  return true;
}

bool TdmServerMovimentacoesBancarias::LancarMovimentacaoConta(int tipo, int chaveConta,
                                                              core::DateTime dataHoraMovimentacao) {
  return LancarMovimentacaoDocumento(chaveConta, tipo, 0, 0, dataHoraMovimentacao);
}

bool TdmServerMovimentacoesBancarias::LancarMovimentacaoCheque(int tipo, int chaveCheque,
                                                               core::DateTime dataHoraMovimentacao) {
  return LancarMovimentacaoDocumento(0, tipo, chaveCheque, 0, dataHoraMovimentacao);
}

bool TdmServerMovimentacoesBancarias::LancarMovimentacaoCartao(int tipo, int chaveLancamentoCartao,
                                                               core::DateTime dataHoraMovimentacao) {
  return LancarMovimentacaoDocumento(0, tipo, 0, chaveLancamentoCartao, dataHoraMovimentacao);
}

int TdmServerMovimentacoesBancarias::ExcluirMovimentacoesContas(const std::string& chaveContas, int tipo) {
  core::RequestContext& ctx = Contexto();
  Parametros p;
  p.ParamByName("CONTAS").SetText(chaveContas);
  p.ParamByName("TIPO").SetInteger(tipo);
  core::TKVTClientDataSet movimentos =
      core::ConsultarClasseMetodo(ctx, "TBD_MovimentacoesBancarias.SQLLocalizarMovimentacaoPelasContas", &p);
  int excluidos = 0;
  for (movimentos.First(); !movimentos.Eof(); movimentos.Next()) {
    const int chave = movimentos.GetInt("CHAVE");
    const auto mov = core::AbrirTabela<TBD_MovimentacoesBancarias>(ctx, chave);
    if (mov->Inserindo() || !mov->Excluir(true)) {
      throw core::TExcecoesWebService("Ocorreu um erro ao excluir a movimentação bancária %d.", chave);
    }
    ++excluidos;
  }
  return excluidos;
}

bool TdmServerMovimentacoesBancarias::ExcluirMovimentacao(int chaveMovimentacao, const std::string& chaveContas,
                                                          int tipo) {
  core::RequestContext& ctx = Contexto();
  if (chaveMovimentacao != 0) {
    const auto mov = core::AbrirTabela<TBD_MovimentacoesBancarias>(ctx, chaveMovimentacao);
    return !mov->Inserindo() && mov->Excluir(true);
  }
  if (core::Trim(chaveContas).empty()) return false;
  core::db::TransactionScope transacao(ctx.Conexao());
  const bool excluiu = ExcluirMovimentacoesContas(chaveContas, tipo) > 0;
  transacao.Commit();
  return excluiu;
}

void TdmServerMovimentacoesBancarias::Registrar(rest::Registros& registros) {
  using M = TdmServerMovimentacoesBancarias;
  registros.modulos.Registrar<M>()
      .Metodo<&M::LancarMovimentacaoConta>("LancarMovimentacaoConta")
      .Metodo<&M::LancarMovimentacaoCheque>("LancarMovimentacaoCheque")
      .Metodo<&M::LancarMovimentacaoCartao>("LancarMovimentacaoCartao")
      .Metodo<&M::ExcluirMovimentacao>("ExcluirMovimentacao");
}

}  // namespace kvt::finance
