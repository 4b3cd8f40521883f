#pragma once
// The stock module: movements of the journal and printed labels, as
// clients call them; the documents that move stock call the same routines
// in process (movimentacao_estoque.h).

#include <string>

#include "core/types/date_time.h"
#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::commerce {

class TdmServerEstoque : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerEstoque";
  using rest::TServerMethods::TServerMethods;

  bool MovimentarEstoque(core::DateTime aDataHoraMovimentacaoFiscal, int aChaveProduto, int aChaveSubEstoque,
                         int aTipoDocumento, int aChaveItemDocumento, int aChaveUnidadeMedida, double aQuantidade,
                         const std::string& aNumeroLote, const std::string& aNumeroSerie);
  bool ControlarImpressaoEtiquetas(int aChaveProduto, int aQuantidadeImpressa, int aSubestoque);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::commerce
