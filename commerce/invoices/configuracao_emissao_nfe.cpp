/*
 * Keeps the issuing settings of the whole process behind one mutex: they are replaced whole, and
 * readers get a copy that later changes do not touch.
 */
#include "commerce/invoices/configuracao_emissao_nfe.h"

#include <mutex>
#include <utility>

namespace kvt::commerce {
namespace {

std::mutex& MutexConfiguracao() {
  static std::mutex m;
  return m;
}

// Use the reference only while holding the mutex, as both callers do.
ConfiguracaoEmissaoNFe& Atual() {
  static ConfiguracaoEmissaoNFe atual;
  return atual;
}

}  // namespace

void DefinirConfiguracaoEmissaoNFe(ConfiguracaoEmissaoNFe configuracao) {
  const std::lock_guard trava(MutexConfiguracao());
  Atual() = std::move(configuracao);
}

ConfiguracaoEmissaoNFe ConfiguracaoEmissaoNFeAtual() {
  const std::lock_guard trava(MutexConfiguracao());
  return Atual();
}

nfe::TnfeTipoAmbiente AmbienteNFe(bool baseTeste) { return baseTeste ? nfe::taHomologacao : nfe::taProducao; }

nfe::TnfeTipoAmbiente AmbienteDoServidor() { return AmbienteNFe(ConfiguracaoEmissaoNFeAtual().baseTeste); }

}  // namespace kvt::commerce
