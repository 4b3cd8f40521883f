#pragma once
// The two small modules through which clients attach salespeople to a
// document and installers to a document's item.

#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::commerce {

class TdmServerVendedores : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerVendedores";
  using rest::TServerMethods::TServerMethods;

  bool UpdateAdicionarVendedorDocumento(int aOrigemDocumento, int aChaveDocumento, int aChaveVendedor);

  static void Registrar(rest::Registros& registros);
};

class TdmServerInstaladores : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerInstaladores";
  using rest::TServerMethods::TServerMethods;

  bool UpdateAdicionarInstaladorItemDocumento(int aOrigemDocumento, int aChaveItemDocumento, int aChaveInstalador);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::commerce
