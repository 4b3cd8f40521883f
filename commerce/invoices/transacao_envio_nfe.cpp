/*
 * Closes database work ahead of a send and turns the web service limits into the time a claim
 * stays valid.
 */
#include "commerce/invoices/transacao_envio_nfe.h"

#include "nfe/services/component/kvt_nfe.h"

namespace kvt::commerce {
namespace {

// Beyond the transport's own limits: the database writes of the road.
constexpr double kFolgaSegundos = 30;

}  // namespace

void ConfirmarAntesDoEnvio(core::RequestContext& ctx, core::db::TransactionScope& t) {
  t.Commit();
  // Still open when the scope merely joined; the caller's earlier writes become permanent here
  // too.
  if (ctx.Conexao().InTransaction()) ctx.Conexao().Commit();
}

double DuracaoMaximaEnvioDias(nfe::TKVTNFe& componente) {
  const nfe::TWebServicesConf& ws = componente.Configuracoes().WebServices();
  // Worked in double so the millisecond products cannot overflow an int. Wait 5000, 5 tries every
  // 1000 and time-out 10000 give 5000 + 5000 + 90000 = 100000 ms.
  const double ms = static_cast<double>(ws.AguardarConsultaRet()) +
                    static_cast<double>(ws.Tentativas()) * ws.IntervaloTentativas() +
                    static_cast<double>(ws.TimeOut()) * (ws.Tentativas() + 4);
  // Days, because the caller adds it to a DateTime: 100000 ms becomes 130 s, about 0.0015.
  return (ms / 1000.0 + kFolgaSegundos) / 86400.0;
}

}  // namespace kvt::commerce
