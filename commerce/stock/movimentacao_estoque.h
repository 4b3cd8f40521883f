#pragma once
// The one writer of the stock journal, called by the stock module over REST
// and, in their own request and transaction, by the documents that move
// stock: sales orders (kind 12), returns (15), inventories (11) and goods
// receipts (14).

#include <string>
#include <string_view>

#include "core/types/date_time.h"

namespace kvt::core {
class RequestContext;
class TKVTClientDataSet;
}

namespace kvt::commerce {

// How the refusals of a movement's quantity name it.
inline constexpr const char* kQuantidadeMovimentada = "A quantidade a movimentar";

struct MovimentoEstoque {
  core::DateTime dataHoraFiscal;  // the document's date; orders the entries
  int produto = 0;
  int subestoque = 0;
  int tipoDocumento = 0;  // a TOrigemDocumento ordinal: 11, 12, 14 or 15
  int itemDocumento = 0;
  int unidadeMedida = 0;
  double quantidade = 0;  // positive enters, negative leaves
  std::string numeroLote;
  std::string numeroSerie;
};

// Joins the transaction open on the request's connection or opens its own.
// An entry (or any inventory adjustment) is one row; an exit takes the
// oldest entries of that sub-stock, batch and serial first, one row per
// entry it uses, holding the product's sub-stock link locked so that two
// requests never take the same units. True when the whole quantity was
// placed; false when the entries ran out first (an own transaction then
// keeps nothing). A shortage in the sub-stock, a link held by another
// request, or a kind that does not move stock raise the REST error.
bool MovimentarEstoque(core::RequestContext& ctx, const MovimentoEstoque& movimento);

// The first step of a document that moves the stock of several products (a
// sale's finish or reversal, a return, a goods receipt, an inventory), taken
// after the document's own lock: the sub-stock link of every product and
// sub-stock its lines name (NCHPRODUTO and `colunaSubestoque`), made where
// missing, locked in the order of their keys before the first movement. Two
// documents that share products then run one after the other, instead of
// each holding a link the other waits for. The cursor is left on the first
// line.
void TravarEstoquesDasLinhas(core::RequestContext& ctx, core::TKVTClientDataSet& linhas,
                             std::string_view colunaSubestoque = "NCHSUBESTOQUE");

// Records labels printed for the product against its entries with labels
// still to print (in one sub-stock, every one for 0), oldest first; what is
// left over goes to the product's own count, replacing it.
bool ControlarImpressaoEtiquetas(core::RequestContext& ctx, int produto, int quantidadeImpressa, int subestoque);

}  // namespace kvt::commerce
