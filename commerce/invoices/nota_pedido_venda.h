#pragma once
// An invoice drawn from items of a sales order. The client only chooses the
// items (by the order item's key); what the invoice says of each one
// (product, quantity, price, discounts, freight) is read from the stored
// order item, so that an invoice never states a sale other than the one
// recorded. An item of another order, or one already on an invoice that
// was not cancelled, is refused.

#include <vector>

#include <nlohmann/json.hpp>

namespace kvt::core {
class RequestContext;
}

namespace kvt::commerce {

// The order item keys a client selected, in its row order, from a dataset
// JSON (its CHAVE column) or from an array of objects carrying CHAVE. No
// row at all raises the message of an empty selection; a row without a
// whole-number key is refused.
std::vector<int> ItensSelecionadosPedido(const nlohmann::ordered_json& itens);

// Writes the new invoice of `pedido` with one item per key of `itens` (in
// that order), each linked to its order item, and the header's totals as
// the items' sums; answers the invoice key, or 0 when the last save of the
// totals was refused. Runs in the caller's transaction; every refusal
// raises TExcecoesWebService.
int GravarNotaFiscalPedidoVenda(core::RequestContext& ctx, int pedido, const std::vector<int>& itens);

}  // namespace kvt::commerce
