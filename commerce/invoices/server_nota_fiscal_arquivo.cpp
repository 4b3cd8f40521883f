#include "commerce/invoices/server_nota_fiscal.h"

#include "core/errors/excecoes_web_service.h"

namespace kvt::commerce {

std::string TdmServerNotaFiscal::XMLNFe(int) { throw core::TExcecoesWebService("XMLNFe não implementado."); }

std::string TdmServerNotaFiscal::XMLCancelamentoNFe(int) {
  throw core::TExcecoesWebService("XMLCancelamentoNFe não implementado.");
}

std::string TdmServerNotaFiscal::XMLCCe(int) { throw core::TExcecoesWebService("XMLCCe não implementado."); }

rest::ResultadoRest TdmServerNotaFiscal::XMLsNotasFiscaisPeriodo(int, core::DateTime, core::DateTime) {
  throw core::TExcecoesWebService("XMLsNotasFiscaisPeriodo não implementado.");
}

bool TdmServerNotaFiscal::GravarXMLBD(int) { throw core::TExcecoesWebService("GravarXMLBD não implementado."); }

bool TdmServerNotaFiscal::EnviarEmailNFe(int, const std::string&) {
  throw core::TExcecoesWebService("EnviarEmailNFe não implementado.");
}

bool TdmServerNotaFiscal::EnviarEmailCancelamentoNFe(int, const std::string&) {
  throw core::TExcecoesWebService("EnviarEmailCancelamentoNFe não implementado.");
}

bool TdmServerNotaFiscal::EnviarEmailCCe(int, const std::string&) {
  throw core::TExcecoesWebService("EnviarEmailCCe não implementado.");
}

void TdmServerNotaFiscal::RegistrarArquivo(rest::ClasseModulo<TdmServerNotaFiscal>& classe) {
  using M = TdmServerNotaFiscal;
  classe.Metodo<&M::XMLNFe>("XMLNFe")
      .Metodo<&M::XMLCancelamentoNFe>("XMLCancelamentoNFe")
      .Metodo<&M::XMLCCe>("XMLCCe")
      .Metodo<&M::XMLsNotasFiscaisPeriodo>("XMLsNotasFiscaisPeriodo")
      .Metodo<&M::GravarXMLBD>("GravarXMLBD")
      .Metodo<&M::EnviarEmailNFe>("EnviarEmailNFe")
      .Metodo<&M::EnviarEmailCancelamentoNFe>("EnviarEmailCancelamentoNFe")
      .Metodo<&M::EnviarEmailCCe>("EnviarEmailCCe");
}

}  // namespace kvt::commerce
