/*
 * Keeps the one row that marks a trip as posted: one function inserts it, the other deletes it,
 * both on the request's connection and without starting or committing a transaction, so the row
 * stands or falls with the caller's work.
 */
#include "fleet/sheets/viagens_lancadas.h"

#include "core/context/request_context.h"
#include "core/db/database_error.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"

namespace kvt::fleet {

void RegistrarViagemLancada(core::RequestContext& ctx, int viagem, int lancamento) {
  core::Parametros p;
  p.ParamByName("VIAGEM").SetInteger(viagem);
  p.ParamByName("LANCAMENTO").SetInteger(lancamento);
  try {
    ctx.Conexao().Execute(
        "INSERT INTO TVIAGENS_LANCADAS (NCHVIAGEM_PLANILHA, NCHLANCAMENTO_FROTA) VALUES (:VIAGEM, :LANCAMENTO)", &p);
  } catch (const core::db::DatabaseError& e) {
    // Its verified flag was cleared while its posting stayed.
    if (e.ViolacaoChaveUnica()) throw core::TExcecoesWebService("A viagem Nº %d já foi lançada.", viagem);
    // Any database error other than a unique-key violation goes on unchanged, so the caller still
    // sees its real cause.
    throw;
  }
}

void LiberarViagemLancada(core::RequestContext& ctx, int viagem) {
  core::Parametros p;
  p.ParamByName("VIAGEM").SetInteger(viagem);
  ctx.Conexao().Execute("DELETE FROM TVIAGENS_LANCADAS WHERE NCHVIAGEM_PLANILHA = :VIAGEM", &p);
}

}  // namespace kvt::fleet
