#include "commerce/invoices/server_nota_fiscal.h"

#include "core/errors/excecoes_web_service.h"

namespace kvt::commerce {

bool TdmServerNotaFiscal::UpdateCancelarNotaFiscal(int, const std::string&) {
  throw core::TExcecoesWebService("CancelarNotaFiscal não implementado.");
}

bool TdmServerNotaFiscal::UpdateGravarDadosCancelamentoNFe(int, core::DateTime, const std::string&,
                                                           const std::string&, const std::string&,
                                                           const std::string&) {
  throw core::TExcecoesWebService("GravarDadosCancelamentoNFe não implementado.");
}

bool TdmServerNotaFiscal::UpdateCartaCorrecaoNotaFiscal(int, const std::string&) {
  throw core::TExcecoesWebService("CartaCorrecaoNotaFiscal não implementado.");
}

bool TdmServerNotaFiscal::UpdateGravarDadosCCe(int, core::DateTime, const std::string&, int, const std::string&,
                                               const std::string&) {
  throw core::TExcecoesWebService("GravarDadosCCe não implementado.");
}

int TdmServerNotaFiscal::UpdateInutilizarNumeracaoNFe(int, const std::string&, int, int, int, int, int) {
  throw core::TExcecoesWebService("InutilizarNumeracaoNFe não implementado.");
}

std::string TdmServerNotaFiscal::ConsultarNFe(int, const std::string&) {
  throw core::TExcecoesWebService("ConsultarNFe não implementado.");
}

void TdmServerNotaFiscal::RegistrarEventos(rest::ClasseModulo<TdmServerNotaFiscal>& classe) {
  using M = TdmServerNotaFiscal;
  classe.Metodo<&M::UpdateCancelarNotaFiscal>("UpdateCancelarNotaFiscal")
      .Metodo<&M::UpdateGravarDadosCancelamentoNFe>("UpdateGravarDadosCancelamentoNFe")
      .Metodo<&M::UpdateCartaCorrecaoNotaFiscal>("UpdateCartaCorrecaoNotaFiscal")
      .Metodo<&M::UpdateGravarDadosCCe>("UpdateGravarDadosCCe")
      .Metodo<&M::UpdateInutilizarNumeracaoNFe>("UpdateInutilizarNumeracaoNFe")
      .Metodo<&M::ConsultarNFe>("ConsultarNFe");
}

}  // namespace kvt::commerce
