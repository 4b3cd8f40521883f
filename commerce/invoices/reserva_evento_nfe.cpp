/*
 * Claims an invoice event in a short transaction of its own and frees it when the claiming object
 * is destroyed. The constructor locks the invoice row, lets the caller's check judge the state
 * just read, picks a sequence, writes the claim with its end time and commits. The row lock
 * serialises claims on one invoice, so the sequence queries must run after it. Freeing clears the
 * end time and keeps the row.
 */
#include "commerce/invoices/reserva_evento_nfe.h"

#include <string>

#include "commerce/invoices/transacao_envio_nfe.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"

namespace kvt::commerce {

EstadoNotaEvento LerEstadoNotaTravado(core::RequestContext& ctx, int chaveNota) {
  // A flag stored as NULL reads as 0, and only the value 1 counts as set, so an untouched invoice
  // is neither transmitted nor cancelled.
  const core::db::RowSet linha = core::db::TravarLinha(
      ctx.Conexao(), "TNOTA_FISCAL", "NNUMERO, COALESCE(LTRANSMITIDA, 0), COALESCE(LCANCELADA, 0)", chaveNota);
  if (linha.IsEmpty()) throw core::TExcecoesWebService("Nota fiscal %d não encontrada.", chaveNota);
  return {static_cast<int>(linha.AsInteger(0, 0)), linha.AsInteger(0, 1) == 1, linha.AsInteger(0, 2) == 1};
}

namespace {

core::Parametros ParametrosReserva(int chaveNota, int tipo, core::DateTime agora) {
  core::Parametros p;
  p.ParamByName("NOTA").SetInteger(chaveNota);
  p.ParamByName("TIPO").SetInteger(tipo);
  p.ParamByName("AGORA").SetDateTime(agora);
  return p;
}

// A correction letter's sequence: after every letter stored (a removed one
// never hands its sequence on) and every letter another request is sending.
int ProximaSequenciaCarta(core::RequestContext& ctx, const core::Parametros& p) {
  // Claims that ran out or were let go (NULL end time) fail the comparison with AGORA and drop
  // out. With letters stored up to 2 and sequence 3 claimed in force, the maximum is 3 and the
  // result 4; with neither, 0 gives 1.
  return static_cast<int>(ctx.Conexao().ScalarInteger(
             "SELECT MAX(S) FROM (\r\n"
             "  SELECT COALESCE(MAX(NSEQUENCIA), 0) S FROM TCARTAS_CORRECAO_NFE WHERE NCHNOTA_FISCAL = :NOTA\r\n"
             "  UNION ALL\r\n"
             "  SELECT COALESCE(MAX(NSEQUENCIA), 0) FROM TEVENTOS_NFE_RESERVADOS\r\n"
             "   WHERE NCHNOTA_FISCAL = :NOTA AND NTIPO_EVENTO = :TIPO AND DENVIO_ATE > :AGORA)",
             &p)) +
         1;
}

// A cancellation has one sequence: a claim of it in force means another
// request is sending it.
void ExigirCancelamentoLivre(core::RequestContext& ctx, const core::Parametros& p, int numero) {
  if (!core::db::ExisteDecisivo(
          ctx.Conexao(),
          "SELECT 1 FROM TEVENTOS_NFE_RESERVADOS\r\n"
          " WHERE NCHNOTA_FISCAL = :NOTA AND NTIPO_EVENTO = :TIPO AND NSEQUENCIA = 1 AND DENVIO_ATE > :AGORA",
          &p)) {
    return;
  }
  throw core::TExcecoesWebService(
      "O cancelamento da nota fiscal nº %d está sendo enviado por outra requisição. Aguarde o resultado e tente "
      "novamente.",
      numero);
}

}  // namespace

ReservaEventoNFe::ReservaEventoNFe(core::RequestContext& ctx, nfe::TKVTNFe& componente, int chaveNota,
                                   nfe::TnfeTpEvento tipo, void (*exigir)(const EstadoNotaEvento&))
    : ctx_(ctx), chaveNota_(chaveNota), tipo_(std::stoi(nfe::TpEventoToStr(tipo))) {
  core::db::TransactionScope t(ctx.Conexao());
  const EstadoNotaEvento estado = LerEstadoNotaTravado(ctx, chaveNota);
  // Runs under the row lock and before any claim is written; a throw here means the object never
  // existed, so its destructor does not run.
  exigir(estado);
  const core::DateTime agora = ctx.Agora();
  core::Parametros p = ParametrosReserva(chaveNota, tipo_, agora);
  if (tipo == nfe::teCancelamento) {
    ExigirCancelamentoLivre(ctx, p, estado.numero);
    sequencia_ = 1;
  } else {
    sequencia_ = ProximaSequenciaCarta(ctx, p);
  }
  p.ParamByName("SEQUENCIA").SetInteger(sequencia_);
  p.ParamByName("ATE").SetDateTime(agora + DuracaoMaximaEnvioDias(componente));
  // A released or expired claim leaves its row behind, so claiming the same sequence again must
  // update that row; a plain insert would break the unique key.
  ctx.Conexao().Execute(
      "UPDATE OR INSERT INTO TEVENTOS_NFE_RESERVADOS (NCHNOTA_FISCAL, NTIPO_EVENTO, NSEQUENCIA, DENVIO_ATE)\r\n"
      "VALUES (:NOTA, :TIPO, :SEQUENCIA, :ATE) MATCHING (NCHNOTA_FISCAL, NTIPO_EVENTO, NSEQUENCIA)",
      &p);
  ConfirmarAntesDoEnvio(ctx, t);
}

ReservaEventoNFe::~ReservaEventoNFe() {
  // Let go in a transaction of its own; while a transaction the method
  // opened is still open (an error on its way out) nothing is committed
  // for it, and the claim ends with its time.
  try {
    if (ctx_.Conexao().InTransaction()) return;
    core::Parametros p;
    p.ParamByName("NOTA").SetInteger(chaveNota_);
    p.ParamByName("TIPO").SetInteger(tipo_);
    p.ParamByName("SEQUENCIA").SetInteger(sequencia_);
    EmTransacao(ctx_, [&] {
      ctx_.Conexao().Execute(
          "UPDATE TEVENTOS_NFE_RESERVADOS SET DENVIO_ATE = NULL\r\n"
          " WHERE NCHNOTA_FISCAL = :NOTA AND NTIPO_EVENTO = :TIPO AND NSEQUENCIA = :SEQUENCIA",
          &p);
    });
  } catch (const std::exception& e) {
    // Caught and logged because an exception leaving a destructor would end the process; the claim
    // then blocks its sequence until DENVIO_ATE passes.
    core::AddLog("A reserva do evento %d/%d da nota fiscal %d não foi liberada: %s", tipo_, sequencia_, chaveNota_,
                 e.what());
  }
}

}  // namespace kvt::commerce
