/*
 * Installs a handler for finance origin 3 whose MarcarLancado opens a fleet posting and saves its
 * posted flag, unless that origin already has one.
 */
#include "fleet/vehicles/marcacao_lancamento_frota_minima.h"

#include "core/errors/excecoes_web_service.h"
#include "finance/origins/origens_documento.h"
#include "fleet/vehicles/frota.h"

namespace kvt::fleet {

void RegistrarMarcacaoMinimaLancamentoFrota() {
  constexpr int kOrigemUtilizacaoFrota = 3;
  const finance::ManipuladorOrigem* existente = finance::Origens().Encontrar(kOrigemUtilizacaoFrota);
  if (existente && existente->MarcarLancado) return;
  // Copying the existing handler keeps whatever else it had set; only MarcarLancado is added
  // before it is registered again.
  finance::ManipuladorOrigem manipulador = existente ? *existente : finance::ManipuladorOrigem{};
  manipulador.MarcarLancado = [](core::RequestContext& ctx, int documento, bool lancado) {
    const auto lancamento = core::AbrirTabela<TBD_LancamentosFrota>(ctx, documento);
    // A record in insert mode means that no posting with this number was found.
    if (documento <= 0 || lancamento->Inserindo()) {
      throw core::TExcecoesWebService("O lançamento da frota Nº %d não foi encontrado.", documento);
    }
    lancamento->SetLancadoFinanceiro(lancado);
    return lancamento->Gravar();
  };
  finance::Origens().Registrar(kOrigemUtilizacaoFrota, std::move(manipulador));
}

}  // namespace kvt::fleet
