#include "commerce/services/server_pessoas_documento.h"

#include "commerce/gravacao_comercio.h"
#include "commerce/services/servicos.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::commerce {

bool TdmServerVendedores::UpdateAdicionarVendedorDocumento(int aOrigemDocumento, int aChaveDocumento,
                                                           int aChaveVendedor) {
  return InserirRegistro<TBD_VendedoresDocumento>(Contexto(), {{"NORIGEM_DOCUMENTO", core::Value(aOrigemDocumento)},
                                                               {"NDOCUMENTO", core::Value(aChaveDocumento)},
                                                               {"NCHVENDEDOR", core::Value(aChaveVendedor)}}) != 0;
}

void TdmServerVendedores::Registrar(rest::Registros& registros) {
  using M = TdmServerVendedores;
  registros.modulos.Registrar<M>().Metodo<&M::UpdateAdicionarVendedorDocumento>("UpdateAdicionarVendedorDocumento");
}

bool TdmServerInstaladores::UpdateAdicionarInstaladorItemDocumento(int aOrigemDocumento, int aChaveItemDocumento,
                                                                   int aChaveInstalador) {
  return InserirRegistro<TBD_InstaladoresItemDocumento>(Contexto(),
                                                        {{"NORIGEM_DOCUMENTO", core::Value(aOrigemDocumento)},
                                                         {"NCHITEM_DOCUMENTO", core::Value(aChaveItemDocumento)},
                                                         {"NCHINSTALADOR", core::Value(aChaveInstalador)}}) != 0;
}

void TdmServerInstaladores::Registrar(rest::Registros& registros) {
  using M = TdmServerInstaladores;
  registros.modulos.Registrar<M>().Metodo<&M::UpdateAdicionarInstaladorItemDocumento>(
      "UpdateAdicionarInstaladorItemDocumento");
}

}  // namespace kvt::commerce
