#pragma once
// The least finance needs to post a fleet posting: setting its posted
// flag (LLANCADO_FINANCEIRO) when an account of the posting is written.
// Registered only when nothing else answers for fleet postings yet, so the
// full handler (reversal included) takes its place wherever it is
// registered.

namespace kvt::fleet {

void RegistrarMarcacaoMinimaLancamentoFrota();

}  // namespace kvt::fleet
