#pragma once
// Closing an employee's commission: the closing with one detail per
// document it pays, and the payable to the employee posted into finance
// with the closing as its origin document (kind 5). Undoing that payable
// deletes the closing again and releases the one-off commissions it paid.

#include <nlohmann/json.hpp>

#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::finance {

class RegistroOrigens;

class TdmServerComissao : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerComissao";
  using rest::TServerMethods::TServerMethods;

  // The details travel as a dataset JSON, one row per document: NORIGEM,
  // NDOCUMENTO, DDATA, NVALOR_BASE, NPERCENTUAL_COMISSAO. Their bases must
  // add up to the closing's; the closing's commission is shared among them
  // in proportion, to the cent.
  bool UpdateFecharComissao(int empresa, int funcionario, int chaveCargo, int tipoComissao, double valorBase,
                            double percentual, double valorComissao, const nlohmann::ordered_json& detalhes);

  static void Registrar(rest::Registros& registros);
};

// What undoing a commission payable does to its closing.
void RegistrarDesfazerFechamentoComissao(RegistroOrigens& origens);

}  // namespace kvt::finance
