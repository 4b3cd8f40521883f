#pragma once
// Sales orders as the client programs make them, over HTTP: a client, a
// cash payment type, products bought into the shop's stock, orders with
// their lines, and a payment condition linked to an order.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commerce/tests/comercio_teste.h"
#include "testing/rest/cliente_rest.h"

namespace kvt::commerce::testes {

std::string N(int v);
// A number as the regional text of a path ("2,5000").
std::string D(double v);

class PedidoVendaTeste : public ComercioServidorTeste {
 protected:
  void SetUp() override;

  kvt::teste::RespostaRest Pedido(const std::string& metodo, const std::vector<std::string>& args);
  int NovoPedido();
  // A product bought at that price (margin 0: sold at it) with stock in the shop.
  int ProdutoEmEstoque(const std::string& nome, double preco, double quantidade);
  // The stored row by column name, every value as text.
  nlohmann::json Linha(const std::string& tabela, int chave);
  double Valor(const std::string& tabela, const std::string& coluna, int chave);
  // The order's payment condition in instalments of equal value.
  int Condicao(int pedido, double valor, int parcelas);
  // The sum of the order's receivables.
  double Receber(int pedido);
  bool Verdadeiro(const kvt::teste::RespostaRest& r);
  // An ordinary user, in a group without total control nor permission rows.
  kvt::teste::ClienteRest UsuarioComum();

  int cliente_ = 0;
  int tipoPagamento_ = 0;
};

}  // namespace kvt::commerce::testes
