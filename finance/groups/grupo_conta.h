#pragma once
// Account groups (TGRUPOCONTA): the tree that classifies payables and
// receivables, like a chart of accounts. Deleting a group deletes its whole
// subtree (the parent key cascades); a group may never hang below itself.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::finance {

class TBD_GrupoConta : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_GrupoConta";
  static constexpr const char* kTabela = "TGRUPOCONTA";

  explicit TBD_GrupoConta(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLPesquisa() override;
  std::string SQLContaValida();
  std::string SQLDadosGruposContasFilhos();
  std::string SQLListaGrupoConta();
  std::string SQLListaGrupoContaPai();

  // Refuses an update that would hang the group below itself or below one
  // of its own subgroups.
  static bool ConsistirUpdate(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta);

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::finance
