#pragma once
// The bank-movement module: posts what a settlement, a cheque or a card
// instalment moved on the company's bank accounts, with the fee of the bank
// operation, and deletes a payment's movements when the payment is undone.
// The payment, card and cheque modules create it inside their own request,
// so that it works in their transaction.

#include <string>

#include "core/types/date_time.h"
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
  bool LancarMovimentacaoDocumento(int chaveConta, int tipo, int chaveCheque, int chaveLancamentoCartao,
                                   core::DateTime dataHoraMovimentacao);
  bool LancarMovimentacaoConta(int tipo, int chaveConta, core::DateTime dataHoraMovimentacao);
  bool LancarMovimentacaoCheque(int tipo, int chaveCheque, core::DateTime dataHoraMovimentacao);
  bool LancarMovimentacaoCartao(int tipo, int chaveLancamentoCartao, core::DateTime dataHoraMovimentacao);

  // One movement by key, or every movement that posted the payments of the
  // listed accounts of the type; false when nothing was deleted.
  bool ExcluirMovimentacao(int chaveMovimentacao, const std::string& chaveContas, int tipo);
  // The movements of the listed accounts' payments of that type (fees
  // included); answers how many went. A refused delete raises.
  int ExcluirMovimentacoesContas(const std::string& chaveContas, int tipo);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::finance
