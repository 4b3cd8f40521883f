#include "commerce/registro_comercio.h"

#include "commerce/fiscal/server_fiscal.h"
#include "commerce/fiscal/tabelas_fiscais.h"
#include "commerce/invoices/notas_fiscais.h"
#include "commerce/products/produtos.h"
#include "commerce/receiving/recebimentos.h"
#include "commerce/receiving/server_recebimento.h"
#include "commerce/stock/estoques.h"
#include "commerce/stock/server_estoque.h"
#include "rest/registros.h"

namespace kvt::commerce {

void RegistrarComercio(rest::Registros& registros) {
  core::RegistroTabelas& tabelas = registros.tabelas;
  RegistrarTabelasFiscais(tabelas);
  RegistrarProdutos(tabelas);
  RegistrarEstoques(tabelas);
  RegistrarNotasFiscais(tabelas);
  RegistrarRecebimentos(tabelas);
  TdmServerFiscal::Registrar(registros);
  TdmServerEstoque::Registrar(registros);
  TdmServerRecebimentoProdutos::Registrar(registros);
}

}  // namespace kvt::commerce
