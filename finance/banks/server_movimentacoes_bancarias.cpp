/*
 * Posts settlements, cheques, card deposits and transfers to the bank-movement ledger, and
 * reverses or deletes them. The account, cheque and card entry points check their key and pass to
 * LancarMovimentacaoDocumento, which locks the document, reads its lines and writes a movement for
 * each, with a fee row where the bank operation charges one. Fees, transfers, loose cheques and
 * reversals are written through GravarMovimentacaoBancaria. Postings and reversals run in a
 * TransactionScope, with the lock taken before the state is judged, and return before Commit when
 * they give up. Leituras() keeps the settings, payment types and operations already read.
 */
#include "finance/banks/server_movimentacoes_bancarias.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecao_conflito.h"
#include "core/errors/excecoes_web_service.h"
#include "core/money/currency.h"
#include "core/money/validacao_valores.h"
#include "core/params/parametros.h"
#include "core/params/parametros_sql.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/exigir_registro.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"
#include "core/types/logico.h"
#include "finance/accounts/financeiro.h"
#include "finance/accounts/textos_financeiro.h"
#include "finance/banks/bancos.h"
#include "finance/banks/configuracao_movimentos.h"
#include "finance/banks/movimentacoes_bancarias.h"
#include "finance/cards/lancamentos_cartao.h"
#include "finance/cheques/cheques.h"
#include "finance/payments/pagamentos.h"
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

// The payment row already has a movement of that ledger.
bool TemMovimento(core::RequestContext& ctx, int pagamento, int tipo) {
  if (pagamento == 0) return false;
  Parametros p;
  p.ParamByName("PAGAMENTO").SetInteger(pagamento);
  p.ParamByName("TIPO").SetInteger(tipo);
  // Both columns are tested. NTIPO keeps a reversal, which has the opposite direction, from
  // counting as the posting; NTIPOCONTAPAGAMENTO keeps equal keys of the two payment tables apart,
  // so payment 7 received and payment 7 made get separate answers. Where that column is null, the
  // direction alone decides.
  return core::db::ExisteDecisivo(ctx.Conexao(),
                                  "SELECT COUNT(*) FROM TMOVIMENTACAOBANCARIA M\r\n"
                                  " WHERE M.NCHPAGAMENTO = :PAGAMENTO AND M.NTIPO = :TIPO\r\n"
                                  "   AND COALESCE(M.NTIPOCONTAPAGAMENTO, :TIPO) = :TIPO",
                                  &p);
}

// The cheque sits in a bank: it has a last movement and that is not a
// return (its flag read as every flag is).
bool ChequeNoBanco(core::RequestContext& ctx, int cheque) {
  Parametros p;
  p.ParamByName("CHEQUE").SetInteger(cheque);
  // The highest key stands for the latest movement, fee rows aside. With no movement MAX is null,
  // no row comes back and the answer is false. A deposit followed by a return also answers false,
  // so the cheque can be posted again.
  const core::db::RowSet ultima = ctx.Conexao().Query(
      "SELECT M.LESTORNO FROM TMOVIMENTACAOBANCARIA M\r\n"
      " WHERE M.CHAVE = (SELECT MAX(U.CHAVE) FROM TMOVIMENTACAOBANCARIA U\r\n"
      "                   WHERE U.NCHEQUE = :CHEQUE AND U.NCHMOVIMENTACAO_TAXA IS NULL)",
      &p);
  return !ultima.IsEmpty() && !core::LogicoDoValor(ultima.GetValue(0, 0)).value_or(false);
}

// Locks the cheque's row for the rest of the transaction; a cheque that
// already moved into a bank is not posted again.
void TravarChequeForaDoBanco(core::RequestContext& ctx, int cheque) {
  // Lock first, then look: the other way round, two clients could both find the cheque free and
  // both post it. A missing cheque passes silently here, so callers check for it themselves.
  core::TKVTClientDataSet linha(core::db::TravarLinha(ctx.Conexao(), "TCHEQUES", "CHAVE, TNUMEROCHEQUE", cheque));
  if (linha.IsEmpty() || !ChequeNoBanco(ctx, cheque)) return;
  linha.First();
  throw core::TExcecoesWebService("O cheque nº %s já foi lançado na movimentação bancária.",
                                  linha.GetStr("TNUMEROCHEQUE"));
}

// A movement date may be tomorrow at the latest.
void ExigirDataMovimento(core::DateTime data, core::DateTime agora) {
  // Whole days are compared: on the 10th, any time on the 11th gives 1 and passes, while the 12th
  // gives 2 and is refused. Past dates have no limit here.
  if (data.DatePart() - agora.DatePart() > 1) {
    throw core::TExcecoesWebService("A data de depósito não pode ser maior que a data atual.");
  }
}

// "Name (key)" of a bank account for a transfer's description; an unknown
// account is refused before anything is written.
std::string NomeContaTransferencia(core::RequestContext& ctx, int chave) {
  const auto conta = core::AbrirTabela<TBD_ContasBancarias>(ctx, chave);
  if (conta->Vazio() || conta->Inserindo()) {
    throw core::TExcecoesWebService("Conta bancária %d não encontrada.", chave);
  }
  return conta->CDS().GetStr("TDESCRICAO") + " (" + std::to_string(chave) + ")";
}

