#pragma once
// Rows that hang from a document a method finishes or closes (its sellers,
// its payment condition and instalments, the link between them): once the
// document is finished they are what its stock, receivables and
// commissions were made from, and only the methods that undo the finish
// may change them. Each area registers, beside its table classes, the
// documents it finishes (by their origin code) and the tables whose rows
// name such a document; every door that writes a row (the generic insert,
// update and delete, the dependants of ControlarExclusao, the executed
// statements, the table objects of business methods) meets the same
// refusal, the document's own sentence. The tables whose every row is a
// record of a state (a period's closing, a commission closing) are the
// other half of this register: TabelasEstado in colunas_estado.h.
//
// A document posted to finance, of whatever kind, is closed the same way
// for the rows its posting was made from (its payment condition, its
// instalments, their link to it) from its posting until its undo: the
// tables registered as closed by the posting, and the one check of the
// posting register that finance registers.
//
// The document's own row and its lines (values, quantities, items, the
// supplier or customer, dates, company) are what its posting read: they
// are closed the same way from its posting until its undo, whatever the
// kind's own rules say of them otherwise (RegistrarLinhasLancadas; finance
// registers them from its register of posted kinds).
//
// All of it passes while an EscritaDeEstado is open: the method that
// finishes or undoes a document writes them.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/types/value.h"

namespace kvt::core {

class RequestContext;

// A document by its origin code (TTipoDocumento) and key.
struct DocumentoOrigem {
  int origem = 0;
  int chave = 0;
};

// Raises the document's own refusal when it is finished or closed; takes
// the document's lock when it says so, so that its finish waits.
using ExigirAberto = std::function<void(RequestContext& ctx, int chave)>;

// The documents a row names, given its values of the registered columns
// (in their order; null when the row has none).
using DocumentosDaLinha = std::function<std::vector<DocumentoOrigem>(RequestContext& ctx, const std::vector<Value>&)>;

// The usual reading: a row that names its document by two columns, the
// origin code and the key (NORIGEM_DOCUMENTO, NDOCUMENTO).
std::vector<DocumentoOrigem> OrigemEDocumento(RequestContext& ctx, const std::vector<Value>& linha);

// Raises the posting's refusal when the document (origin code, key) is
// posted to finance. It takes the document's lock first, so that a posting
// waits, and answers true; but when `tabelaEscrita` (the table whose row
// `chave` the caller's write changes next; empty for none) holds the
// document's own row, and the transaction has not locked it yet, the
// write's own statement takes that lock: the register is read here without
// it and the answer is false, and the caller reads the register again once
// its write holds the row (ConfirmarLancamentosDaEscrita).
using ExigirNaoLancado =
    std::function<bool(RequestContext& ctx, int origem, int chave, std::string_view tabelaEscrita)>;

void RegistrarDocumentoFechavel(int origem, ExigirAberto exigir);
void RegistrarFechamentoDoLancamento(ExigirNaoLancado exigir);
// `fechadaPeloLancamento`: the document's posting closes the rows too.
void RegistrarTabelaDeDocumento(std::string_view tabela, std::vector<std::string> colunas, DocumentosDaLinha documentos,
                                bool fechadaPeloLancamento = false);

// Rows a posting read: a row of `tabela` whose `coluna` names a posted
// document of kind `origem` (CHAVE for the document's own row) takes no
// insert, no change (but to the `livres` columns, which the posting did
// not read: a note, a contract's printing) and no delete until the posting
// is undone. A table may
// be registered for several kinds (a package sale's item is a document of
// its own and a line of its sale); registering the same pair again changes
// nothing.
void RegistrarLinhasLancadas(std::string_view tabela, std::string_view coluna, int origem,
                             std::vector<std::string> livres = {});

// The registered tables, upper-case, in name order.
std::vector<std::string> TabelasDeDocumento();
// The tables registered by RegistrarLinhasLancadas, upper-case, in name order.
std::vector<std::string> TabelasLancadas();

// The document itself, for a write to what its posting was made from:
// refused when finished or closed by its kind's own rule, or posted.
void ExigirDocumentoAberto(RequestContext& ctx, int origem, int chave);
// The stored row `chave` of `tabela`: every document it names is open.
// The check of a deletion, and of a method that rewrites the row by its
// own statements.
void ExigirLinhaDeDocumentoAberto(RequestContext& ctx, std::string_view tabela, int chave);

// A delta about to be inserted (chave 0) or to update the row `chave`: the
// documents the new values name must be open; an update of a row whose
// document is finished passes only when it gives every field the value
// the row stores (a client saving a whole row it read).
// An update (`aConfirmar` given) of a document's own row checks its
// posting without locking the row first: the documents it leaves there are
// read again by ConfirmarLancamentosDaEscrita after the update.
void ConferirDocumentoDaEscrita(RequestContext& ctx, std::string_view tabela, int chave,
                                const nlohmann::ordered_json& campos,
                                std::vector<DocumentoOrigem>* aConfirmar = nullptr);

// After the update that holds their rows: a document posted between the
// check and the write raises TExcecaoConflito (the call runs again, and its
// check then answers with the posting's refusal).
void ConfirmarLancamentosDaEscrita(RequestContext& ctx, const std::vector<DocumentoOrigem>& documentos);

}  // namespace kvt::core
