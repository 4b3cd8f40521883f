#include "finance/cheques/server_cheques.h"

#include <string>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/trava_linha.h"
#include "core/db/transaction_scope.h"
#include "core/enums/tipos_financeiro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/tables/sql_nomeado.h"
#include "finance/accounts/financeiro.h"
#include "finance/banks/movimentacoes_bancarias.h"
#include "finance/banks/server_movimentacoes_bancarias.h"
#include "finance/cheques/cheques.h"
#include "finance/payments/tipos_pagamento.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::finance {
namespace {

constexpr int kCredito = 1;
constexpr int kDebito = 2;

// The cheque of the key, its row locked for the rest of the open
// transaction first: a second client depositing or returning it waits and
// then finds the state the first one left.
std::unique_ptr<TBD_Cheques> AbrirCheque(core::RequestContext& ctx, int chave) {
  if (chave != 0) core::db::TravarLinha(ctx.Conexao(), "TCHEQUES", "CHAVE", chave);
  auto cheque = core::AbrirTabela<TBD_Cheques>(ctx, chave);
  if (chave == 0 || cheque->Inserindo() || cheque->Vazio()) throw core::TExcecoesWebService("Cheque não localizado.");
  return cheque;
}

// A movement without an account would change no balance and be lost.
void ExigirContaDeposito(const TBD_Cheques& cheque) {
  if (cheque.ContaBancariaDepositado() == 0) {
    throw core::TExcecoesWebService("O cheque nº %s não tem conta bancária de depósito.", cheque.NumeroCheque());
  }
}

// The ledger whose payment the cheque belongs to (0 when it has none, or
// when the key it carries is not a payment's: a post-dated cheque's is a
// condition instalment, which a movement must never pass off as a payment).
int LedgerDoCheque(const TBD_Cheques& cheque) {
  if (cheque.ChavePagamento() == 0) return 0;
  switch (cheque.TipoLancamento()) {
    case core::TChequeProprio: return kContaPagar;
    case core::TChequeRecebido:
    case core::TChequeTerceiro: return kContaReceber;
    default: return 0;
  }
}

// The cheque's own movement, with no payment row to post from: its value
// on its deposit account under its payment type, no fee. A return is
// always the reversal of the deposit (the type's reversal operation,
// flagged), whatever direction the type was given, so that undoing the
// cheque's movements can tell the two apart.
void LancarMovimentoCheque(core::RequestContext& ctx, const TBD_Cheques& cheque, core::DateTime data, int tipo,
                           bool devolucao) {
  int operacao = 0;
  if (const int tipoPagamento = cheque.TipoPagamentoCheque(); tipoPagamento != 0) {
    const auto tipoPag = core::AbrirTabela<TBD_TiposPagamento>(ctx, tipoPagamento);
    if (!tipoPag->Inserindo() && !tipoPag->Vazio()) {
      operacao = devolucao ? tipoPag->OperacaoBancariaEstorno() : tipoPag->OperacaoBancaria();
    }
  }
  const double valor = cheque.ValorCheque();
  GravarMovimentacao(ctx, {.data = data,
                           .valor = tipo == kDebito ? -valor : valor,
                           .tipo = tipo,
                           .tipoPagamento = cheque.TipoPagamentoCheque(),
                           .descricao = cheque.NumeroCheque(),
                           .contaBancaria = cheque.ContaBancariaDepositado(),
                           .cheque = cheque.ChaveCheque(),
                           .pagamento = LedgerDoCheque(cheque) != 0 ? cheque.ChavePagamento() : 0,
                           .operacao = operacao,
                           .estorno = devolucao,
                           .tipoContaPagamento = LedgerDoCheque(cheque)});
}

void GravarCheque(TBD_Cheques& cheque) {
  if (!cheque.Gravar())
    throw core::TExcecoesWebService("Ocorreu um erro ao gravar o cheque nº %s.", cheque.NumeroCheque());
}

bool Estorno(const core::TKVTClientDataSet& movimento) { return movimento.GetBln("LESTORNO"); }

}  // namespace

bool TdmServerCheques::Compensar(int chaveCheque, core::DateTime data, int status) {
  core::RequestContext& ctx = Contexto();
  const core::DateTime hoje = ctx.Agora().DatePart();
  core::db::TransactionScope transacao(ctx.Conexao());
  const auto cheque = AbrirCheque(ctx, chaveCheque);
  const int atual = cheque->Status();
  if (atual != core::scNenhum && atual != core::scPendente && atual != core::scDevolvido) {
    throw core::TExcecoesWebService("O cheque nº %s já foi depositado ou descontado.", cheque->NumeroCheque());
  }
  const core::DateTime dia = data.DatePart();
  if (dia - hoje > 1) throw core::TExcecoesWebService("A data de depósito não pode ser maior que a data atual.");
  ExigirContaDeposito(*cheque);
  cheque->SetStatus(status);
  cheque->SetDataDepositado(dia);
  GravarCheque(*cheque);

  const int tipo = cheque->TipoLancamento() == core::TChequeProprio ? kDebito : kCredito;
  bool resultado = true;
  if (LedgerDoCheque(*cheque) != 0) {
    // Posted from the payment: described by the accounts it settled, with
    // the fee of its payment type's operation. A post-dated cheque's key
    // names a condition instalment, not a payment: it moves on its own.
    resultado = TdmServerMovimentacoesBancarias(ctx).LancarMovimentacaoCheque(tipo, chaveCheque, dia);
  } else {
    LancarMovimentoCheque(ctx, *cheque, dia, tipo, false);
  }
  transacao.Finish(resultado);
  return resultado;
}