// The first 120 characters: the width of a movement's description.
std::string DescricaoMovimento(const std::string& texto) { return std::string(core::TrechoCaracteres(texto, 0, 120)); }

core::TKVTClientDataSet Consultar(core::RequestContext& ctx, const std::string& sql, const Parametros* p = nullptr) {
  return core::TKVTClientDataSet(ctx.Conexao().Query(sql, p));
}

void ExigirParcelaCartao(core::RequestContext& ctx, int chave) {
  core::ExigirRegistro(ctx, TBD_LancamentosCartao::kTabela, chave, "Parcela de cartão %d não encontrada.");
}

void ExigirMovimentacao(core::RequestContext& ctx, int chave) {
  core::ExigirRegistro(ctx, TBD_MovimentacoesBancarias::kTabela, chave, "Movimentação bancária %d não encontrada.");
}

// The two sides of the transfer a movement belongs to; 0 for a side there
// is none of (a movement that is no transfer).
struct LadosTransferencia {
  int debito = 0;
  int credito = 0;
  bool operator==(const LadosTransferencia&) const = default;
};

// Finds the pair from either side. With debit 100 and credit 101, key 101 has origin 100 and gives
// {100, 101}; key 100 has no origin, so it is the debit itself and its credit is searched, which
// gives the same pair. Without the first test a plain movement would be taken for a debit.
LadosTransferencia LerLadosTransferencia(core::RequestContext& ctx, int chaveMovimentacao) {
  if (!MovimentacaoDeTransferencia(ctx, chaveMovimentacao)) return {};
  Parametros p;
  p.ParamByName("CHAVE_MOVIMENTACAO_BANCARIA").SetInteger(chaveMovimentacao);
  const int origem =
      core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_MovimentacoesBancarias.SQLMovimentacaoTransferenciaOrigem", &p);
  if (origem != 0) return {origem, chaveMovimentacao};
  return {chaveMovimentacao,
          core::ObterInteiroClasseMetodo(ctx, "TBD_MovimentacoesBancarias.SQLMovimentacaoTransferenciaDestino", &p)};
}

// Both sides of the transfer locked, in key order, and read again under
// the locks: a client undoing the same transfer from the other side at the
// same moment takes them in the same order, so one waits for the other and
// then finds the transfer undone, which it is told.
LadosTransferencia TravarLadosTransferencia(core::RequestContext& ctx, int chaveMovimentacao) {
  const LadosTransferencia lidos = LerLadosTransferencia(ctx, chaveMovimentacao);
  // The movement itself is listed besides its two sides: when the first read found no transfer
  // both sides are 0, and the row asked for still has to be locked.
  core::db::TravarLinhasEmOrdem(ctx.Conexao(), {{TBD_MovimentacoesBancarias::kTabela, lidos.debito},
                                                {TBD_MovimentacoesBancarias::kTabela, lidos.credito},
                                                {TBD_MovimentacoesBancarias::kTabela, chaveMovimentacao}});
  if (!core::RegistroExiste(ctx, TBD_MovimentacoesBancarias::kTabela, chaveMovimentacao)) {
    throw core::TExcecoesWebService("A transferência da movimentação bancária %d já foi estornada.", chaveMovimentacao);
  }
  const LadosTransferencia travados = LerLadosTransferencia(ctx, chaveMovimentacao);
  // The locks were taken for the pair read first. If the links changed in between, they may cover
  // the wrong rows, so the call gives up instead of locking further rows out of key order.
  if (travados != lidos) throw core::TExcecaoConflito("%s", core::kMensagemRegistroEmAlteracao);
  return travados;
}

}  // namespace

// Created on first use and kept for this object's life; references taken from it must not outlive
// the object.
LeiturasMovimentos& TdmServerMovimentacoesBancarias::Leituras() {
  if (!leituras_) leituras_ = std::make_unique<LeiturasMovimentos>(Contexto());
  return *leituras_;
}

