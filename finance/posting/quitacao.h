#pragma once
// Settling at posting: the payment row of an account whose instalment is
// already due, its card instalments or cheque, the account marked settled
// by its own payment, and the bank movements of that payment. All of it
// runs in the posting's transaction.
//
// This is the one-account case of paying (the account pays itself, for its
// whole total, alone): the general payment of several accounts, netting and
// its percentages belong to the payment module.

#include <memory>

#include <nlohmann/json.hpp>

#include "core/types/date_time.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::finance {

// Element `indice` of a card or cheque data array (one element per
// instalment); an element that is missing, null or holds no row is empty.
const nlohmann::ordered_json* DadosDaParcela(const nlohmann::ordered_json& dados, int indice);

class TBD_Financeiro;
class LeiturasMovimentos;

// The card instalments of one card operation (dataset JSON of card rows):
// kept on a condition document's instalment when `pre` (then `pagamento` is
// that instalment's key), else those of received payment `pagamento`. Kept
// rows of `condicaoDocumento` sent back with their keys are confirmed as
// they are. A refused save raises.
void LancarRecebimentoCartao(core::RequestContext& ctx, int empresa, int pagamento, const nlohmann::ordered_json& dados,
                             bool pre, int condicaoDocumento);

// The settlements of one posting: what they read of payment types, bank
// operations and the company's settings is read once per posting.
class QuitacaoLancamento {
 public:
  // `condicaoDocumento`: the condition document posted, whose kept card rows
  // and cheques its payments may take over.
  QuitacaoLancamento(core::RequestContext& ctx, int empresa, int condicaoDocumento);
  ~QuitacaoLancamento();

  // The payment row of account `conta` of the type, of payment type
  // `tipoPagamento`, with the instalment's card or cheque data (element of
  // its instalment, already picked). A card payment writes its card
  // instalments; a cheque payment turns the instalment's kept cheque into a
  // received one (only a cheque kept on an instalment of the condition; a
  // key without a row gives a new cheque). Answers the payment's key, 0 when
  // the row was not saved; missing card or cheque data and refused writes
  // raise.
  int LancarPagamento(int tipoConta, int conta, int tipoPagamento, double valor, int contaBancaria,
                      const nlohmann::ordered_json* dadosCartao, const nlohmann::ordered_json* dadosCheque);

  // Account `conta` (just saved, on its row) paid by its own payment for its
  // whole total on its due date: the payment row, status settled, the card
  // interest of its payment added, and the bank movement (with its bank
  // operation's fee) of a payment that is neither card nor cheque. Raises
  // when a step fails.
  void Quitar(TBD_Financeiro& conta, const nlohmann::ordered_json* dadosCartao,
              const nlohmann::ordered_json* dadosCheque);

 private:
  core::RequestContext& ctx_;
  int empresa_;
  int condicaoDocumento_;
  // Payment types, operations and settings, read once for all its rows.
  std::unique_ptr<LeiturasMovimentos> leituras_;
};

// One payment row of an account settled at once (also the batch settlement
// of card receivables uses it): QuitacaoLancamento::LancarPagamento alone.
int LancarPagamentoQuitacao(core::RequestContext& ctx, int empresa, int tipoConta, int conta, int tipoPagamento,
                            double valor, int contaBancaria, const nlohmann::ordered_json* dadosCartao,
                            const nlohmann::ordered_json* dadosCheque, int condicaoDocumento);

}  // namespace kvt::finance
