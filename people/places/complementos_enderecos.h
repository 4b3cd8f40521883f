#pragma once
// The list of standard address complements (TCOMPLEMENTOS_ENDERECOS). It
// has no row object: clients read it through its SQL texts and write it
// through the generic writes.

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_ComplementosEnderecos : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ComplementosEnderecos";
  static constexpr const char* kTabela = "TCOMPLEMENTOS_ENDERECOS";

  explicit TBD_ComplementosEnderecos(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLPesquisa() override;
  std::string SQLDescricaoComplemento();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people
