/*
 * Exposes stock movements and label counts to REST clients as thin wrappers over the routines the
 * documents call in process. Each method passes the request's context along and returns the
 * routine's result unchanged; only the movement adds a check of its own, on a quantity of 0.
 * Registrar has to run before the module can be reached by name.
 */
#include "commerce/stock/server_estoque.h"

#include "commerce/stock/movimentacao_estoque.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::commerce {

bool TdmServerEstoque::MovimentarEstoque(core::DateTime aDataHoraMovimentacaoFiscal, int aChaveProduto,
                                         int aChaveSubEstoque, int aTipoDocumento, int aChaveItemDocumento,
                                         int aChaveUnidadeMedida, double aQuantidade, const std::string& aNumeroLote,
                                         const std::string& aNumeroSerie) {
  // A client's movement moves something. An inventory adjustment of 0
  // writes nothing but links the product to the sub-stock, as the
  // documents' own finishes do for a count equal to the balance.
  if (aQuantidade == 0 && aTipoDocumento != core::tdInvenario) {
    throw core::TExcecoesWebService("%s deve ser diferente de zero.", kQuantidadeMovimentada);
  }
  // The commerce:: prefix is needed: inside the class the bare name finds this method, not the
  // free function. The designated initializers must keep the order in which MovimentoEstoque
  // declares its fields.
  return commerce::MovimentarEstoque(Contexto(), {.dataHoraFiscal = aDataHoraMovimentacaoFiscal,
                                                  .produto = aChaveProduto,
                                                  .subestoque = aChaveSubEstoque,
                                                  .tipoDocumento = aTipoDocumento,
                                                  .itemDocumento = aChaveItemDocumento,
                                                  .unidadeMedida = aChaveUnidadeMedida,
                                                  .quantidade = aQuantidade,
                                                  .numeroLote = aNumeroLote,
                                                  .numeroSerie = aNumeroSerie});
}

// A sub-stock of 0 spreads the labels over the product's entries in every sub-stock.
bool TdmServerEstoque::ControlarImpressaoEtiquetas(int aChaveProduto, int aQuantidadeImpressa, int aSubestoque) {
  return commerce::ControlarImpressaoEtiquetas(Contexto(), aChaveProduto, aQuantidadeImpressa, aSubestoque);
}

void TdmServerEstoque::Registrar(rest::Registros& registros) {
  using M = TdmServerEstoque;
  // The strings are the names clients call, so renaming a C++ method must leave them as they are.
  registros.modulos.Registrar<M>()
      .Metodo<&M::MovimentarEstoque>("MovimentarEstoque")
      .Metodo<&M::ControlarImpressaoEtiquetas>("ControlarImpressaoEtiquetas");
}

}  // namespace kvt::commerce
