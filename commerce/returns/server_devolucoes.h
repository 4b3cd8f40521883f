#pragma once
// The returns module: finishing a return puts its goods back into stock,
// items are deleted and totals recomputed. Each method joins the request's
// transaction or runs in its own, kept only on a true result.

#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::commerce {

class TdmServerDevolucoes : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerDevolucoes";
  using rest::TServerMethods::TServerMethods;

  bool ExcluirItemDevolucao(int aChaveItemDevolucao);
  bool RecalcularTotaisDevolucao(int aChaveDevolucao);
  bool FinalizarDevolucao(int aChaveDevolucao);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::commerce
