#pragma once
// The company's finance settings that decide where a settlement's bank
// movements go: the account's own bank account or the payment type's, the
// payment type under which a bank operation's fee is posted, and the
// operations of transfers between the company's accounts.

namespace kvt::core {
class RequestContext;
}

namespace kvt::finance {

struct ConfiguracaoMovimentos {
  bool contaBancariaDaContaReceber = false;
  bool contaBancariaDaContaPagar = false;
  int tipoPagamentoTaxas = 0;  // 0: fees are not posted
  // The bank operations of a transfer's two sides and of its fee.
  int operacaoTransferenciaDebito = 0;
  int operacaoTransferenciaCredito = 0;
  int operacaoTransferenciaTaxa = 0;
};

// The company's settings; all off when it has none.
ConfiguracaoMovimentos LerConfiguracaoMovimentos(core::RequestContext& ctx, int empresa);

}  // namespace kvt::finance
