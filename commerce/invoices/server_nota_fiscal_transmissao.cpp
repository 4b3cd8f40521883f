#include "commerce/invoices/server_nota_fiscal.h"

#include "core/errors/excecoes_web_service.h"

namespace kvt::commerce {

bool TdmServerNotaFiscal::UpdateTransmitirNotaFiscal(int) {
  throw core::TExcecoesWebService("TransmitirNotaFiscal não implementado.");
}

std::string TdmServerNotaFiscal::UpdateGerarXMLNFe(int) {
  throw core::TExcecoesWebService("GerarXMLNFe não implementado.");
}

bool TdmServerNotaFiscal::UpdateGravarDadosTransmissao(int, core::DateTime, int, const std::string&,
                                                       const std::string&) {
  throw core::TExcecoesWebService("GravarDadosTransmissao não implementado.");
}

int TdmServerNotaFiscal::UpdateCriarLoteNFe(int) { throw core::TExcecoesWebService("CriarLoteNFe não implementado."); }

int TdmServerNotaFiscal::ProximoNumeroNFe(int, int, int) {
  throw core::TExcecoesWebService("ProximoNumeroNFe não implementado.");
}

bool TdmServerNotaFiscal::AssinarNotaFiscal(int) { return false; }

void TdmServerNotaFiscal::RegistrarTransmissao(rest::ClasseModulo<TdmServerNotaFiscal>& classe) {
  using M = TdmServerNotaFiscal;
  classe.Metodo<&M::UpdateTransmitirNotaFiscal>("UpdateTransmitirNotaFiscal")
      .Metodo<&M::UpdateGerarXMLNFe>("UpdateGerarXMLNFe")
      .Metodo<&M::UpdateGravarDadosTransmissao>("UpdateGravarDadosTransmissao")
      .Metodo<&M::UpdateCriarLoteNFe>("UpdateCriarLoteNFe")
      .Metodo<&M::ProximoNumeroNFe>("ProximoNumeroNFe")
      .Metodo<&M::AssinarNotaFiscal>("AssinarNotaFiscal");
}

}  // namespace kvt::commerce
