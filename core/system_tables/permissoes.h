#pragma once
// Permission groups and their rights. Each user points to one group
// (TUSUARIOS.NCHGRUPOPERMISSOES); a group either has full control
// (LCONTROLE_TOTAL = 'T') or one row of 1/0 flags in each of eleven area
// tables (TPERMISSOES_<AREA>). The flag names are the vocabulary clients and
// server modules use to name a right; the lists here are the only table and
// column names a permission check accepts.

#include <span>
#include <string>
#include <string_view>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {

class RegistroTabelas;

// One area table: its class name, its table and its flag columns in column order.
struct AreaPermissao {
  std::string_view classe;
  std::string_view tabela;
  std::span<const std::string_view> flags;

  // The flag as the table spells it (ASCII case ignored), or an empty view.
  std::string_view Flag(std::string_view nome) const;
};

std::span<const AreaPermissao> AreasPermissao();
// The area of that table (ASCII case ignored), or nullptr.
const AreaPermissao* EncontrarAreaPermissao(std::string_view tabela);

// Whether the user may do what flag `campo` of area table `tabela` names:
// yes for the master user and for a group with full control, otherwise the
// group's flag (a missing row, a missing group or a NULL flag is no). A
// table or flag outside the lists raises TExcecoesWebService; a user key
// without a row is no. Runs on the request's connection, in whatever
// transaction is open there.
bool Permissoes(RequestContext& ctx, std::string_view tabela, std::string_view campo, int usuario);

// The groups (TGRUPOSPERMISSOES).
class TBD_GruposPermissoes : public TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_GruposPermissoes";
  static constexpr const char* kTabela = "TGRUPOSPERMISSOES";
  explicit TBD_GruposPermissoes(RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLListaGrupoPermissoes();
};

// The class of every area table (TBD_PermissoesFinanceiro, TBD_PermissoesFrota ...):
// one registered class per area, all of this type.
class TBD_PermissoesArea : public TBaseTabelasBD {
 public:
  TBD_PermissoesArea(RequestContext& ctx, const AreaPermissao& area)
      : TBaseTabelasBD(ctx, std::string(area.classe), std::string(area.tabela)) {}

  // The group's row of the area (parameter GRUPO); every row without GRUPO.
  std::string SQLObterPermissoesGrupo();
};

// Registers the group class and the eleven area classes.
void RegistrarPermissoes(RegistroTabelas& registro);

}  // namespace kvt::core
