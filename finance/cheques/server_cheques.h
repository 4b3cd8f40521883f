#pragma once
// The cheque module: a cheque moves money only when it is deposited or
// discounted at a bank, and moves it back when it comes back unpaid. Each
// state change writes its bank movement in the same transaction, and the
// last movement can be undone, stepping the cheque back one state.

#include "core/types/date_time.h"
#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::finance {

class TdmServerCheques : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerCheques";
  using rest::TServerMethods::TServerMethods;

  bool DepositarCheque(int chaveCheque, core::DateTime dataDepositado);
  bool DescontarCheque(int chaveCheque, core::DateTime dataDescontado);
  bool DevolverCheque(int chaveCheque, core::DateTime dataDevolucao);
  // Deletes the cheque's newest movement (and the fee it charged); false
  // when the cheque has none.
  bool UpdateEstornaUltimaMovimentacao(int chaveCheque);

  static void Registrar(rest::Registros& registros);

 private:
  bool Compensar(int chaveCheque, core::DateTime data, int status);
};

}  // namespace kvt::finance
