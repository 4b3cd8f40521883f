#pragma once
// What a return gives back is bounded by the document it comes from: a
// return takes back only products that document sold, each of its lines at
// most what was sold on it less what finished returns already took back;
// an abatement uses at most the credit its return has left and at most what
// is still open on the document it is abated from. The documents a return
// or an abatement may name are registered here, one row per origin kind.

namespace kvt::core {
class RequestContext;
}

namespace kvt::commerce {

// A return line as a write leaves it, in place of its stored row (key 0 for
// a new one).
struct ItemDevolvido {
  int chave = 0;
  int produto = 0;
  int itemOrigem = 0;  // the origin document's line it names; 0 for none
  double quantidade = 0;
};

// The document a return comes from (kind and key; key 0 for none): the one
// its header names, or else the sale whose lines its lines name (a header
// emptied behind the server's back binds nothing loose: its lines still
// name their sale, and lines of another document than the header's are
// refused). `alterado`, when given, is a line being written.
struct DocumentoDevolvido {
  int tipo = 0;
  int documento = 0;
};
DocumentoDevolvido OrigemDaDevolucao(core::RequestContext& ctx, int devolucao, const ItemDevolvido* alterado);

// A line naming a sale's line binds its return to that sale: a return
// whose header names no document is made the sale's. A header naming
// another document is refused by ExigirDevolucaoDentroDaOrigem.
void VincularDevolucaoAVenda(core::RequestContext& ctx, int devolucao, int itemOrigem);

// Refuses, naming the line, the quantities and what is left, a return whose
// lines take back more than its origin document sold. `alterado`, when
// given, is the line being written. With `travarOrigem` the origin
// document's row is locked first (the finish): two returns of one sale then
// decide one after the other. A return that names no origin document is not
// bounded.
void ExigirDevolucaoDentroDaOrigem(core::RequestContext& ctx, int devolucao, const ItemDevolvido* alterado,
                                   bool travarOrigem);

// The credit one unit of a return line gives: what the sale charged for it
// (the sale line's total, after its own discount and its share of the
// order's, over its quantity); for a line naming no sale line, the lowest
// of the sale's lines of that product; for a return of no sale at all, the
// value the client wrote but never above the product's selling price in
// force in its shop price table (0 without one).
double ValorUnitarioDevolvido(core::RequestContext& ctx, const DocumentoDevolvido& origem, int produto,
                              int itemOrigem, double valorInformado);

// The first finished return of the document (`tipoDocumento`, `documento`),
// counted by the sale its lines name as well as by its header; 0 when none.
int DevolucaoFinalizadaDoDocumento(core::RequestContext& ctx, int tipoDocumento, int documento);

// Refuses, naming the return, to reverse or reopen a sale a finished return
// took goods back from: they would come back to stock twice. `acao` ends
// the sentence ("o pedido não pode ser estornado").
void ExigirSemDevolucaoFinalizada(core::RequestContext& ctx, int tipoDocumento, int documento, const char* acao);

// An abatement of `valor` on the document (`tipoDocumento`, `documento`),
// row `abatimento` (0 for a new one): the document's row is locked and the
// value refused when it passes what is still unpaid of the document (its
// total before abatements, less what its receivables were paid, less the
// other abatements on it).
void ExigirValorEmAbertoDocumento(core::RequestContext& ctx, int abatimento, int tipoDocumento, int documento,
                                  double valor);

}  // namespace kvt::commerce
