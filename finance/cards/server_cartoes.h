#pragma once
// The card module: writes the instalments of one card operation, either as
// a card receipt of a received payment or, before a condition document is
// settled, as card data kept on one of its instalments.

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

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::finance
