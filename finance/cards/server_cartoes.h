#pragma once
// The card module: writes the instalments of one card operation, either as
// a card receipt of a received payment or, before a condition document is
// settled, as card data kept on one of its instalments; deposits the card
// receipts that fell due (the daily job calls it); closes the company's
// card payments into an invoice and undoes it; copies instalment options.

#include <nlohmann/json.hpp>

#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::finance {

class TdmServerCartoes : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerCartoes";
  using rest::TServerMethods::TServerMethods;

  // The rows (dataset JSON of card rows) become the operation's
  // instalments, dated the operator's days apart. Kept card data (kind 3)
  // sent back without APre is confirmed as the receipt's, as it stands.
  bool UpdateLancarRecebimentoCartao(int empresa, int chavePagamento, int diaPagamento,
                                     const nlohmann::ordered_json& dadosRecebimento, bool pre);

  // Deposits every card receipt due by the request's day, each in its own
  // transaction: one that fails is logged with its key and left for the
  // next run, the others go on; the result is false when any failed.
  bool DepositarParcelasReceber();
  // Closes the listed card payments (keys, JSON numbers) into one invoice
  // and answers the closing's key.
  int UpdateMontaFatura(const nlohmann::ordered_json& pagamentosCartao);
  // Undoes an invoice whose payable is still open: its card payments open
  // again, its payable and the closing deleted.
  bool CancelFatura(int chaveFechamentoFatura);
  // quantidade copies of one instalment option.
  bool ClonarParcelasOperadorasCartao(int parcelaOperadora, int quantidade);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::finance
