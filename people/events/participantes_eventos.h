#pragma once
// Participants of the company's events (TPARTICIPANTES_EVENTOS) and the
// events' ticket promotions.

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_ParticipantesEventos : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ParticipantesEventos";
  static constexpr const char* kTabela = "TPARTICIPANTES_EVENTOS";

  explicit TBD_ParticipantesEventos(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLPesquisa() override;
  std::string SQLListaPromocoesEventos();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people
