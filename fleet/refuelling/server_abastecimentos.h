#pragma once
// The refuelling module: a refuelling posted into finance as a payable to
// its fuel station, and that posting undone.

#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::fleet {

class TdmServerAbastecimentosFrota : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerAbastecimentosFrota";
  using rest::TServerMethods::TServerMethods;

  // Posts the refuelling by the payment condition linked to it, its total
  // brought to the refuelling's amount first; a refuelling already posted
  // is refused.
  bool UpdateLancaFinanceiroAbastecimentoFrota(int aChaveAbastecimentoFrota);
  // Undoes the posting: the payables go and the refuelling is no longer
  // posted.
  bool UpdateEstornaLancamentoFinanceiroAbastecimentoFrota(int aChaveAbastecimentoFrota);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::fleet
