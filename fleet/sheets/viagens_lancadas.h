#pragma once
// A verified trip is posted once: TVIAGENS_LANCADAS holds one row per trip
// that has its fleet posting (unique on the trip), so that a second posting
// of the same trip breaks the table's key however it was reached. The row
// goes with the posting (cascade) or when the trip is freed.

namespace kvt::core {
class RequestContext;
}

namespace kvt::fleet {

// Records that `viagem` is posted by `lancamento`, in the open transaction.
void RegistrarViagemLancada(core::RequestContext& ctx, int viagem, int lancamento);
// Forgets the trip's posting, in the open transaction.
void LiberarViagemLancada(core::RequestContext& ctx, int viagem);

}  // namespace kvt::fleet
