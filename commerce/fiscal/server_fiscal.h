#pragma once
// The fiscal module: links of companies to their activities and of products
// to fiscal operations.

#include <nlohmann/json.hpp>

#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::commerce {

class TdmServerFiscal : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerFiscal";
  using rest::TServerMethods::TServerMethods;

  // One new link, even when the same link exists.
  bool UpdateVincularCNAEEmpresa(int aChaveEmpresa, int aChaveCNAE);
  // One link per element of the array of operation keys, in its order, all
  // or none: an element that is not a whole number or a refused save
  // writes nothing.
  bool UpdateVincularOperacaoFiscalProduto(int aChaveProduto, const nlohmann::ordered_json& aOperacoesFiscais);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::commerce
