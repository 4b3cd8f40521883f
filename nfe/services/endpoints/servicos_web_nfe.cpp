/*
 * Finds entries in the constant service table and derives the namespace, SOAP action and schema
 * names used with a service.
 */
#include "nfe/services/endpoints/servicos_web_nfe.h"

#include "core/text/ascii.h"
#include "nfe/model/codes/layouts.h"

namespace kvt::nfe {

std::optional<ServicoWebNFe> ServicoWebDaChave(std::string_view chaveTabela) {
  for (const ServicoWebNFe& servico : kServicosWebNFe) {
    // The returned copy holds views of string literals, so it stays valid for the whole run.
    if (core::EqualsIgnoreAsciiCase(servico.chaveTabela, chaveTabela)) return servico;
  }
  return std::nullopt;
}

std::string NamespaceServico(std::string_view servico) {
  return std::string(kNamespaceNFe) + "/wsdl/" + std::string(servico);
}

std::string SoapActionServico(const ServicoWebNFe& servico) {
  // No separator is added because each operation in the table begins with "/".
  return NamespaceServico(servico.servico) + std::string(servico.operacao);
}

std::string NomeServicoParaSchemaNFe(std::string_view nomeServico) {
  bool ok = false;
  const TLayOut layout = ServicoToLayOut(ok, nomeServico);
  return ok ? SchemaNFeToStr(LayOutToSchema(layout)) : std::string{};
}

}  // namespace kvt::nfe
