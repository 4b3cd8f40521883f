/*
 * Checks a refuelling before it is inserted or updated and refuses it by throwing, so the hooks'
 * return value of true carries no verdict. Both hooks go through one routine, which reads the row
 * together with the incoming delta, tests amount and quantity, and last compares the odometer with
 * the vehicle's other refuellings.
 */
#include "fleet/refuelling/consistencia_abastecimento.h"

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/errors/excecoes_web_service.h"
#include "core/money/validacao_valores.h"
#include "core/params/parametros.h"
#include "core/types/regional.h"
#include "fleet/registers/linha_gravada.h"

namespace kvt::fleet {
namespace {

// The highest odometer among the vehicle's other refuellings up to the
// moment of this one.
void ExigirKMNaoRetrocede(core::RequestContext& ctx, int chave, LinhaGravada& linha) {
  // Without a reading, a moment or a vehicle there is nothing to compare, so the write passes this
  // check.
  if (linha.Nulo("NKM") || linha.Nulo("DDATA_HORA") || linha.Inteiro("NCHVEICULO") == 0) return;
  core::Parametros p;
  p.ParamByName("VEICULO").SetInteger(linha.Inteiro("NCHVEICULO"));
  // Leaves the row itself out, so that correcting a reading downwards is not refused because of
  // its own stored value.
  p.ParamByName("CHAVE").SetInteger(chave);
  p.ParamByName("DATA_HORA") = linha.campos.ParamByName("DDATA_HORA").value;
  const core::db::RowSet anterior =
      core::db::ConsultaDecisiva(ctx.Conexao(),
                                 "SELECT FIRST 1 AF.NKM, AF.DDATA_HORA FROM TABASTECIMENTO_FROTA AF\r\n"
                                 " WHERE AF.NCHVEICULO = :VEICULO AND AF.CHAVE <> :CHAVE AND AF.NKM IS NOT NULL\r\n"
                                 "   AND AF.DDATA_HORA <= CAST(:DATA_HORA AS TIMESTAMP)\r\n"
                                 " ORDER BY AF.NKM DESC",
                                 &p);
  if (anterior.IsEmpty()) return;
  const auto kmAnterior = static_cast<int>(anterior.AsInteger(std::size_t{0}));
  const int km = linha.Inteiro("NKM");
  // An equal reading passes: after 52000, another 52000 is accepted and 51999 is refused.
  if (km >= kmAnterior) return;
  throw core::TExcecoesWebService(
      "O KM do abastecimento (%d) é menor que o KM de um abastecimento anterior do veículo (%d, em %s).", km,
      kmAnterior, core::Regional().FormatDateTime(anterior.GetValue(1).AsDateTime()));
}

void Consistir(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  LinhaGravada linha = LerLinhaGravada(ctx, "TABASTECIMENTO_FROTA",
                                       {"NCHVEICULO", "NKM", "DDATA_HORA", "NVALOR", "NQTD_ABASTECIDA"}, chave, delta);
  // An update that touches none of these fields is let through, even if the stored values would
  // fail the checks.
  if (!linha.alterada) return;
  // A null amount is accepted; only one that is filled in has to be above zero. The quantity
  // follows the same rule.
  if (!linha.Nulo("NVALOR")) core::ExigirValorPositivo(linha.Real("NVALOR"), "O valor do abastecimento");
  if (!linha.Nulo("NQTD_ABASTECIDA")) {
    core::ExigirQuantidadePositiva(linha.Real("NQTD_ABASTECIDA"), "A quantidade abastecida");
  }
  ExigirKMNaoRetrocede(ctx, chave, linha);
}

}  // namespace

bool ConsistirInsertAbastecimento(core::RequestContext& ctx, nlohmann::ordered_json& delta) {
  Consistir(ctx, 0, delta);
  return true;
}

bool ConsistirUpdateAbastecimento(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  Consistir(ctx, chave, delta);
  return true;
}

}  // namespace kvt::fleet