bool TdmServerCheques::DepositarCheque(int chaveCheque, core::DateTime dataDepositado) {
  return Compensar(chaveCheque, dataDepositado, core::scDepositado);
}

bool TdmServerCheques::DescontarCheque(int chaveCheque, core::DateTime dataDescontado) {
  return Compensar(chaveCheque, dataDescontado, core::scDescontado);
}

bool TdmServerCheques::DevolverCheque(int chaveCheque, core::DateTime dataDevolucao) {
  core::RequestContext& ctx = Contexto();
  const core::DateTime hoje = ctx.Agora().DatePart();
  core::db::TransactionScope transacao(ctx.Conexao());
  const auto cheque = AbrirCheque(ctx, chaveCheque);
  if (cheque->Status() != core::scDepositado && cheque->Status() != core::scDescontado) {
    throw core::TExcecoesWebService("O cheque nº %s não foi depositado e não pode ser devolvido.",
                                    cheque->NumeroCheque());
  }
  const core::DateTime dia = dataDevolucao.DatePart();
  if (cheque->DataDepositado().Serial() != 0 && dia < cheque->DataDepositado().DatePart()) {
    throw core::TExcecoesWebService("A data da devolução não pode ser menor que a data do depósito.");
  }
  if (dia - hoje > 1) throw core::TExcecoesWebService("A data da devolução não pode ser maior que a data atual.");
  ExigirContaDeposito(*cheque);
  cheque->SetStatus(core::scDevolvido);
  cheque->SetDataDevolvido(dia);
  GravarCheque(*cheque);
  // The opposite of the deposit's movement.
  LancarMovimentoCheque(ctx, *cheque, dia, cheque->TipoLancamento() == core::TChequeProprio ? kCredito : kDebito, true);
  transacao.Commit();
  return true;
}

bool TdmServerCheques::UpdateEstornaUltimaMovimentacao(int chaveCheque) {
  core::RequestContext& ctx = Contexto();
  ExigirCheque(ctx, chaveCheque);
  core::db::TransactionScope transacao(ctx.Conexao());
  core::db::TravarLinha(ctx.Conexao(), "TCHEQUES", "CHAVE", chaveCheque);
  core::Parametros p;
  p.ParamByName("CHEQUE").SetInteger(chaveCheque);
  core::TKVTClientDataSet movimentos =
      core::ConsultarClasseMetodo(ctx, "TBD_Cheques.SQLUltimasMovimentacoesBancaria", &p);
  if (movimentos.IsEmpty()) return false;
  movimentos.First();
  const bool ultimaEstorno = Estorno(movimentos);
  // The fee the movement charged goes with it.
  if (!TdmServerMovimentacoesBancarias(ctx).ExcluirMovimentacao(movimentos.GetInt("CHAVE"), "", 0)) return false;
  auto cheque = core::AbrirTabela<TBD_Cheques>(ctx, chaveCheque);
  if (cheque->Inserindo() || cheque->Vazio()) return false;

  movimentos.Next();
  if (ultimaEstorno) {
    cheque->SetStatus(core::scDepositado);
    cheque->SetDataDevolvido(core::DateTime());
  } else if (movimentos.Eof()) {
    cheque->SetStatus(core::scPendente);
    cheque->SetDataDepositado(core::DateTime());
  } else {
    // A second deposit: the cheque was returned before it.
    if (!Estorno(movimentos)) {
      throw core::TExcecoesWebService(
          "Não foi possível realizar o estorno porque a penúltima movimentação bancária deveria ser uma devolução. "
          "Favor entrar em contato com o administrador do sistema.");
    }
    cheque->SetStatus(core::scDevolvido);
    cheque->SetDataDevolvido(movimentos.GetData("DDATAMOVIMENTACAO"));
    movimentos.Next();
    if (movimentos.Eof()) {
      // A return with no deposit before it: the cheque was never deposited.
      cheque->SetDataDepositado(core::DateTime());
    } else if (Estorno(movimentos)) {
      throw core::TExcecoesWebService(
          "Não foi possível realizar o estorno porque a antepenúltima movimentação bancária não deveria ser uma "
          "devolução. Favor entrar em contato com o administrador do sistema.");
    } else {
      cheque->SetDataDepositado(movimentos.GetData("DDATAMOVIMENTACAO"));
    }
  }
  const bool resultado = cheque->Gravar();
  transacao.Finish(resultado);
  return resultado;
}

void TdmServerCheques::Registrar(rest::Registros& registros) {
  using C = TdmServerCheques;
  registros.modulos.Registrar<C>()
      .Metodo<&C::DepositarCheque>("DepositarCheque")
      .Metodo<&C::DescontarCheque>("DescontarCheque")
      .Metodo<&C::DevolverCheque>("DevolverCheque")
      .Metodo<&C::UpdateEstornaUltimaMovimentacao>("UpdateEstornaUltimaMovimentacao");
}

}  // namespace kvt::finance