// Writes one movement and fills in what the caller left open. A caller that passes an operation
// gets exactly that one and no reversal flag; with operation 0 the payment type supplies both. The
// value keeps the sign it comes with, so the caller must already have made debits negative. No
// transaction is opened here; the callers in this class bring their own.
int TdmServerMovimentacoesBancarias::GravarMovimentacaoBancaria(core::DateTime dataMovimentacao, double valor, int tipo,
                                                                int tipoPagamento, const std::string& descricao,
                                                                int contaBancaria, int cheque, int pagamento,
                                                                int operacao, int origemTransferencia,
                                                                int tipoContaPagamento, int movimentacaoTaxa) {
  core::RequestContext& ctx = Contexto();
  bool estorno = false;
  if (operacao == 0 && tipoPagamento != 0) {
    const TipoPagamentoLido& tipoPag = Leituras().Tipo(tipoPagamento);
    if (tipoPag.existe) {
      // A payment type used against its own direction is a reversal: a type of kind 1 posted with
      // tipo 2 sets the flag and takes operacaoEstorno, while tipo 1 takes operacao.
      estorno = tipoPag.tipo != tipo;
      operacao = estorno ? tipoPag.operacaoEstorno : tipoPag.operacao;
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

// Posts one document, named by the first non-zero key of account, cheque and card instalment. Each
// line the ledger query returns becomes a movement, followed by its bank fee and, for a card, by
// the mark on the instalment, all under one lock and one commit. With somenteSemMovimento set, an
// account or card already posted is passed over in silence; otherwise it is refused. A document
// without lines to post also answers true.
bool TdmServerMovimentacoesBancarias::LancarMovimentacaoDocumento(int chaveConta, int tipo, int chaveCheque,
                                                                  int chaveLancamentoCartao,
                                                                  core::DateTime dataHoraMovimentacao,
                                                                  bool somenteSemMovimento) {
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
  // The document's row is locked before its postings are looked for, so
  // that two clients posting it at once post it once.
  if (chaveConta != 0) {
    core::db::TravarLinha(ctx.Conexao(), TabelaContas(tipo), "CHAVE", chaveConta);
  } else if (chaveCheque != 0) {
    TravarChequeForaDoBanco(ctx, chaveCheque);
  } else if (TravarParcelaCartaoDepositada(ctx, chaveLancamentoCartao)) {
    // A card instalment's deposit is posted once; the deposit run passes
    // over one another run deposited since it listed them.
    if (!somenteSemMovimento) {
      throw core::TExcecoesWebService("A parcela de cartão %d já foi depositada.", chaveLancamentoCartao);
    }
    transacao.Commit();
    return true;
  }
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
  // A date of 0 means the caller gave none. The day then comes from the first line and the time
  // from now: a line dated the 10th, posted at 14:30, becomes the 10th at 14:30. The time matters
  // because the statement orders by this date. All lines and fees of the document share it.
  if (data.Serial() == 0) data = linhas.GetData("DTMOVIMENTACAO").DatePart() + agora.TimePart().Serial();
  ExigirDataMovimento(data, agora);
  const ConfiguracaoMovimentos& cfg = Leituras().Configuracao(linhas.GetInt("NCHEMPRESA"));
  int lancados = 0;
  for (; !linhas.Eof(); linhas.Next()) {
    // The bank moves whole cents.
    const core::Currency valor(core::ArredondarCentavos(linhas.GetExt("NVALOR")));
    const int pagamento = linhas.GetInt("NCHPAGAMENTO");
    const bool usarContaDaConta =
        tipo == kContaReceber ? cfg.contaBancariaDaContaReceber : cfg.contaBancariaDaContaPagar;
    const int contaDaConta = linhas.GetInt("CONTA_BANCARIA_CONTA");
    // The account's own bank account wins only if the setting for that ledger asks for it and the
    // account names one; otherwise the line's NCONTABANCARIA is used.
    const int contaBancaria = usarContaDaConta && contaDaConta != 0 ? contaDaConta : linhas.GetInt("NCONTABANCARIA");
    const int operacao = linhas.GetInt("NOPERACAOBANCARIA");
    // A payment row is posted once: a settlement posted again (or by the
    // repair run) posts only the rows that have no movement yet.
    if (chaveConta != 0 && TemMovimento(ctx, pagamento, tipo)) continue;
    ++lancados;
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
    // Tells which payment table the key belongs to; a line without a payment has no key to place
    // and leaves the column unset.
    if (pagamento != 0) mov->SetTipoContaPagamento(tipo);
    if (chaveLancamentoCartao != 0) {
      // The column has no entry in Coluna, so it is written through the data set by name.
      // EstornarMovimentacaoCartao looks for the deposit by this value.
      core::TKVTClientDataSet& m = mov->CDS();
      m.SetFieldValue(m.FieldIndex("NCHPARCELA_CARTAO"), core::Value(chaveLancamentoCartao));
    }
    if (!mov->Gravar()) throw core::TExcecoesWebService("Ocorreu um erro ao gravar a movimentação bancária.");

    const OperacaoLida& op = Leituras().Operacao(operacao);
    if (op.existe && op.taxa != 0) {
      if (cfg.tipoPagamentoTaxas == 0) {
        throw core::TExcecoesWebService(
            "O tipo de pagamento para taxas de operações bancárias não foi informado nas configurações de sistema.");
      }
      // A debit whatever the movement's direction: the bank charges it.
      const core::Currency valorTaxa = TBD_OperacoesBancarias::ValorTaxa(op.tipoTaxa, op.taxa, valor);
      // Operation 0 lets the payment type for fees supply the operation. The ledger passed is the
      // document's and not the payables', because the payment key belongs to that table even
      // though the fee is a debit. The last argument ties the fee to the movement, so deleting the
      // movement takes the fee along.
      GravarMovimentacaoBancaria(data, valorTaxa.ToDouble(), kContaPagar, cfg.tipoPagamentoTaxas,
                                 "Taxa da operação(" + op.descricao + ")", contaBancaria, 0, pagamento, 0, 0,
                                 pagamento != 0 ? tipo : 0, mov->Chave());
    }
    if (chaveLancamentoCartao != 0) {
      const auto cartao = core::AbrirTabela<TBD_LancamentosCartao>(ctx, chaveLancamentoCartao);
      cartao->SetEfetivado(true);
      // The same date as the movement's, since the reversal uses it to find a deposit that does
      // not name its instalment.
      cartao->SetDataDebito(data);
      if (!core::GravarComEstado(ctx, *cartao)) {
        throw core::TExcecoesWebService("Ocorreu um erro ao gravar a parcela %d.", cartao->Parcela());
      }
    }
  }
  // Every line was skipped: an ordinary posting is told so, while the repair run asked for
  // silence. If at least one line was missing, the call has completed the posting and succeeds.
  if (chaveConta != 0 && lancados == 0 && !somenteSemMovimento) {
    throw core::TExcecoesWebService("Os pagamentos da conta nº %d já foram lançados na movimentação bancária.",
                                    chaveConta);
  }
  transacao.Commit();
  return true;
}

bool TdmServerMovimentacoesBancarias::LancarMovimentacaoConta(int tipo, int chaveConta,
                                                              core::DateTime dataHoraMovimentacao) {
  // No key at all has its own refusal below; a key must name a document.
  if (chaveConta != 0 && !core::RegistroExiste(Contexto(), TabelaContas(tipo), chaveConta)) {
    throw core::TExcecoesWebService("A conta nº %d (%s) não foi encontrada.", chaveConta, NomeTipoConta(tipo));
  }
  return LancarMovimentacaoDocumento(chaveConta, tipo, 0, 0, dataHoraMovimentacao);
}

bool TdmServerMovimentacoesBancarias::LancarMovimentacaoCheque(int tipo, int chaveCheque,
                                                               core::DateTime dataHoraMovimentacao) {
  // Key 0 skips this check and meets the shared method's message that no document was given.
  if (chaveCheque != 0) ExigirCheque(Contexto(), chaveCheque);
  return LancarMovimentacaoDocumento(0, tipo, chaveCheque, 0, dataHoraMovimentacao);
}

bool TdmServerMovimentacoesBancarias::LancarMovimentacaoCartao(int tipo, int chaveLancamentoCartao,
                                                               core::DateTime dataHoraMovimentacao) {
  if (chaveLancamentoCartao != 0) ExigirParcelaCartao(Contexto(), chaveLancamentoCartao);
  return LancarMovimentacaoDocumento(0, tipo, 0, chaveLancamentoCartao, dataHoraMovimentacao);
}

// Deletes the movements of the listed accounts and answers how many it deleted itself; fees taken
// along are not counted. It opens no transaction, so the caller has to, or a failure halfway could
// leave part of them deleted.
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
    // A fee in the list went already with the movement that charged it.
    if (mov->Inserindo()) continue;
    if (!mov->Excluir(true)) {
      throw core::TExcecoesWebService("Ocorreu um erro ao excluir a movimentação bancária %d.", chave);
    }
    ++excluidos;
  }
  return excluidos;
}

// With a movement key the account list is ignored; without one, the movements of the listed
// accounts in ledger tipo are deleted. A blank list answers false before any SQL is built, and so
// does a list that matches no movement.
bool TdmServerMovimentacoesBancarias::ExcluirMovimentacao(int chaveMovimentacao, const std::string& chaveContas,
                                                          int tipo) {
  core::RequestContext& ctx = Contexto();
  if (chaveMovimentacao != 0) {
    ExigirMovimentacao(ctx, chaveMovimentacao);
    // Either side of a transfer takes the other along: half a transfer
    // would leave money in one account that left no other.
    if (MovimentacaoDeTransferencia(ctx, chaveMovimentacao)) return UpdateEstornarTransferencia(chaveMovimentacao);
    const auto mov = core::AbrirTabela<TBD_MovimentacoesBancarias>(ctx, chaveMovimentacao);
    return !mov->Inserindo() && mov->Excluir(true);
  }
  if (core::Trim(chaveContas).empty()) return false;
  core::db::TransactionScope transacao(ctx.Conexao());
  const bool excluiu = ExcluirMovimentacoesContas(chaveContas, tipo) > 0;
  transacao.Commit();
  return excluiu;
}

// Posts a cheque by itself, without the ledger query or a bank fee. Number, bank account and
// payment come from the cheque, direction and date from the caller. As operation 0 is passed on,
// the payment type supplies the operation.
bool TdmServerMovimentacoesBancarias::LancamentoAvulsoCheque(core::DateTime dataMovimentacao, int tipo,
                                                             int tipoPagamento, int chaveCheque) {
  core::RequestContext& ctx = Contexto();
  ExigirTipoConta(tipo);
  ExigirDataMovimento(dataMovimentacao, ctx.Agora());
  core::db::TransactionScope transacao(ctx.Conexao());
  if (chaveCheque != 0) TravarChequeForaDoBanco(ctx, chaveCheque);
  const auto cheque = core::AbrirTabela<TBD_Cheques>(ctx, chaveCheque);
  if (chaveCheque == 0 || cheque->Vazio() || cheque->Inserindo()) return false;
  const double valor = core::ArredondarCentavos(cheque->ValorCheque());
  GravarMovimentacaoBancaria(dataMovimentacao, tipo == kContaPagar ? -valor : valor, tipo, tipoPagamento,
                             cheque->NumeroCheque(), cheque->ContaBancariaDepositado(), chaveCheque,
                             cheque->ChavePagamento(), 0, 0);
  transacao.Commit();
  return true;
}

// Undoes the deposit of a card instalment: a counter-movement of the net value, a credit for each
// fee charged, and the instalment open again. The deposit row itself stays in the ledger. The
// direction comes from the instalment, so the first argument is ignored. The order matters: the
// deposit must be found before its link is cleared and before DataDebito, one of the search
// values, is emptied.
bool TdmServerMovimentacoesBancarias::EstornarMovimentacaoCartao(int /*tipo*/, int chaveLancamentoCartao,
                                                                 core::DateTime dataMovimentacao) {
  core::RequestContext& ctx = Contexto();
  ExigirParcelaCartao(ctx, chaveLancamentoCartao);
  ExigirDataMovimento(dataMovimentacao, ctx.Agora());
  core::db::TransactionScope transacao(ctx.Conexao());
  // Called for the lock only; the state is then read from the record opened under it.
  TravarParcelaCartaoDepositada(ctx, chaveLancamentoCartao);
  const auto cartao = core::AbrirTabela<TBD_LancamentosCartao>(ctx, chaveLancamentoCartao);
  if (chaveLancamentoCartao == 0 || cartao->Vazio() || cartao->Inserindo()) return false;
  const int tipoCartao = cartao->TipoLancamento();
  if (tipoCartao != kCartaoRecebimento && tipoCartao != kCartaoPagamento) return false;
  if (!cartao->Efetivado()) {
    throw core::TExcecoesWebService("O pagamento Nº%d não foi lançada e por isso não será estornada.",
                                    cartao->ChavePagamento());
  }
  const int pagamento = cartao->ChavePagamento();
  const core::Currency bruto(cartao->ValorParcela());
  // The net value is the instalment less the operator's percentage: 200.00 at 2.5 loses 5.00 and
  // leaves 195.00. The search below and the counter-movement both use it.
  const core::Currency liquido = bruto - core::Currency::Proporcao(bruto, core::Currency(cartao->TaxaOperadora()),
                                                                   core::Currency::FromInteger(100), 2);
  const auto pago = TBD_Pagamentos::ClassePagamento(ctx, tipoCartao, pagamento);
  const int tipoPagamento = pago && !pago->Inserindo() ? pago->TipoPagamento() : 0;

  // The deposit being undone and the fee its operation charged.
  Parametros p;
  p.ParamByName("PAGAMENTO").SetInteger(pagamento);
  p.ParamByName("TIPO").SetInteger(tipoCartao);
  p.ParamByName("DATA").SetDateTime(cartao->DataDebito());
  // The value is unsigned and the search compares absolute amounts within half a cent, so it
  // serves both directions. A deposit that names the instalment sorts before one found by payment,
  // date and value; among equals the highest key wins.
  p.ParamByName("VALOR").SetReal(liquido.ToDouble());
  p.ParamByName("PARCELA").SetInteger(chaveLancamentoCartao);
  // The deposit names its instalment; one written before it did is found
  // by its payment, date and value.
  const int deposito = static_cast<int>(core::db::InteiroDecisivo(
      ctx.Conexao(),
      "SELECT FIRST 1 M.CHAVE FROM TMOVIMENTACAOBANCARIA M\r\n"
      " WHERE M.NCHPARCELA_CARTAO = :PARCELA\r\n"
      "    OR (M.NCHPARCELA_CARTAO IS NULL AND M.NCHPAGAMENTO = :PAGAMENTO AND M.NTIPO = :TIPO\r\n"
      "        AND M.NTIPOCONTAPAGAMENTO = :TIPO\r\n"
      "        AND M.DDATAMOVIMENTACAO = :DATA AND ABS(ABS(M.NVALORMOVIMENTACAO) - :VALOR) < 0.005\r\n"
      "        AND COALESCE(M.LESTORNO, 'F') = 'F' AND M.NCHMOVIMENTACAO_TAXA IS NULL)\r\n"
      " ORDER BY IIF(M.NCHPARCELA_CARTAO IS NULL, 1, 0), M.CHAVE DESC",
      &p));
  // The instalment may be deposited again once this deposit is undone.
  Parametros parcela;
  parcela.ParamByName("PARCELA").SetInteger(chaveLancamentoCartao);
  ctx.Conexao().Execute("UPDATE TMOVIMENTACAOBANCARIA SET NCHPARCELA_CARTAO = NULL WHERE NCHPARCELA_CARTAO = :PARCELA",
                        &parcela);

  const bool recebimento = tipoCartao == kCartaoRecebimento;
  // A receipt is undone by a debit, a payment by a credit: a net receipt of 195.00 is written back
  // as -195.00. The ledger stays tipoCartao, since the payment key still belongs to that table.
  const int estorno =
      GravarMovimentacaoBancaria(dataMovimentacao, recebimento ? -liquido.ToDouble() : liquido.ToDouble(),
                                 recebimento ? kContaPagar : kContaReceber, tipoPagamento,
                                 recebimento ? "Recebimento desfeito." : "Pagamento desfeito.", cartao->ContaBancaria(),
                                 0, pagamento, 0, 0, tipoCartao);
  // With no deposit found there is no key to look up fees by, and only the counter-movement is
  // written.
  if (deposito != 0) {
    Parametros t;
    t.ParamByName("DEPOSITO").SetInteger(deposito);
    core::TKVTClientDataSet taxas =
        Consultar(ctx,
                  "SELECT NVALORMOVIMENTACAO, NTIPOPAGAMENTO, NCONTABANCARIA, NCHPAGAMENTO, TDESCRICAO\r\n"
                  "  FROM TMOVIMENTACAOBANCARIA WHERE NCHMOVIMENTACAO_TAXA = :DEPOSITO ORDER BY CHAVE",
                  &t);
    // The bank gives its fee back: a credit against each fee row.
    for (taxas.First(); !taxas.Eof(); taxas.Next()) {
      // Fees are stored negative, so the minus makes the refund positive: -1.50 comes back as
      // 1.50. The refund is tied to the counter-movement and not to the old deposit, so that
      // deleting the counter-movement takes it along.
      GravarMovimentacaoBancaria(
          dataMovimentacao, -taxas.GetExt("NVALORMOVIMENTACAO"), kContaReceber, taxas.GetInt("NTIPOPAGAMENTO"),
          DescricaoMovimento("Estorno: " + taxas.GetStr("TDESCRICAO")), taxas.GetInt("NCONTABANCARIA"), 0,
          taxas.GetInt("NCHPAGAMENTO"), 0, 0, tipoCartao, estorno);
    }
  }
  cartao->SetEfetivado(false);
  cartao->SetNull(TBD_LancamentosCartao::Coluna::DataDebito);
  if (!core::GravarComEstado(ctx, *cartao)) throw core::TExcecoesWebService("Ocorreu um erro ao gravar a parcela %d.", cartao->Parcela());
  transacao.Commit();
  return true;
}

// Finds settlements and cheques that have no movement and posts them through the same methods the
// clients use, so bank accounts, fees and dates follow the same rules. The first query leaves out
// payment rows made by card or cheque; cheques have the second query, and cards are not handled
// here.
bool TdmServerMovimentacoesBancarias::LancarMovimentacaoContasAjuste() {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  // Each payment account once, with the first settlement date found.
  constexpr const char* kContas =
      "SELECT P.NCONTA, MIN(C.DTQUITACAO) DTQUITACAO FROM %s P\r\n"
      " INNER JOIN %s C ON C.CHAVE = P.NCONTA\r\n"
      " WHERE COALESCE(P.LCARTAO, 'F') = 'F' AND COALESCE(P.LCHEQUE, 'F') = 'F'\r\n"
      "   AND NOT EXISTS (SELECT 1 FROM TMOVIMENTACAOBANCARIA M\r\n"
      "                    WHERE M.NCHPAGAMENTO = P.CHAVE AND M.NTIPO = %d\r\n"
      "                      AND COALESCE(M.NTIPOCONTAPAGAMENTO, %d) = %d)\r\n"
      " GROUP BY P.NCONTA ORDER BY MIN(P.CHAVE)";
  // Only cheques that reached the bank (deposited or discounted) and have
  // no movement of their own.
  constexpr const char* kCheques =
      "SELECT CH.CHAVE, CH.DTDEPOSITADO FROM TCHEQUES CH\r\n"
      " INNER JOIN %s P ON P.CHAVE = CH.NCHPAGAMENTO\r\n"
      " WHERE CH.NTIPO = %d AND COALESCE(P.LCARTAO, 'F') = 'F' AND P.LCHEQUE = 'T'\r\n"
      "   AND COALESCE(CH.NSTATUS, 0) IN (2, 3)\r\n"
      "   AND NOT EXISTS (SELECT 1 FROM TMOVIMENTACAOBANCARIA MB WHERE MB.NCHEQUE = CH.CHAVE)\r\n"
      " ORDER BY CH.CHAVE";
  bool resultado = true;
  for (const int tipo : {kContaPagar, kContaReceber}) {
    // An account comes up when at least one of its payment rows has no movement. tipo fills three
    // places: the direction, the default for a null ledger column and the ledger asked for, the
    // same test as in TemMovimento.
    core::TKVTClientDataSet contas =
        Consultar(ctx, core::Format(kContas, TabelaPagamentos(tipo), TabelaContas(tipo), tipo, tipo, tipo));
    for (contas.First(); !contas.Eof(); contas.Next()) {
      // The flag lets the run go on when all lines of an account turn out to be posted already,
      // where an ordinary call would throw.
      resultado = LancarMovimentacaoDocumento(contas.GetInt("NCONTA"), tipo, 0, 0, contas.GetDH("DTQUITACAO"),
                                              /*somenteSemMovimento=*/true);
      if (!resultado) return false;
    }
  }
  // Issued cheques (kind 1) of payments made leave the account; received
  // ones (kind 2) of received payments enter it.
  for (const int tipo : {kContaPagar, kContaReceber}) {
    core::TKVTClientDataSet cheques =
        Consultar(ctx, core::Format(kCheques, TabelaPagamentos(tipo), tipo == kContaPagar ? 1 : 2));
    for (cheques.First(); !cheques.Eof(); cheques.Next()) {
      // Cheques have no such flag: one already in the bank throws and would stop the run, so the
      // NOT EXISTS of the query has to keep those out.
      resultado = LancarMovimentacaoCheque(tipo, cheques.GetInt("CHAVE"), cheques.GetDH("DTDEPOSITADO"));
      if (!resultado) return false;
    }
  }
  transacao.Commit();
  return resultado;
}

// Moves money between two accounts as two linked rows, plus a fee row on the origin when one is
// charged. A transfer of 500.00 with a fee of 8.00 writes -500.00 and -8.00 on the origin and
// 500.00 on the destination. Settings, accounts and amounts are checked before the first row is
// written, apart from the fee's own operation, which is needed only when there is a fee.
bool TdmServerMovimentacoesBancarias::UpdateTransferenciaBancaria(int chaveEmpresa, int contaBancariaOrigem,
                                                                  int contaBancariaDestino, double valor,
                                                                  core::DateTime dataTransferencia, double valorTaxa) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  const ConfiguracaoMovimentos cfg = LerConfiguracaoMovimentos(ctx, chaveEmpresa);
  if (cfg.operacaoTransferenciaDebito == 0) {
    throw core::TExcecoesWebService(
        "A operação bancária de transferência (débito) não foi informada nas configurações do sistema.");
  }
  if (cfg.operacaoTransferenciaCredito == 0) {
    throw core::TExcecoesWebService(
        "A operação bancária de transferência (crédito) não foi informada nas configurações do sistema.");
  }
  if (contaBancariaOrigem == 0) throw core::TExcecoesWebService("A conta bancária de origem não foi informada.");
  if (contaBancariaDestino == 0) throw core::TExcecoesWebService("A conta bancária de destino não foi informada.");
  if (contaBancariaOrigem == contaBancariaDestino) {
    throw core::TExcecoesWebService("A conta bancária de destino não pode ser igual a conta bancária de origem.");
  }
  // Whole cents: the two sides and the fee are the amounts the bank moves.
  const double transferido =
      static_cast<double>(core::CentavosPositivos(valor, "O valor da transferência",
                                                  "O valor da transferência deve ser maior que 0.")) /
      100;
  // NaN compares false with everything, so the test for below 0 alone would let it through.
  if (!std::isfinite(valorTaxa) || valorTaxa < 0) {
    throw core::TExcecoesWebService("O valor da taxa da transferência não pode ser negativo.");
  }
  core::ExigirValorNaoNegativo(valorTaxa, "O valor da taxa da transferência");
  core::ExigirDataValida(dataTransferencia, "A data da transferência");
  // A fee below half a cent, such as 0.004, becomes 0 here, and then no fee row is written.
  const double taxa = core::ArredondarCentavos(valorTaxa);
  const std::string origem = NomeContaTransferencia(ctx, contaBancariaOrigem);
  const std::string destino = NomeContaTransferencia(ctx, contaBancariaDestino);

  // The debit goes first because the credit has to name its key. Payment type 0 with an explicit
  // operation keeps GravarMovimentacaoBancaria from deriving anything, so neither row is flagged
  // as a reversal.
  const int debito = GravarMovimentacaoBancaria(dataTransferencia, -transferido, kContaPagar, 0,
                                                DescricaoMovimento("Transferência para " + destino),
                                                contaBancariaOrigem, 0, 0, cfg.operacaoTransferenciaDebito, 0);
  GravarMovimentacaoBancaria(dataTransferencia, transferido, kContaReceber, 0,
                             DescricaoMovimento("Transferência de " + origem), contaBancariaDestino, 0, 0,
                             cfg.operacaoTransferenciaCredito, debito);
  if (taxa > 0) {
    if (cfg.operacaoTransferenciaTaxa == 0) {
      throw core::TExcecoesWebService(
          "A operação bancária para taxas de transferências não foi informada nas configurações de sistema.");
    }
    const auto op = core::AbrirTabela<TBD_OperacoesBancarias>(ctx, cfg.operacaoTransferenciaDebito);
    if (op->Vazio() || op->Inserindo()) return false;
    // Tied to the debit as its fee and not as a side of the transfer: the origin argument is 0, so
    // the transfer still has two sides. The debit operation lends only its description to the
    // text; the row is booked under operacaoTransferenciaTaxa.
    GravarMovimentacaoBancaria(dataTransferencia, -taxa, kContaPagar, 0,
                               DescricaoMovimento("Taxa da operação (" + op->Descricao() + ")"), contaBancariaOrigem, 0,
                               0, cfg.operacaoTransferenciaTaxa, 0, 0, debito);
  }
  transacao.Commit();
  return true;
}

