/*
 * Registers the module class once and passes that same registration through four functions, one
 * per area of its methods.
 */
#include "commerce/invoices/server_nota_fiscal.h"

#include "rest/registros.h"

namespace kvt::commerce {

void TdmServerNotaFiscal::Registrar(rest::Registros& registros) {
  auto classe = registros.modulos.Registrar<TdmServerNotaFiscal>();
  RegistrarTransmissao(classe);
  RegistrarPedido(classe);
  RegistrarEventos(classe);
  RegistrarArquivo(classe);
}

}  // namespace kvt::commerce
