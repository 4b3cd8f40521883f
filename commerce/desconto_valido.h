#pragma once
// The one check of a discount a client gives to a document's line or to
// the whole document (orders, receipts): a percentage (kind 0) from 0 to
// 100, a value (kind 1) from 0 to what the discount applies to. Other
// kinds are left to the caller's own refusal.

namespace kvt::commerce {

void ExigirDescontoValido(int tipo, double desconto, double valorDescontavel);

}  // namespace kvt::commerce
