#pragma once
// An invoice of the commerce area as the NF-e needs it: the places (São
// Paulo), an NCM, the CFOP 5.102, a product, cash and card payment types
// and a card operator, and helpers that write an invoice, its items and
// the sales-order receivables behind it through the generic data API.

#include <nlohmann/json.hpp>

#include "commerce/tests/comercio_teste.h"

namespace kvt::commerce::testes {

class NotaFiscalTeste : public ComercioServidorTeste {
 protected:
  void SetUp() override;

  int TipoPagamento(const char* nome, int modalidade);
  // A complete invoice of the first company to a company in São Paulo;
  // `campos` replace or add columns.
  int NovaNota(int numero, const nlohmann::json& campos);
  // An item of `nota`: 3 × 2.50 of the product with its ICMS (CST 00).
  int NovoItem(int nota, const nlohmann::json& campos);
  // A sales order with one item that went into `itemNota`, and one
  // receivable of it; a card receivable was paid by the operator's card.
  void NovaConta(int itemNota, double valor, bool cartao);

  int ncm_ = 0;
  int cfop_ = 0;
  int produto_ = 0;
  int dinheiro_ = 0;
  int cartao_ = 0;
  int operadora_ = 0;
};

}  // namespace kvt::commerce::testes
