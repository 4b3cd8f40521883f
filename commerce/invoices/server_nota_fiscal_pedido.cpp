#include "commerce/invoices/server_nota_fiscal.h"

#include "core/errors/excecoes_web_service.h"

namespace kvt::commerce {

int TdmServerNotaFiscal::UpdateGerarNotaFiscalPedidoVenda(int, const nlohmann::json&, bool, bool) {
  throw core::TExcecoesWebService("GerarNotaFiscalPedidoVenda não implementado.");
}

void TdmServerNotaFiscal::RegistrarPedido(rest::ClasseModulo<TdmServerNotaFiscal>& classe) {
  using M = TdmServerNotaFiscal;
  classe.Metodo<&M::UpdateGerarNotaFiscalPedidoVenda>("UpdateGerarNotaFiscalPedidoVenda");
}

}  // namespace kvt::commerce
