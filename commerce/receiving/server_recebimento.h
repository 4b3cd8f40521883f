#pragma once
// The goods-receipt module: discounts on a whole receipt, item deletions,
// recalculations, the payment condition, and the finish that moves every
// item into stock and makes its unit cost the product's purchase and cost
// value in every price table; and the import of a supplier's NF-e XML
// into a new receipt.

#include <string>

#include "rest/metodo_tipado.h"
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
  // The XML in the path or, when the path has none, as the body (the
  // document, or a JSON array of its one text). The new receipt's key.
  int UpdateImportarXML(int AEmpresa, const std::string& AXML, rest::CorpoTexto ACorpo);
  // True when the document has items (its missing products registered).
  bool UpdateCadastrarProdutosXML(int AEmpresa, const std::string& AXML, rest::CorpoTexto ACorpo);
  // Asks the tax authority again about an imported note stored while it
  // could not be asked; true once confirmed.
  bool UpdateConfirmarNFeRecebimento(int ARecebimento);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::commerce