bool TdmServerMovimentacoesBancarias::GetMovimentacaoETransferencia(int chaveMovimentacao) {
  // False answers "not a transfer"; a key that names no movement is refused.
  ExigirMovimentacao(Contexto(), chaveMovimentacao);
  return MovimentacaoDeTransferencia(Contexto(), chaveMovimentacao);
}

// Undoes a whole transfer, from whichever side it is named, by deleting both rows; no
// counter-movements are written. It answers false for a movement that is no transfer.
bool TdmServerMovimentacoesBancarias::UpdateEstornarTransferencia(int chaveMovimentacao) {
  core::RequestContext& ctx = Contexto();
  ExigirMovimentacao(ctx, chaveMovimentacao);
  core::db::TransactionScope transacao(ctx.Conexao());
  const LadosTransferencia lados = TravarLadosTransferencia(ctx, chaveMovimentacao);
  if (lados.debito == 0 || lados.credito == 0) return false;
  // The credit first, as it points to the debit; the debit then takes its
  // fee along. Both or neither. Unlinked first: a movement still linked to
  // its other side is half a transfer, which no delete takes alone.
  Parametros link;
  link.ParamByName("CREDITO").SetInteger(lados.credito);
  ctx.Conexao().Execute("UPDATE TMOVIMENTACAOBANCARIA SET NCHMOVIMENTACAO_TRANSF_ORIGEM = NULL WHERE CHAVE = :CREDITO",
                        &link);
  // The flag is the argument of Excluir: false for the credit, true for the debit, because the
  // transfer's fee row names the debit. A failure on either side leaves before Commit.
  for (const auto& [chave, relacionados] : {std::pair{lados.credito, false}, std::pair{lados.debito, true}}) {
    const auto mov = core::AbrirTabela<TBD_MovimentacoesBancarias>(ctx, chave);
    if (mov->Vazio() || mov->Inserindo() || !mov->Excluir(relacionados)) return false;
  }
  transacao.Commit();
  return true;
}

