#pragma once
// A document is posted to finance once per account type until its posting
// is undone. TDOCUMENTOS_LANCADOS holds one row per (account type, origin
// kind, document) that has a posting, unique on the three, so that a second
// posting of the same document breaks the table's key however it was
// reached (two clients at once on a kind without a row of its own to lock,
// an in-process caller). The posting writes the row before its accounts;
// the undo removes it. Whether a document is posted is what this table
// says, never a search of accounts by origin: the origin columns of an
// account are written only by the posting methods, and a row here stays
// until the posting is undone, or until its accounts are all gone some
// other way (deleted outside the server), when the next posting drops it.

#include <string>
#include <string_view>
#include <vector>

namespace kvt::core {
class RequestContext;
}

namespace kvt::finance {

// Whether the origin names a document that is posted once: a kind past
// "Avulso" (which names none) and a key above zero.
bool DocumentoLancadoUmaVez(int tipoDocumentoOrigem, int chaveDocumentoOrigem);

// Whether the document has a posting of accounts of the type.
bool DocumentoLancado(core::RequestContext& ctx, int tipoConta, int tipoDocumentoOrigem, int chaveDocumentoOrigem);

// In the posting's transaction, after the document's lock: refuses a
// document posted already, naming its accounts, and records its posting.
void RegistrarDocumentoLancado(core::RequestContext& ctx, int tipoConta, int tipoDocumentoOrigem,
                               int chaveDocumentoOrigem);
// In the undo's transaction: forgets the document's posting of the type.
void LiberarDocumentoLancado(core::RequestContext& ctx, int tipoConta, int tipoDocumentoOrigem,
                             int chaveDocumentoOrigem);

// What a posting closes: the rows it was made from (the document's payment
// condition, instalments and their link) change only by undoing it. Locks
// the document first, as a posting does, then raises "A manutenção da
// frota 5 foi lançada no financeiro (conta a pagar 9) e não pode ser
// alterada; desfaça o lançamento antes de alterá-la." when it is posted.
// A write of the document's own row (`tabelaEscrita` its table) leaves the
// lock to its own statement: the register is read without it and the
// answer is false (the writer reads it again after its write; see
// core::ExigirNaoLancado). True when read under the document's lock.
bool ExigirDocumentoNaoLancado(core::RequestContext& ctx, int tipoDocumentoOrigem, int chaveDocumentoOrigem,
                               std::string_view tabelaEscrita = {});

// "O pedido de venda 2 já foi lançado no financeiro (contas a receber 5 a
// 8); desfaça o lançamento antes de lançá-lo de novo." Keys in ascending
// order; runs of consecutive keys are written "5 a 8".
std::string MensagemDocumentoJaLancado(int tipoConta, int tipoDocumentoOrigem, int chaveDocumentoOrigem,
                                       const std::vector<int>& contas);

}  // namespace kvt::finance
