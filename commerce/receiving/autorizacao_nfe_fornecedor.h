#pragma once
// A supplier's note is a purchase only when the tax authority authorised
// it. The protocol it carries is the authority's only when the authority
// says so: key, environment and digest are all computable by anyone. So
// the note must carry an authorisation (status 100, or 150 out of time) of
// its own, and the server asks the authority, by access key with the
// company's certificate, whether it holds that authorisation. When the
// authority cannot be asked (no answer, no certificate), the receipt is
// stored marked as not confirmed (LNFE_CONFIRMADA_SEFAZ = 0) and confirmed
// later by ConfirmarNFeRecebimento; when it answers otherwise (cancelled,
// denied, another protocol) nothing is stored.

#include <string>
#include <string_view>

namespace kvt::core {
class RequestContext;
}
namespace kvt::nfe {
class NotaFiscal;
}

namespace kvt::commerce {

// Refuses, with a sentence naming what is missing, a note without a
// protocol, with one that is not of its own key, environment and digest,
// or with one that is not an authorisation.
void ExigirAutorizacaoDaNota(const nfe::NotaFiscal& nota);

struct ConfirmacaoSefaz {
  bool confirmada = false;
  std::string xml;     // what to keep: the nfeProc with the authority's protocol once confirmed
  std::string motivo;  // why it could not be confirmed now
};

// Asks the authority about the note of `nfeProc` (the verified note with
// the protocol it carries) with the certificate of company `empresa`.
// Refuses (REST error) when the authority answers that it does not hold
// that authorisation; an authority that cannot be asked leaves it not
// confirmed, `xml` the note as it came.
ConfirmacaoSefaz ConfirmarComSefaz(core::RequestContext& ctx, int empresa, std::string_view nfeProc);

// Writes the authority's word into the receipt `recebimento` (in the
// caller's transaction): confirmed now, or not confirmed.
void GravarConfirmacaoSefaz(core::RequestContext& ctx, int recebimento, const ConfirmacaoSefaz& confirmacao);

// The later confirmation of an imported receipt not confirmed at import:
// asks the authority now with the certificate of the company the note is
// addressed to. True when it is (or was already) confirmed; a REST error
// when the authority cannot be asked (it stays not confirmed) or answers
// otherwise.
bool ConfirmarNFeRecebimento(core::RequestContext& ctx, int recebimento);

}  // namespace kvt::commerce
