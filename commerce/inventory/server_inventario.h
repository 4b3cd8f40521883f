#pragma once
// The inventory module: counts recorded product by product, and the finish
// that adjusts the journal to the counts and closes the inventory.

#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::commerce {

class TdmServerInventario : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerInventario";
  using rest::TServerMethods::TServerMethods;

  // Adds the quantity to the product's count row in the sub-stock (a new
  // row the first time) and refreshes its book quantity; the row's key.
  int ContarProdutoInventario(int aChaveInventario, int aChaveProduto, int aChaveSubestoque, double aQuantidadeContada);
  bool FinalizarInventario(int aChaveInventario, bool aZerarNaoContados);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::commerce
