#pragma once
// The company's finance settings that decide where a settlement's bank
// movements go: the account's own bank account or the payment type's, and
// the payment type under which a bank operation's fee is posted.

namespace kvt::core {
class RequestContext;
}

namespace kvt::finance {

struct ConfiguracaoMovimentos {
  bool contaBancariaDaContaReceber = false;
  bool contaBancariaDaContaPagar = false;
  int tipoPagamentoTaxas = 0;  // 0: fees are not posted
};

// The company's settings; all off when it has none.
ConfiguracaoMovimentos LerConfiguracaoMovimentos(core::RequestContext& ctx, int empresa);

}  // namespace kvt::finance
