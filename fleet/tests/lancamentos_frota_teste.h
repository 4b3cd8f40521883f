#pragma once
// What the tests of trip posting, cash boxes, bookings and the driver's
// account share over the fleet fixture: calling the fleet module over
// HTTP, a payment condition linked to a trip, and reading single values.

#include <string>
#include <vector>

#include "fleet/tests/frota_teste.h"

namespace kvt::fleet::testes {

class LancamentosFrotaTeste : public FrotaServidorTeste {
 protected:
  // A method of TdmServerFrota by its declared name.
  kvt::teste::RespostaRest Frota(const std::string& metodo, const std::vector<std::string>& argumentos,
                                 const std::string& corpo = {});
  // The body of a 200 reply, else the error message; both as text.
  std::string Resultado(const std::string& metodo, const std::vector<std::string>& argumentos,
                        const std::string& corpo = {});

  // A receipt payment type in cash and a payment condition of the trip
  // (origin 16) with one instalment of `valor` per due date (ISO dates).
  int CondicaoViagem(int viagem, double valor, const std::vector<std::string>& vencimentos);
  std::string Texto(const std::string& sql);
  double Real(const std::string& sql);
};

}  // namespace kvt::fleet::testes