// Finds the due date of the invoice dataBase falls into. With due day 10 and 7 closing days, 2
// March gives 10 March; 5 March is past the closing of 3 March and gives 10 April, as does 15
// March. Without a known account the base date comes back unchanged.
core::DateTime TdmServerMovimentacoesBancarias::ProximoVencimentoFatura(core::DateTime dataBase,
                                                                        int chaveContaBancaria) {
  const auto conta = core::AbrirTabela<TBD_ContasBancarias>(Contexto(), chaveContaBancaria);
  if (chaveContaBancaria == 0 || conta->Vazio() || conta->Inserindo()) return dataBase;
  const int diaVencimento = conta->CDS().GetInt("NDIA_VENCIMENTO_FATURA");
  const int diasFechamento = conta->CDS().GetInt("NQTD_DIAS_FECHAMENTO_FATURA");
  const core::DateParts base = dataBase.Date();
  // The due day of the month m months after the base's; a day past the
  // month's end is its last day.
  const auto vencimento = [&](int m) {
    // Months are counted from year 0 so that the year turns by itself: December 2023 plus 1 is
    // 2023 * 12 + 11 + 1 = 24288, which gives year 2024 and month 1.
    const int meses = base.year * 12 + (base.month - 1) + m;
    const int ano = meses / 12, mes = meses % 12 + 1;
    // Due day 31 becomes 29 in February 2024.
    const int dia = std::min(diaVencimento, core::DateTime::DaysInMonth(ano, mes));
    return core::DateTime::FromDate(ano, mes, 1) + (dia - 1);
  };
  const auto fechamento = [&](int m) { return vencimento(m) - diasFechamento; };
  if (!(dataBase > vencimento(0))) return dataBase > fechamento(0) ? vencimento(1) : vencimento(0);
  // Past this month's due date, next month's invoice may be closed already when the closing days
  // are many: due day 10 with 30 closing days closes the April invoice on 11 March, so 15 March
  // gives 10 May.
  return dataBase > fechamento(1) ? vencimento(2) : vencimento(1);
}

