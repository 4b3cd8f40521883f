#pragma once
// Kinds of link between two persons (TTIPOS_VINCULO_PESSOAS), each with
// its counterpart seen from the other person (parent and child).

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_TiposVinculoPessoas : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TiposVinculoPessoas";
  static constexpr const char* kTabela = "TTIPOS_VINCULO_PESSOAS";

  explicit TBD_TiposVinculoPessoas(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLPesquisa() override;
  std::string SQLListaTiposVinculoPessoas();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people
