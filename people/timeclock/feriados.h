#pragma once
// Holidays (TFERIADOS), looked up by day and month: a fixed one every year,
// a movable one only in its own year.

#include <string>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_Feriados : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Feriados";
  static constexpr const char* kTabela = "TFERIADOS";

  explicit TBD_Feriados(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLPesquisa() override;
  std::string SQLDataEFeriado();

  // True when the day (its time ignored) is a holiday, whose description
  // goes to `descricaoFeriado` (the first one found when two match).
  static bool DataEFeriado(core::RequestContext& ctx, core::DateTime data, std::string& descricaoFeriado);

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people
