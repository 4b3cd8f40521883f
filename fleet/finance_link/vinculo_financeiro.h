#pragma once
// What finance calls back into the fleet: the posted flags of the fleet's
// documents, undoing a fleet posting or a verified trip, the cashier's
// open box of a trip sheet for cash payments, the removal of a payment's
// cash movements and the fleet postings finance creates. Registered once
// at start in finance's origin registry; every handler runs in the
// caller's transaction.

namespace kvt::core {
class RequestContext;
}

namespace kvt::fleet {

void RegistrarVinculoFinanceiro();

// Deletes the stored cash movements of one origin document; a movement of
// a closed box or of a sheet whose cash is closed is refused with the
// system's message and nothing is deleted.
bool CancelarMovimentacoesCaixaDocumento(core::RequestContext& ctx, int tipoDocumento, int chaveDocumento);

}  // namespace kvt::fleet
