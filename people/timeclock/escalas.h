#pragma once
// The roster (TESCALAS_FUNCIONARIOS): one row per employee and working day,
// with its start and end and its entry type (TTIPOS_REGISTROS_ESCALA_FUNC),
// which says whether the day carries times, a break or hours to compensate.

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_EscalasFuncionarios : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_EscalasFuncionarios";
  static constexpr const char* kTabela = "TESCALAS_FUNCIONARIOS";

  explicit TBD_EscalasFuncionarios(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  // The row is read and written by column name through CDS().
  void Carregar(int chave) override;

  std::string SQLPesquisa() override;
  std::string SQLEscalaPerido();
  std::string SQLCargaHoraria();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_TiposRegistrosEscalasFuncionarios : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TiposRegistrosEscalasFuncionarios";
  static constexpr const char* kTabela = "TTIPOS_REGISTROS_ESCALA_FUNC";

  explicit TBD_TiposRegistrosEscalasFuncionarios(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  // The row is read by column name through CDS().
  void Carregar(int chave) override;

  std::string SQLPesquisa() override;
  std::string SQLListaTiposRegistro();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people
