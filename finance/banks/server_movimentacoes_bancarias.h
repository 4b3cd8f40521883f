#pragma once
// The bank-movement module: posts what a settlement, a cheque or a card
// instalment moved on the company's bank accounts, with the fee of the bank
// operation, and deletes a payment's movements when the payment is undone.
// The payment, card and cheque modules create it inside their own request,
// so that it works in their transaction.

#include <memory>
#include <string>

#include "core/types/date_time.h"
#include "finance/banks/leituras_movimentos.h"
#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::finance {

class TdmServerMovimentacoesBancarias : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerMovimentacoesBancarias";
  using rest::TServerMethods::TServerMethods;

  // Writes one movement and answers its key. With no operation given, the
  // payment type's decides: its own when its direction is the movement's,
  // else its reversal operation, the row then flagged as a reversal.
  // tipoContaPagamento names the ledger whose payment the row posts (0 for
  // transfers and loose cheques). A refused save raises.
  int GravarMovimentacaoBancaria(core::DateTime dataMovimentacao, double valor, int tipo, int tipoPagamento,
                                 const std::string& descricao, int contaBancaria, int cheque, int pagamento,
                                 int operacao, int origemTransferencia, int tipoContaPagamento = 0,
                                 int movimentacaoTaxa = 0);

  // Posts the payment rows of one document: a payment account (its rows
  // that are neither cheque nor card), a cheque or a card instalment.
  // A payment row with a movement of its own is never posted again; a
  // deposited card instalment or a cheque in the bank is refused. With
  // somenteSemMovimento (the repair and deposit runs) what was posted is
  // passed over without a refusal.
  bool LancarMovimentacaoDocumento(int chaveConta, int tipo, int chaveCheque, int chaveLancamentoCartao,
                                   core::DateTime dataHoraMovimentacao, bool somenteSemMovimento = false);
  bool LancarMovimentacaoConta(int tipo, int chaveConta, core::DateTime dataHoraMovimentacao);
  bool LancarMovimentacaoCheque(int tipo, int chaveCheque, core::DateTime dataHoraMovimentacao);
  bool LancarMovimentacaoCartao(int tipo, int chaveLancamentoCartao, core::DateTime dataHoraMovimentacao);

  // A cheque's movement without a payment to post from (no fee); false
  // when the cheque does not exist.
  bool LancamentoAvulsoCheque(core::DateTime dataMovimentacao, int tipo, int tipoPagamento, int chaveCheque);
  // Undoes the deposit of a card instalment: a movement against the
  // deposit, one against its fee, and the instalment open again.
  bool EstornarMovimentacaoCartao(int tipo, int chaveLancamentoCartao, core::DateTime dataMovimentacao);
  // Posts the settlements and cheques that have no movement yet: each
  // account once, only its payment rows that lack one.
  bool LancarMovimentacaoContasAjuste();

  // Moves money between two of the company's accounts: the debit, the
  // credit pointing to it and, with a fee, a fee row tied to the debit.
  bool UpdateTransferenciaBancaria(int chaveEmpresa, int contaBancariaOrigem, int contaBancariaDestino, double valor,
                                   core::DateTime dataTransferencia, double valorTaxa);
  // Deletes both sides of a transfer, given either, and its fee; false
  // (nothing deleted) when the movement is not one side of a transfer.
  bool UpdateEstornarTransferencia(int chaveMovimentacao);
  bool GetMovimentacaoETransferencia(int chaveMovimentacao);
  // The due date of the invoice of a credit-card account that a purchase
  // made at dataBase falls into.
  core::DateTime ProximoVencimentoFatura(core::DateTime dataBase, int chaveContaBancaria);

  // One movement by key, or every movement that posted the payments of the
  // listed accounts of the type; false when nothing was deleted.
  bool ExcluirMovimentacao(int chaveMovimentacao, const std::string& chaveContas, int tipo);
  // The movements of the listed accounts' payments of that type (fees
  // included); answers how many went. A refused delete raises.
  int ExcluirMovimentacoesContas(const std::string& chaveContas, int tipo);

  static void Registrar(rest::Registros& registros);

 private:
  // Payment types, operations and settings, read once for the whole
  // request (a deposit run posts through one object).
  LeiturasMovimentos& Leituras();
  std::unique_ptr<LeiturasMovimentos> leituras_;
};

}  // namespace kvt::finance
