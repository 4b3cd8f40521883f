#pragma once
// The goods-receipt module: discounts on a whole receipt, item deletions,
// recalculations, the payment condition, and the finish that moves every
// item into stock and makes its unit cost the product's purchase and cost
// value in every price table; and the import of a supplier's NF-e XML
// into a new receipt.

#include <string>

#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::commerce {

class TdmServerRecebimentoProdutos : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerRecebimentoProdutos";
  using rest::TServerMethods::TServerMethods;

  // Kind 0 sets the percentage, 1 the value.
  bool AplicarDescontoRecebimento(int aChaveRecebimento, int aTipoDesconto, double aDesconto);
  bool ExcluirItemRecebimento(int aChaveItemRecebimento);
  bool RecalcularTotaisRecebimento(int aChaveRecebimento);
  // 0 unlinks the condition.
  bool VincularCondicaoPagamento(int aChaveRecebimento, int aChaveCondicaoPagamentoDoc);
  bool FinalizarRecebimento(int aChaveRecebimento);
  // The new receipt's key.
  int UpdateImportarXML(int AEmpresa, const std::string& AXML);
  // True when the document has items (its missing products registered).
  bool UpdateCadastrarProdutosXML(int AEmpresa, const std::string& AXML);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::commerce
