/*
 * Settles one posted account by writing its payment and everything that hangs on it. Control runs
 * from Quitar to LancarPagamento, which saves the payment row and then its card rows or cheque,
 * both pointing at that row's key. Quitar then adds card interest to the account, marks it settled
 * and, for cash, records a bank movement and possibly a fee. Reads of payment types, operations
 * and settings go through the shared leituras_. No transaction is opened here and failures throw
 * after earlier rows are written, so the caller must already hold one.
 */
#include "finance/posting/quitacao.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/enums/tipos_financeiro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/dataset_json.h"
#include "core/money/currency.h"
#include "core/params/parametros.h"
#include "core/system_tables/configuracoes.h"
#include "core/tables/sql_nomeado.h"
#include "finance/accounts/financeiro.h"
#include "finance/banks/bancos.h"
#include "finance/banks/configuracao_movimentos.h"
#include "finance/banks/leituras_movimentos.h"
#include "finance/banks/movimentacoes_bancarias.h"
#include "finance/cards/lancamentos_cartao.h"
#include "finance/cheques/cheques.h"
#include "finance/conditions/condicao_documento.h"
#include "finance/payments/pagamentos.h"
#include "finance/payments/tipos_pagamento.h"

namespace kvt::finance {
namespace {

using core::Parametros;

// Card rows kept on a condition document's instalment before settlement.
constexpr int kCartaoPreCondicao = 3;
// A second kept state of a card row. Confirming accepts both states, but the code here writes only
// kCartaoPreCondicao when it keeps new rows.
constexpr int kCartaoPreCondicaoOutra = 4;
// Cheques kept on a condition document's instalment.
constexpr int kChequePreCondicao = 4;
// Card and cheque codes are separate sets: 4 is the second kept state for a card but the first for
// a cheque, so the constants must not be swapped.
constexpr int kChequePreCondicaoOutra = 5;

// Used both when a cheque key is refused and when the save fails, so the client sees the same text
// in either case.
constexpr const char* kErroCheque = "Ocorreu um erro ao lançar os dados de pagamento de cheque.";

// True when the instalment key belongs to the condition document.
bool ParcelaDaCondicao(core::RequestContext& ctx, int parcela, int condicaoDocumento) {
  // Zero means no key on either side. Without this test an instalment whose condition is 0 would
  // match a posting that has no condition.
  if (parcela == 0 || condicaoDocumento == 0) return false;
  // A key with no stored row can come back as an object in insert state, so both Vazio and
  // Inserindo are tested before its condition is compared.
  const auto p = core::AbrirTabela<TBD_ParcelasCondicaoPagamentoDoc>(ctx, parcela);
  return !p->Vazio() && !p->Inserindo() && p->CondicaoPagamentoDoc() == condicaoDocumento;
}

// The cursor is not positioned here; callers test IsEmpty and then call First before reading a
// field.
core::TKVTClientDataSet LerDataset(const nlohmann::ordered_json& dados) {
  core::TKVTClientDataSet cds;
  core::JSonToKVTClientDataSet(dados, cds.Linhas());
  return cds;
}

// Goes through Currency so that the rounding is decimal: 33.333 becomes 33.33. It is applied to
// the bank movement's value just before it is written.
double Centavos(double valor) { return core::Currency(valor).Round(2).ToDouble(); }

}  // namespace

// Returns a pointer into `dados`, not a copy, so the array must outlive the use of the result.
const nlohmann::ordered_json* DadosDaParcela(const nlohmann::ordered_json& dados, int indice) {
  // Callers pass the instalment number minus one, so an instalment numbered 0 arrives as -1 and is
  // answered as having no data. A value that is not an array gets the same answer.
  if (!dados.is_array() || indice < 0 || static_cast<std::size_t>(indice) >= dados.size()) return nullptr;
  const nlohmann::ordered_json& elemento = dados[static_cast<std::size_t>(indice)];
  // Posting arrays may hold a placeholder for an instalment without card or cheque; null, [] and
  // {} all count as no data.
  if (elemento.is_null() || elemento.empty()) return nullptr;
  return &elemento;
}

// Works in one of two ways, chosen from the first row alone: kept rows are confirmed under the
// payment, or new rows are created, split by instalment. Kept rows are confirmed only for a real
// payment, so with `pre` set the rows are written as new.
void LancarRecebimentoCartao(core::RequestContext& ctx, int empresa, int pagamento, const nlohmann::ordered_json& dados,
                             bool pre, int condicaoDocumento) {
  core::TKVTClientDataSet cds = LerDataset(dados);
  // With no rows nothing is written, and the receivable's interest statement at the end does not
  // run either.
  if (cds.IsEmpty()) return;
  cds.First();
  const int primeiraChave = cds.GetInt("CHAVE");
  // NTIPO may be absent from the client's rows; it then counts as 0, which matches no kept state
  // and leads to the branch that creates rows.
  const int primeiroTipo = cds.FindField("NTIPO") >= 0 ? cds.GetInt("NTIPO") : 0;
  if (!pre && primeiraChave != 0 && (primeiroTipo == kCartaoPreCondicao || primeiroTipo == kCartaoPreCondicaoOutra)) {
    // Card data kept on the instalment and sent back as it was: its rows
    // become the payment's as they are, one each; nothing is split again.
    for (; !cds.Eof(); cds.Next()) {
      // The check uses the stored row, not what the client sent: it must exist, still be in a kept
      // state and sit on an instalment of this condition document. This is repeated for each row,
      // since the branch was chosen from the first one only.
      const auto cartao = core::AbrirTabela<TBD_LancamentosCartao>(ctx, cds.GetInt("CHAVE"));
      const bool guardado =
          !cartao->Vazio() && !cartao->Inserindo() &&
          (cartao->TipoLancamento() == kCartaoPreCondicao || cartao->TipoLancamento() == kCartaoPreCondicaoOutra) &&
          ParcelaDaCondicao(ctx, cartao->ChavePagamento(), condicaoDocumento);
      if (!guardado) throw core::TExcecoesWebService("Ocorreu um erro ao gravar a parcela %d.", cds.GetInt("NPARCELA"));
      // Type and payment key are set after the client's row is loaded, so those two are decided
      // here whatever the row carries. Setting them earlier would let the loaded data replace
      // them.
      cartao->AlimentarDados(cds);
      cartao->SetTipoLancamento(kCartaoRecebimento);
      cartao->SetChavePagamento(pagamento);
      if (!cartao->Gravar()) {
        throw core::TExcecoesWebService("Ocorreu um erro ao gravar a parcela %d.", cds.GetInt("NPARCELA"));
      }
    }
  } else {
    // Each pass writes one card operation of NPARCELAS rows. A row without key stands for the
    // whole operation: with NPARCELAS 3 it is read three times and then skipped once. Rows with
    // keys come one per instalment, so the inner loop moves through three of them and leaves the
    // cursor on the next operation.
    while (!cds.Eof()) {
      core::DateTime previsto = cds.GetData("DTPREVISTADEBITO");
      const auto operadora = core::AbrirTabela<TBD_OperadorasCartao>(ctx, cds.GetInt("NCHOPERADORA_CARTAO"));
      // An unknown operator gives an interval of 0, so all instalments keep the first expected
      // date.
      const int diasPagamento = operadora->Vazio() || operadora->Inserindo() ? 0 : operadora->DiaPagamento();
      // The floor of 1 matters for a row with NPARCELAS 0: the inner loop would otherwise not run,
      // and the row would be passed over with no card row saved.
      const int parcelas = std::max(1, cds.GetInt("NPARCELAS"));
      bool semChave = true;
      // The Eof test covers keyed rows that run out before NPARCELAS is reached.
      for (int i = 1; i <= parcelas && !cds.Eof(); ++i) {
        const int chave = cds.GetInt("CHAVE");
        semChave = chave == 0;
        // Only new rows here: a key sent by the client never reaches
        // another payment's card rows.
        const auto cartao = core::AbrirTabela<TBD_LancamentosCartao>(ctx, 0);
        cartao->CopiarDadosCartao(cds, empresa);
        cartao->SetParcela(i);
        // The date accumulates from the operation's first row: with an interval of 30, instalment
        // 2 falls 30 after the first and instalment 3 falls 60 after it.
        if (i > 1) previsto = previsto + diasPagamento;
        cartao->SetDataPrevistaDebito(previsto);
        cartao->SetChavePagamento(pagamento);
        cartao->SetEfetivado(false);
        cartao->SetTipoLancamento(pre ? kCartaoPreCondicao : kCartaoRecebimento);
        if (!cartao->Gravar()) throw core::TExcecoesWebService("Ocorreu um erro ao gravar a parcela %d.", i);
        // Moves on only for keyed rows; a keyless row must stay current until all its instalments
        // are written.
        if (!semChave) cds.Next();
      }
      if (semChave) cds.Next();
    }
  }
  // Kept rows belong to an instalment and not yet to a payment, so there is no receivable to
  // update for them. For a payment this runs last, once its card rows are saved.
  if (!pre) {
    Parametros p;
    p.ParamByName("TIPO").SetInteger(kContaReceber);
    p.ParamByName("PAGAMENTO").SetInteger(pagamento);
    core::ExecutarClasseMetodo(ctx, "TBD_ContaReceber.SQLAtualizarPagamentoJurosCartao", &p);
  }
}

// The context is held by reference, so this object must not outlive the request it was built for.
QuitacaoLancamento::QuitacaoLancamento(core::RequestContext& ctx, int empresa, int condicaoDocumento)
    : ctx_(ctx),
      empresa_(empresa),
      condicaoDocumento_(condicaoDocumento),
      leituras_(std::make_unique<LeiturasMovimentos>(ctx)) {}

// Defined here because the header only forward-declares LeiturasMovimentos, and the unique_ptr
// needs the complete type to destroy it.
QuitacaoLancamento::~QuitacaoLancamento() = default;

// The payment type's modality decides which data is required and which rows follow. Required data
// is tested first, then the payment is saved, and only then are the card or cheque rows written,
// since they need its key.
int QuitacaoLancamento::LancarPagamento(int tipoConta, int conta, int tipoPagamento, double valor, int contaBancaria,
                                        const nlohmann::ordered_json* dadosCartao,
                                        const nlohmann::ordered_json* dadosCheque) {
  const auto pagamento = TBD_Pagamentos::ClassePagamento(ctx_, tipoConta, 0);
  if (!pagamento) throw std::runtime_error("A classe do tipo de pagamento não foi informada.");
  const int modalidade = leituras_->Tipo(tipoPagamento).modalidade;
  // Tested before the save, so a payment with missing card or cheque data is refused without
  // leaving a payment row behind.
  if (modalidade == kModalidadeCartao && !dadosCartao) {
    throw core::TExcecoesWebService("Os dados de pagamento de cartão não foram informados.");
  }
  if (modalidade == kModalidadeCheque && !dadosCheque) {
    throw core::TExcecoesWebService("Os dados de pagamento de cheque não foram informados.");
  }
  pagamento->SetChaveConta(conta);
  pagamento->SetTipoConta(tipoConta);
  pagamento->SetTipoPagamento(tipoPagamento);
  pagamento->SetValorPagamento(valor);
  pagamento->SetContaBancaria(contaBancaria);
  pagamento->SetCheque(modalidade == kModalidadeCheque);
  pagamento->SetCartao(modalidade == kModalidadeCartao);
  // A refused save is answered with 0 instead of an exception, so callers must test the result;
  // Quitar turns it into an error.
  if (!pagamento->Gravar()) return 0;
  const int chave = pagamento->Chave();
  if (modalidade == kModalidadeCartao) {
    LancarRecebimentoCartao(ctx_, empresa_, chave, *dadosCartao, false, condicaoDocumento_);
  } else if (modalidade == kModalidadeCheque) {
    core::TKVTClientDataSet linha = LerDataset(*dadosCheque);
    // A non-null element can still convert to a dataset with no rows, so emptiness is tested again
    // here.
    if (linha.IsEmpty()) throw core::TExcecoesWebService("Os dados de pagamento de cheque não foram informados.");
    linha.First();
    const int chaveCheque = linha.GetInt("CHAVE");
    // Key 0 and a key without a stored row both continue as a new cheque; the ownership test below
    // applies only to a cheque that exists.
    const auto cheque = core::AbrirTabela<TBD_Cheques>(ctx_, chaveCheque);
    if (chaveCheque != 0 && !cheque->Vazio() && !cheque->Inserindo()) {
      // Only the cheque kept on an instalment of this document may become
      // the payment's: any other key would take over someone else's cheque.
      const bool guardado =
          (cheque->TipoLancamento() == kChequePreCondicao || cheque->TipoLancamento() == kChequePreCondicaoOutra) &&
          ParcelaDaCondicao(ctx_, cheque->ChavePagamento(), condicaoDocumento_);
      if (!guardado) throw core::TExcecoesWebService("%s", kErroCheque);
    }
    cheque->AlimentarDados(linha);
    // Set after the client's data is loaded, so the type, the payment and the entry date are the
    // server's. From here the cheque no longer passes the kept test and cannot be taken over by a
    // second payment.
    cheque->SetTipoLancamento(core::TChequeRecebido);
    cheque->SetChavePagamento(chave);
    cheque->SetDataLancamento(ctx_.Agora());
    if (!cheque->Gravar()) throw core::TExcecoesWebService("%s", kErroCheque);
  }
  return chave;
}

// The account must already be saved, as its number is used as the payment's account and as its own
// payer. Every failure throws; a normal return means all rows were written.
void QuitacaoLancamento::Quitar(TBD_Financeiro& c, const nlohmann::ordered_json* dadosCartao,
                                const nlohmann::ordered_json* dadosCheque) {
  const int tipoConta = c.TipoConta();
  const int conta = c.NumeroConta();
  const int tipoPagamento = c.TipoCobranca();
  const int contaBancaria = c.ContaBancaria();
  const core::DateTime data = c.DataVencimento().DatePart();
  // Withheld taxes are added back to form the settled total: 950.00 plus 50.00 withheld gives
  // 1000.00. A sum of zero or less is refused before anything is written.
  const core::Currency total = core::Currency(c.Total()) + core::Currency(c.RetencaoImpostos());
  if (total <= core::Currency()) throw core::TExcecoesWebService("O valor total do pagamento deve ser maior que zero.");
  const double valorPagamento = c.Total();
  const int pagamento =
      LancarPagamento(tipoConta, conta, tipoPagamento, valorPagamento, contaBancaria, dadosCartao, dadosCheque);
  if (pagamento == 0) throw std::runtime_error("Ocorreu um erro ao lançar os tipos de pagamento de quitação.");

  const TipoPagamentoLido& tipo = leituras_->Tipo(tipoPagamento);
  // Only card rows carry interest.
  core::Currency juros;
  // Read after LancarPagamento because the interest comes from card rows that call has just saved;
  // asking earlier would miss them.
  if (tipo.modalidade == kModalidadeCartao) {
    Parametros p;
    p.ParamByName("TIPO").SetInteger(tipoConta);
    p.ParamByName("CONTA").SetInteger(conta);
    juros = core::Currency(core::ObterRealClasseMetodo(ctx_, "TBD_LancamentosCartao.SQLValorJurosPagamentoCartao", &p));
  }
  // Paid alone and in full: the whole card interest is this account's, and
  // what was paid is its new total.
  const core::Currency novoTotal = (total + juros).Round(2);
  // Only the card's interest is new to the total. With a total of 1000.00, existing interest of
  // 3.00 and card interest of 12.50, interest becomes 15.50 and both total and paid value become
  // 1012.50.
  c.SetJuros((core::Currency(c.Juros()) + juros).Round(2).ToDouble());
  // The withheld amount is already inside the new total; leaving it here would count it twice
  // wherever the two are added.
  c.SetRetencaoImpostos(0);
  c.SetTotal(novoTotal.ToDouble());
  c.SetValorPago(novoTotal.ToDouble());
  c.SetStatus(core::scQuitada);
  // The settlement carries the due date without its time, not today's date, and the bank movements
  // below use the same date.
  c.SetDataQuitacao(data);
  c.SetContaPagamento(conta);
  c.SetTipoContaPagamento(tipoConta);
  if (!c.Gravar()) throw core::TExcecoesWebService("Ocorreu um erro ao quitar a conta nº %d.", conta);

  // Cards and cheques reach the bank when they are deposited.
  if (tipo.modalidade != kModalidadeDinheiro) return;
  // Settings are looked up by the company on the account itself, not by the one this object was
  // built with.
  const ConfiguracaoMovimentos& config = leituras_->Configuracao(c.Empresa());
  const bool contaDaConta =
      tipoConta == kContaReceber ? config.contaBancariaDaContaReceber : config.contaBancariaDaContaPagar;
  // The account's own bank account wins only when the setting for its type is on and it has one.
  // With account 7 and a type bound to 3, the movement goes to 7; with the setting off, or account
  // 0, it goes to 3.
  const int contaMovimento = contaDaConta && contaBancaria != 0 ? contaBancaria : tipo.contaBancaria;
  const double valor = valorPagamento;
  const std::string descricao =
      (tipoConta == kContaReceber ? "Conta(s) a receber " : "Conta(s) a pagar ") + std::to_string(conta);
  // A receivable of 100.00 is written as 100.00 and a payable as -100.00. The returned key is kept
  // so that a fee can be tied to this movement.
  const int movimento = GravarMovimentacao(ctx_, {.data = data,
                                                  .valor = Centavos(tipoConta == kContaPagar ? -valor : valor),
                                                  .tipo = tipoConta,
                                                  .tipoPagamento = tipoPagamento,
                                                  .descricao = descricao,
                                                  .contaBancaria = contaMovimento,
                                                  .pagamento = pagamento,
                                                  .operacao = tipo.operacao,
                                                  .tipoContaPagamento = tipoConta});
  const OperacaoLida& op = leituras_->Operacao(tipo.operacao);
  // Without a stored operation, or with a zero rate, there is no fee and the settlement ends here.
  if (!op.existe || op.taxa == 0) return;
  // Tested only once a fee is due, so a company whose operations charge nothing can settle without
  // this setting.
  if (config.tipoPagamentoTaxas == 0) {
    throw core::TExcecoesWebService(
        "O tipo de pagamento para taxas de operações bancárias não foi informado nas configurações de sistema.");
  }
  // A fee is a debit; its operation follows its own payment type's direction.
  const double taxa = TBD_OperacoesBancarias::ValorTaxa(op.tipoTaxa, op.taxa, core::Currency(valor)).ToDouble();
  const TipoPagamentoLido& tipoTaxa = leituras_->Tipo(config.tipoPagamentoTaxas);
  // If the fee's payment type is itself a payable type, its own operation is used. Otherwise its
  // reversal operation is taken and the movement is flagged as a reversal.
  const bool mesmoSentido = tipoTaxa.tipo == kContaPagar;
  GravarMovimentacao(ctx_, {.data = data,
                            .valor = taxa,
                            .tipo = kContaPagar,
                            .tipoPagamento = config.tipoPagamentoTaxas,
                            .descricao = "Taxa da operação(" + op.descricao + ")",
                            .contaBancaria = contaMovimento,
                            .pagamento = pagamento,
                            .operacao = mesmoSentido ? tipoTaxa.operacao : tipoTaxa.operacaoEstorno,
                            .estorno = !mesmoSentido,
                            .tipoContaPagamento = tipoConta,
                            .movimentacaoTaxa = movimento});
}

// Builds a settlement object for a single call, so nothing it reads is reused by the next one. The
// account is not marked settled and no bank movement is written; a return of 0 means the payment
// row was refused.
int LancarPagamentoQuitacao(core::RequestContext& ctx, int empresa, int tipoConta, int conta, int tipoPagamento,
                            double valor, int contaBancaria, const nlohmann::ordered_json* dadosCartao,
                            const nlohmann::ordered_json* dadosCheque, int condicaoDocumento) {
  return QuitacaoLancamento(ctx, empresa, condicaoDocumento)
      .LancarPagamento(tipoConta, conta, tipoPagamento, valor, contaBancaria, dadosCartao, dadosCheque);
}

}  // namespace kvt::finance
