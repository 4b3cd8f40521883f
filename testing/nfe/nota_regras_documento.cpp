#include "testing/nfe/nota_regras_documento.h"

#include <string>

#include "nfe/model/fiscal/montar_chave.h"
#include "testing/nfe/nota_regras.h"

namespace kvt::teste {

void ComporChaveAcesso(nfe::TNFe& nfe) {
  const nfe::TIde& ide = nfe.Ide;
  const std::string chave = nfe::MontarChaveAcesso(ide.cUF, ide.dEmi, nfe.Emit.CNPJCPF, ide.serie, ide.nNF,
                                                   std::stoi(nfe::TipoEmissaoToStr(ide.tpEmis)), ide.cNF, ide.modelo);
  nfe.infNFe.ID = "NFe" + chave;
  nfe.Ide.cDV = chave.back() - '0';
}

void AjustarDocumentoSemQuebras(nfe::TNFe& nfe, core::DateTime agora) {
  // The settings' default environment: the tests run against homologation.
  nfe.Ide.tpAmb = nfe::taHomologacao;
  // A registration that São Paulo's check digits accept.
  nfe.Emit.IE = "110.042.490.114";
  // A consumer note is sent as the sale happens, within five minutes.
  if (nfe.Ide.modelo == 65) nfe.Ide.dEmi = agora - core::DateTime::kMinute;
  ComporChaveAcesso(nfe);
}

}  // namespace kvt::teste
