#pragma once
// The road of an invoice to the tax authority, from the server or from a
// client that signed and sent it itself.
//
// An invoice goes through three states: open (editable), pending (its
// signed document, key and LASSINADA committed: the document may be with
// the authority) and then transmitted (the authority's nfeProc stored with
// LTRANSMITIDA) or denied (the nfeProc with the denial protocol stored with
// LDENEGADA, NSTATUS_DENEGACAO and TMOTIVO_DENEGACAO). Both are final: a
// denied note is a document the company keeps, archived as an authorised
// one is, and its number is spent (the authority would answer any other
// note of that number as a duplicate), so it is never sent again.
//
// Once pending, the same signed document is the only one that may ever
// go: a new one would carry a new key for the same number, which the
// authority refuses as a duplicate. So a pending invoice is first
// consulted by its key; authorised there it is stored as if the batch
// result had said so, unknown there (217) its stored document is sent
// again, anything else leaves it pending.
//
// Two sends of one invoice never overlap: the send claims the invoice
// under its row lock (SELECT ... WITH LOCK in a short transaction) by
// writing how long the send may last (DTRANSMISSAO_ATE); a second send
// that finds the claim in force is refused at once instead of waiting for
// the first to reach the authority. The transaction ends before any
// contact with the authority, so no database transaction is held while the
// authority answers; the claim outlives a crashed server only until its
// time is over. Polling for the batch result is bounded so that the send
// always ends within its claim.
//
// Each step that the authority's answer depends on is committed before the
// next contact: the pending document before the send, the batch's receipt
// (TLOTES_NFE.TRECIBO) before polling, the authorised state before the
// archive file and the e-mail.

#include <string>

#include "commerce/invoices/montagem_nfe.h"
#include "core/types/date_time.h"

namespace kvt::core {
class RequestContext;
}
namespace kvt::nfe {
class TKVTNFe;
}

namespace kvt::commerce {

// Sends invoice `chave` (or settles a pending one) and stores it authorised
// and archived; answers the access key. A denial stores and archives it
// denied and raises a REST error saying so; a refusal raises the
// authority's reasons and leaves the invoice open; an outcome that is not known raises
// a REST error saying that the invoice is pending. Must not run inside a
// transaction the caller still wants to roll back: the pending document is
// committed, with whatever the connection's transaction holds, before the
// document leaves, because from then on its number is used.
std::string TransmitirNFe(core::RequestContext& ctx, int chave);

// Prepares invoice `chave`'s NF-e in `componente` (a new one from
// CriarComponenteNFe) exactly as its send does, short of sending: the
// company's certificate set, the document assembled from the invoice's
// rows, generated, signed and checked against the schema, its signature and
// the business rules. Nothing is stored. Each fault raises
// TExcecoesWebService with the message the clients know, so a caller can
// refuse, before anything is kept, an invoice that could never leave.
NFeMontada PrepararNFe(core::RequestContext& ctx, nfe::TKVTNFe& componente, int chave);

// The NF-e XML of invoice `chave`, generated and not signed; nothing is
// stored.
std::string GerarXMLNFe(core::RequestContext& ctx, int chave);

// Stores what a client that transmitted invoice `chave` itself sends back.
// A call without a key is refused: a batch's status is written only from
// the authority's confirmed answer for a note of the batch, never from
// `status`. The document `xml` is stored (authorised, or denied as the
// server keeps its own denials) and archived only when it reads safely, is
// this invoice's under that key (the company's CNPJ, the invoice's model,
// series and number, the company as emitter), carries a signature of the
// company's certificate and a protocol of its own key, environment and
// digest, of the server's own environment, and the authority, consulted by
// key, confirms that result under that protocol (confirmacao_sefaz.h): what
// is stored is the verified NFe element serialised from the parse, beside
// the protocol of the consultation, and what the signed note says (its
// emission moment among them), valid against the layout's schema. The
// document is read as DocumentoDoCliente reads it (a byte-order mark, the
// encoding its declaration names, comments, markup outside the root
// dropped, CDATA made text); an instruction inside it, anything in NFe
// but infNFe, infNFeSupl and the Signature, and anything but SignedInfo,
// SignatureValue and KeyInfo in its signature are refused, each named. An
// invoice the authority decided keeps what it has. True
// when this call stored it; false when the invoice keeps
// that very result already (a repeat, which is no failure). A refusal
// raises, and nothing is written.
bool GravarDadosTransmissaoNFe(core::RequestContext& ctx, int chave, int status, const std::string& chaveAcesso,
                               const std::string& xml);

}  // namespace kvt::commerce
