/*
 * Fills the caller's registry with the commerce area, first its table classes, then its server
 * method classes, and ends with a sales order registration that takes no registry.
 */
#include "commerce/registro_comercio.h"

#include "commerce/fiscal/server_fiscal.h"
#include "commerce/fiscal/tabelas_fiscais.h"
#include "commerce/inventory/inventarios.h"
#include "commerce/inventory/server_inventario.h"
#include "commerce/invoices/notas_fiscais.h"
#include "commerce/invoices/server_nota_fiscal.h"
#include "commerce/products/produtos.h"
#include "commerce/receiving/recebimentos.h"
#include "commerce/receiving/server_recebimento.h"
#include "commerce/returns/devolucoes.h"
#include "commerce/returns/server_devolucoes.h"
#include "commerce/sales/pedidos_venda.h"
#include "commerce/sales/server_pedido_venda.h"
#include "commerce/services/server_pessoas_documento.h"
#include "commerce/services/servicos.h"
#include "commerce/stock/estoques.h"
#include "commerce/stock/server_estoque.h"
#include "rest/registros.h"

namespace kvt::commerce {

void RegistrarComercio(rest::Registros& registros) {
  // Bound by reference, so the tables registered below land in the caller's registry; a copy would
  // be lost on return.
  core::RegistroTabelas& tabelas = registros.tabelas;
  RegistrarTabelasFiscais(tabelas);
  RegistrarProdutos(tabelas);
  RegistrarEstoques(tabelas);
  RegistrarServicos(tabelas);
  RegistrarPedidosVenda(tabelas);
  // Does more than fill the table registry: calls that take no registry also mark the finished
  // flag of returns and the abated value of sales orders as state columns, and set the refusal to
  // change or delete lines of a finished return.
  RegistrarDevolucoes(tabelas);
  RegistrarInventarios(tabelas);
  RegistrarNotasFiscais(tabelas);
  RegistrarRecebimentos(tabelas);
  // From here each class gets the whole registry, not just its tables.
  TdmServerFiscal::Registrar(registros);
  TdmServerEstoque::Registrar(registros);
  TdmServerVendedores::Registrar(registros);
  TdmServerInstaladores::Registrar(registros);
  TdmServerPedidoVenda::Registrar(registros);
  TdmServerDevolucoes::Registrar(registros);
  TdmServerInventario::Registrar(registros);
  TdmServerRecebimentoProdutos::Registrar(registros);
  TdmServerNotaFiscal::Registrar(registros);
  RegistrarOrigemPedidoVenda();
}

}  // namespace kvt::commerce
