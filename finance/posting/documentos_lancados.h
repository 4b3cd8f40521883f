#pragma once
// A document is posted to finance once per account type until its posting
// is undone. TDOCUMENTOS_LANCADOS holds one row per (account type, origin
// kind, document) that has a posting, unique on the three, so that a second
// posting of the same document breaks the table's key however it was
// reached (two clients at once on a kind without a row of its own to lock,
// an in-process caller). The posting writes the row before its accounts;
// the undo removes it. A row left behind by accounts removed some other
// way (the generic delete of an unpaid account) is dropped by the next
// posting, which finds no account of it.

#include <string>
#include <vector>

namespace kvt::core {
class RequestContext;
}

namespace kvt::finance {

// Whether the origin names a document that is posted once: a kind past
// "Avulso" (which names none) and a key above zero.
bool DocumentoLancadoUmaVez(int tipoDocumentoOrigem, int chaveDocumentoOrigem);

// In the posting's transaction, after the document's lock: refuses a
// document that already has accounts of the type, naming them, and records
// its posting.
void RegistrarDocumentoLancado(core::RequestContext& ctx, int tipoConta, int tipoDocumentoOrigem,
                               int chaveDocumentoOrigem);
// In the undo's transaction: forgets the document's posting of the type.
void LiberarDocumentoLancado(core::RequestContext& ctx, int tipoConta, int tipoDocumentoOrigem,
                             int chaveDocumentoOrigem);

// "O pedido de venda 2 já foi lançado no financeiro (contas a receber 5 a
// 8); desfaça o lançamento antes de lançá-lo de novo." Keys in ascending
// order; runs of consecutive keys are written "5 a 8".
std::string MensagemDocumentoJaLancado(int tipoConta, int tipoDocumentoOrigem, int chaveDocumentoOrigem,
                                       const std::vector<int>& contas);

}  // namespace kvt::finance
