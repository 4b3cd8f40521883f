#include "commerce/stock/server_estoque.h"

#include "commerce/stock/movimentacao_estoque.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::commerce {

bool TdmServerEstoque::MovimentarEstoque(core::DateTime aDataHoraMovimentacaoFiscal, int aChaveProduto,
                                         int aChaveSubEstoque, int aTipoDocumento, int aChaveItemDocumento,
                                         int aChaveUnidadeMedida, double aQuantidade, const std::string& aNumeroLote,
                                         const std::string& aNumeroSerie) {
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

bool TdmServerEstoque::ControlarImpressaoEtiquetas(int aChaveProduto, int aQuantidadeImpressa, int aSubestoque) {
  return commerce::ControlarImpressaoEtiquetas(Contexto(), aChaveProduto, aQuantidadeImpressa, aSubestoque);
}

void TdmServerEstoque::Registrar(rest::Registros& registros) {
  using M = TdmServerEstoque;
  registros.modulos.Registrar<M>()
      .Metodo<&M::MovimentarEstoque>("MovimentarEstoque")
      .Metodo<&M::ControlarImpressaoEtiquetas>("ControlarImpressaoEtiquetas");
}

}  // namespace kvt::commerce
