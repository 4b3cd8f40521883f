#pragma once
// Table object of TTABELAS_FIXAS. It declares no fields nor SQL of its own:
// clients read the rows through the base SQL texts, and the lists of one
// enumeration come from TEnumToTabela<E>::MontarConsultaTabelaFixa.

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {

class RegistroTabelas;

class TBD_TabelasFixas : public TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TabelasFixas";
  static constexpr const char* kTabela = "TTABELAS_FIXAS";
  explicit TBD_TabelasFixas(RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  static void Registrar(RegistroTabelas& registro);
};

}  // namespace kvt::core
