#include "fleet/queue/veiculo_em_viagem.h"

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "fleet/queue/fila_planilha.h"
#include "fleet/registers/linha_gravada.h"

namespace kvt::fleet {
namespace {

struct ViagemDoVeiculo {
  int planilha = 0;
  int veiculo = 0;
  bool terminou = false;
  bool perdida = false;

  bool EmCurso() const { return planilha != 0 && veiculo != 0 && !terminou && !perdida; }
};

// Refuses the write when another running trip, on any sheet, holds the
// vehicle. Read under the vehicle's lock (after the sheet's, which the
// queue's moves take): a trip another dispatcher started and committed
// meanwhile, on this sheet or another of the same day, is seen.
void ExigirVeiculoLivre(core::RequestContext& ctx, int chave, const ViagemDoVeiculo& viagem) {
  TravarPlanilha(ctx, viagem.planilha);
  core::db::TravarLinha(ctx.Conexao(), "TFROTA", "CHAVE", viagem.veiculo);
  core::Parametros p;
  p.ParamByName("VEICULO").SetInteger(viagem.veiculo);
  p.ParamByName("CHAVE").SetInteger(chave);
  const core::db::RowSet outra =
      core::db::ConsultaDecisiva(ctx.Conexao(),
                                 "SELECT FIRST 1 V.CHAVE, F.TDESCRICAO FROM TVIAGENS_PLANILHA_VIAGEM V\r\n"
                                 "  LEFT JOIN TFROTA F ON F.CHAVE = V.NCHVEICULO\r\n"
                                 " WHERE V.NCHVEICULO = :VEICULO AND V.CHAVE <> :CHAVE\r\n"
                                 "   AND COALESCE(V.LTERMINOU_VIAGEM, 0) = 0 AND COALESCE(V.LVIAGEM_PERDIDA, 0) = 0",
                                 &p);
  if (outra.IsEmpty()) return;
  const std::string nome = outra.IsNull(1) ? std::to_string(viagem.veiculo) : outra.AsText(1);
  throw core::TExcecoesWebService(
      "O veículo %s já está em viagem (viagem Nº %d). Termine essa viagem antes de iniciar outra com ele.", nome,
      static_cast<int>(outra.AsInteger(std::size_t{0})));
}

void Consistir(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  LinhaGravada linha =
      LerLinhaGravada(ctx, "TVIAGENS_PLANILHA_VIAGEM",
                      {"NCHPLANILHA_VIAGEM", "NCHVEICULO", "LTERMINOU_VIAGEM", "LVIAGEM_PERDIDA"}, chave, delta);
  const ViagemDoVeiculo viagem{linha.Inteiro("NCHPLANILHA_VIAGEM"), linha.Inteiro("NCHVEICULO"),
                               linha.Inteiro("LTERMINOU_VIAGEM") != 0, linha.Inteiro("LVIAGEM_PERDIDA") != 0};
  // Only a write of the fields that decide whether the trip holds its
  // vehicle needs the sheet's lock.
  if (linha.alterada && viagem.EmCurso()) ExigirVeiculoLivre(ctx, chave, viagem);
}

}  // namespace

bool ConsistirInsertViagem(core::RequestContext& ctx, nlohmann::ordered_json& delta) {
  Consistir(ctx, 0, delta);
  return true;
}

bool ConsistirUpdateViagem(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  Consistir(ctx, chave, delta);
  return true;
}

void ViagemEmCursoRepetida(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  Consistir(ctx, chave, delta);
}

}  // namespace kvt::fleet
