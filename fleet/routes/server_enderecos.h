#pragma once
// The addresses module: readjusting the toll kept per city.

#include <nlohmann/json.hpp>

#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::fleet {

class TdmServerEnderecos : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerEnderecos";
  using rest::TServerMethods::TServerMethods;

  // Raises each listed city's toll (that is not 0) by the percentage (a
  // negative one lowers it), rounded to the cent, and records one
  // readjustment per city raised; all or nothing.
  bool UpdateAtulizarPedagioCidades(const nlohmann::json& ACidades, double APercentualReajuste);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::fleet
