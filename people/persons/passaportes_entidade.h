/*
 * Declares the passports table class, which overrides the base record and search queries and adds
 * a list of its own.
 */
#pragma once
// Passports of the register's persons (TPASSAPORTES_ENTIDADE).

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_PassaportesEntidade : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_PassaportesEntidade";
  static constexpr const char* kTabela = "TPASSAPORTES_ENTIDADE";

  explicit TBD_PassaportesEntidade(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  std::string SQLListaPassaportesEntidade();

  // Must run before the list can be called by name; the overrides are reached through the base
  // class instead.
  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people
