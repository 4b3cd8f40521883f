#pragma once
// The sales-order module: lines priced from the price tables, discounts,
// the payment condition, totals, and the finish that takes the items out
// of stock and posts the receivables in one transaction, with its
// reversal. Every write goes through the order's table objects, whose
// hooks recompute the order.

#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::commerce {

class TdmServerPedidoVenda : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerPedidoVenda";
  using rest::TServerMethods::TServerMethods;

  int InserirItemPedido(int aChavePedido, int aChaveProduto, int aTabelaPreco, double aQuantidade);
  bool ExcluirItemPedido(int aChaveItemPedido);
  int InserirServicoPedido(int aChavePedido, int aChaveServico, int aChaveEntidadeExecutor, double aQuantidade);
  bool ExcluirServicoPedido(int aChaveServicoPedido);
  // ATipoDesconto 0: ADesconto is a percentage; 1: a value.
  bool AplicarDescontoItem(int aChaveItemPedido, int aTipoDesconto, double aDesconto);
  bool AplicarDescontoServico(int aChaveServicoPedido, int aTipoDesconto, double aDesconto);
  bool AplicarDescontoPedido(int aChavePedidoVenda, int aTipoDesconto, double aDesconto);
  bool RecalcularTotaisPedidoVenda(int aChavePedidoVenda);
  bool VincularCondicaoPagamento(int aChavePedidoVenda, int aChaveCondicaoPagamentoDoc);
  bool FinalizarVenda(int aChavePedidoVenda);
  bool EstornarVendaFinalizada(int aChavePedidoVenda);

  static void Registrar(rest::Registros& registros);
};

// The order's handler in finance's registry of origin documents: its
// posted flag, the step finance runs when it undoes the posting (the order
// is open again, its stock stays out), whether it exists and its company.
void RegistrarOrigemPedidoVenda();

}  // namespace kvt::commerce
