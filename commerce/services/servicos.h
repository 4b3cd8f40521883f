#pragma once
// Services an order sells and the people attached to documents of any
// origin kind: who executed a service line, who sold a document, who
// installed an item. The four tables are read and written by column name;
// the same person may be attached twice to one document.

#include <string>

#include "commerce/classe_comercio.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::commerce {

// clang-format off
KVT_CLASSE_COMERCIO(TBD_Servicos, "TSERVICOS")
  std::string SQLPesquisa() override;
  std::string SQLCodigoDescricaoServico();
  std::string SQLLocalizaServicoPorCodigo();
  // The people who may execute services: categories 3 and 6, not dismissed.
  std::string SQLFuncionariosServico();
};

KVT_CLASSE_COMERCIO(TBD_ExecutoresServicos, "TEXECUTORES_SERVICO")
  std::string SQLGetChavePeloServicoDocumento();
};

KVT_CLASSE_COMERCIO(TBD_VendedoresDocumento, "TVENDEDORES_DOCUMENTO")
  std::string SQLListaVendedoresDocumento();
};

KVT_CLASSE_COMERCIO(TBD_InstaladoresItemDocumento, "TINSTALADORES_ITEM_DOCUMENTO")
  std::string SQLListaInstaladoresItemDocumento();
  // ITEM_PEDIDO 0 lists the installers of every item of the order.
  std::string SQLListaInstaladoresItensPedidoVenda();
};
// clang-format on

void RegistrarServicos(core::RegistroTabelas& registro);

}  // namespace kvt::commerce
