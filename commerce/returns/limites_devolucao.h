#pragma once
// What a return gives back is bounded by the document it comes from: a
// return takes back only products that document sold, each of its lines at
// most what was sold on it less what finished returns already took back,
// for the customer and company that document was sold to; its credit is
// what the sale charged for those units, to the cent; an abatement uses at
// most the credit its return has left, on a document of the return's own
// customer and company, and at most what is still open there. The
// documents a return or an abatement may name are registered here, one row
// per origin kind.

#include <vector>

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

// Whom a credit belongs to: a return's customer and company (0 for none),
// or those of the document it is abated from.
struct TitularCredito {
  int cliente = 0;
  int empresa = 0;
};

// The return's stored customer and company.
TitularCredito TitularDaDevolucao(core::RequestContext& ctx, int devolucao);

// The document the lines of the return name (their sale), whatever its
// header says; none when no line names a sale's line.
DocumentoDevolvido OrigemPelasLinhas(core::RequestContext& ctx, int devolucao, const ItemDevolvido* alterado);

// Refuses, naming both, a return (key 0 for a new one) of `titular` whose
// origin document was sold to another customer or by another company: a
// credit belongs to the sale's customer. An origin that is not found, or of
// no registered kind, is left to the other checks.
void ExigirTitularDaOrigem(core::RequestContext& ctx, int devolucao, const DocumentoDevolvido& origem,
                           const TitularCredito& titular);

// Refuses, naming the abatement and its return, to give the document
// (`tipoDocumento`, `documento`) another customer or company than that of
// the credits already abated from it.
void ExigirAbatimentosDoTitular(core::RequestContext& ctx, int tipoDocumento, int documento,
                                const TitularCredito& titular);

// What each line of a return credits, computed from its sale as it stands,
// in the order of the lines' keys: a line naming a sale line is worth that
// line's total over its quantity for each unit (`unitario`), and credits
// that share rounded to the cent (half away from zero), never more than
// what the finished returns before it left of the line, and the units that
// complete the line take all that is left; another line of a sale is
// worth the sale's lowest unit value of its product, any other line the
// value the client wrote within the product's price (ValorUnitarioDevolvido),
// its total rounded to the cent. `gravado` is the line's stored total
// (`semTotal` when NULL).
struct CreditoLinha {
  int chave = 0;
  double unitario = 0;
  double total = 0;
  double unitarioGravado = 0;
  double gravado = 0;
  bool semTotal = false;
};
std::vector<CreditoLinha> CreditosDaDevolucao(core::RequestContext& ctx, int devolucao);

// The credit a finished return gives, computed from its sale whatever it
// stored: each line at most what CreditosDaDevolucao gives it (a credit
// stored before that rule, priced by the client, counts only what the sale
// charged).
double CreditoDaDevolucao(core::RequestContext& ctx, int devolucao);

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

// An abatement of `valor` from the credit of `devolucao` (whose customer
// and company are `titular`) on the document (`tipoDocumento`,
// `documento`), row `abatimento` (0 for a new one): the document's row is
// locked, a document of another customer or company refused, and the
// value refused when it passes what is still unpaid of the document (its
// total before abatements, less what its receivables were paid, less the
// other abatements on it).
void ExigirValorEmAbertoDocumento(core::RequestContext& ctx, int abatimento, int devolucao,
                                  const TitularCredito& titular, int tipoDocumento, int documento, double valor);

}  // namespace kvt::commerce
