/*
 * Declares the professions table class: a search that replaces the base one, and a list query that
 * is called by its registered name.
 */
#pragma once
// Professions of the register's persons (TPROFISSOES_ENTIDADES).

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_ProfissoesEntidades : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ProfissoesEntidades";
  static constexpr const char* kTabela = "TPROFISSOES_ENTIDADES";

  explicit TBD_ProfissoesEntidades(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  // Not tied to a person, so an empty filter searches the whole table.
  std::string SQLPesquisa() override;
  std::string SQLListaProfissoesEntidades();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people