void TdmServerMovimentacoesBancarias::Registrar(rest::Registros& registros) {
  using M = TdmServerMovimentacoesBancarias;
  // These names are what remote callers use. LancarMovimentacaoDocumento,
  // ExcluirMovimentacoesContas and GravarMovimentacaoBancaria are not in the list, so the methods
  // that are must do the key checks and open the transactions those three rely on.
  registros.modulos.Registrar<M>()
      .Metodo<&M::LancarMovimentacaoConta>("LancarMovimentacaoConta")
      .Metodo<&M::LancarMovimentacaoCheque>("LancarMovimentacaoCheque")
      .Metodo<&M::LancarMovimentacaoCartao>("LancarMovimentacaoCartao")
      .Metodo<&M::ExcluirMovimentacao>("ExcluirMovimentacao")
      .Metodo<&M::LancamentoAvulsoCheque>("LancamentoAvulsoCheque")
      .Metodo<&M::EstornarMovimentacaoCartao>("EstornarMovimentacaoCartao")
      .Metodo<&M::LancarMovimentacaoContasAjuste>("LancarMovimentacaoContasAjuste")
      .Metodo<&M::UpdateTransferenciaBancaria>("UpdateTransferenciaBancaria")
      .Metodo<&M::UpdateEstornarTransferencia>("UpdateEstornarTransferencia")
      .Metodo<&M::GetMovimentacaoETransferencia>("GetMovimentacaoETransferencia")
      .Metodo<&M::ProximoVencimentoFatura>("ProximoVencimentoFatura");
}

}  // namespace kvt::finance
