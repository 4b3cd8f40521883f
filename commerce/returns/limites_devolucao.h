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

// Refuses, naming the line, the quantities and what is left, a return whose
// lines take back more than its origin document sold. `alterado`, when
// given, is the line being written. With `travarOrigem` the origin
// document's row is locked first (the finish): two returns of one sale then
// decide one after the other. A return that names no origin document is not
// bounded.
void ExigirDevolucaoDentroDaOrigem(core::RequestContext& ctx, int devolucao, const ItemDevolvido* alterado,
                                   bool travarOrigem);

// The first finished return of the document (`tipoDocumento`, `documento`);
// 0 when none. A sale with one is not reversed: its goods came back once.
int DevolucaoFinalizadaDoDocumento(core::RequestContext& ctx, int tipoDocumento, int documento);

// An abatement of `valor` on the document (`tipoDocumento`, `documento`),
// row `abatimento` (0 for a new one): the document's row is locked and the
// value refused when it passes what the document still has open (its total
// less the other abatements on it).
void ExigirValorEmAbertoDocumento(core::RequestContext& ctx, int abatimento, int tipoDocumento, int documento,
                                  double valor);

}  // namespace kvt::commerce
