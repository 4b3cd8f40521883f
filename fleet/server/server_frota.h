#pragma once
// The fleet module: trip sheets, their queue and cash, bookings and trip
// postings, as the dispatch clients call them.

#include <string>

#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::fleet {

class TdmServerFrota : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerFrota";
  using rest::TServerMethods::TServerMethods;

  // ---- the queue of a sheet ----
  // One place up or down; false when the row is missing or cannot move.
  bool AlterarPosicaoFilaPlanilha(int aChaveVeiculoMotoristaPlanilha, bool aSubir);
  bool UpdateObservacaoFila(int aChaveVeiculoMotoristaPlanilhaViagem, const std::string& aObservacao);
  // A pickup point of 0 clears the row's point.
  bool UpdatePontoCaptacaoFila(int aChaveVeiculoMotoristaPlanilhaViagem, int aChavePontoCaptacao);
  // Copies the roster of the last closed sheet of the same weekday, period
  // and company; the copies are not on duty.
  bool UpdateInserirVeiculosMotoristasSemanaPassada(int aChavePlanilha);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::fleet
