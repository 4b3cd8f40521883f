#pragma once
// Settling at posting: the payment row of an account whose instalment is
// already due, its card instalments or cheque, the account marked settled
// by its own payment, and the bank movements of that payment. All of it
// runs in the posting's transaction.
//
// This is the one-account case of paying (the account pays itself, for its
// whole total, alone): the general payment of several accounts, netting and
// its percentages belong to the payment module.

#include <nlohmann/json.hpp>

#include "core/types/date_time.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::finance {

// Element `indice` of a card or cheque data array (one element per
// instalment); an element that is missing, null or holds no row is empty.
const nlohmann::ordered_json* DadosDaParcela(const nlohmann::ordered_json& dados, int indice);

// The payment row of account `conta` of the type, of payment type
// `tipoPagamento`, with the instalment's card or cheque data (element of
// its instalment, already picked). A card payment writes its card
// instalments; a cheque payment turns the instalment's kept cheque into a
// received one (only a cheque kept on an instalment of `condicaoDocumento`;
// a key without a row gives a new cheque). Answers the payment's key, 0 when
// the row was not saved; missing card or cheque data and refused writes
// raise.
int LancarPagamentoQuitacao(core::RequestContext& ctx, int empresa, int tipoConta, int conta, int tipoPagamento,
                            double valor, int contaBancaria, const nlohmann::ordered_json* dadosCartao,
                            const nlohmann::ordered_json* dadosCheque, int condicaoDocumento);

// The card instalments of one card operation (dataset JSON of card rows):
// kept on a condition document's instalment when `pre` (then `pagamento` is
// that instalment's key), else those of received payment `pagamento`. Kept
// rows of `condicaoDocumento` sent back with their keys are confirmed as
// they are. A refused save raises.
void LancarRecebimentoCartao(core::RequestContext& ctx, int empresa, int pagamento, const nlohmann::ordered_json& dados,
                             bool pre, int condicaoDocumento);

// The account just posted, paid by its own payment rows for its whole
// total on `dataQuitacao`: status settled, the card interest of its
// payment added, and one bank movement per payment row that is neither card
// nor cheque. A refused save raises.
bool QuitarContaLancada(core::RequestContext& ctx, int tipoConta, int conta, core::DateTime dataQuitacao,
                        int contaBancaria);

}  // namespace kvt::finance
