#include "commerce/invoices/numeracao_nota.h"

#include <cstdint>

#include "core/context/request_context.h"
#include "core/db/database_error.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecao_conflito.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/tables/sql_nomeado.h"

namespace kvt::commerce {
namespace {

core::Parametros ParametrosSerie(int empresa, int modelo, int serie) {
  core::Parametros p;
  p.ParamByName("EMPRESA").SetInteger(empresa);
  p.ParamByName("MODELO").SetInteger(modelo);
  p.ParamByName("SERIE").SetInteger(serie);
  return p;
}

// The first number from `numero` on that no voided range of the company's
// model and series holds.
int ForaDasInutilizadas(core::RequestContext& ctx, core::Parametros& p, int numero) {
  for (;;) {
    p.ParamByName("NUMERO").SetInteger(numero);
    const std::int64_t fim = ctx.Conexao().ScalarInteger(
        "SELECT COALESCE(MAX(NNUMERO_FINAL), 0) FROM TINUTILIZACAO_NUMERACAO_NFE\r\n"
        " WHERE NCHEMPRESA = :EMPRESA AND NMODELO = :MODELO AND NSERIE = :SERIE\r\n"
        "   AND :NUMERO BETWEEN NNUMERO_INICIAL AND NNUMERO_FINAL",
        &p);
    if (fim < numero) return numero;
    numero = static_cast<int>(fim) + 1;
  }
}

// The series' row, made when the series has none yet. Two requests that
// make it at once meet at its unique index: the second learns it as a
// conflict, before anything of it was written, and runs again.
std::int64_t LinhaDaSerie(core::RequestContext& ctx, const core::Parametros& p) {
  constexpr const char* kLinha =
      "SELECT CHAVE FROM TSERIES_NOTA_FISCAL WHERE NCHEMPRESA = :EMPRESA AND NMODELO = :MODELO AND NSERIE = :SERIE";
  const core::db::RowSet linha = ctx.Conexao().Query(kLinha, &p);
  if (!linha.IsEmpty()) return linha.AsInteger(0, 0);
  try {
    ctx.Conexao().Execute(
        "INSERT INTO TSERIES_NOTA_FISCAL (NCHEMPRESA, NMODELO, NSERIE) VALUES (:EMPRESA, :MODELO, :SERIE)", &p);
  } catch (const core::db::DatabaseError& e) {
    if (!e.ViolacaoChaveUnica() && !e.ConflitoBloqueio()) throw;
    core::AddLog("Série de notas fiscais criada por outra transação ao mesmo tempo: %s", e.what());
    throw core::TExcecaoConflito("%s", core::kMensagemRegistroEmAlteracao);
  }
  return ctx.Conexao().ScalarInteger(kLinha, &p);
}

}  // namespace

int ProximoNumeroNota(core::RequestContext& ctx, int empresa, int modelo, int serie) {
  core::Parametros p = ParametrosSerie(empresa, modelo, serie);
  const int proximo = core::ObterInteiroClasseMetodo(ctx, "TBD_NotaFiscal.SQLProximoNumeroNF", &p);
  return ForaDasInutilizadas(ctx, p, proximo == 0 ? 1 : proximo);
}

int TomarNumeroNota(core::RequestContext& ctx, int empresa, int modelo, int serie) {
  const core::Parametros p = ParametrosSerie(empresa, modelo, serie);
  // Held until the invoice is committed or rolled back: the next invoice of
  // the series waits here and then reads the number this one took.
  core::db::TravarLinha(ctx.Conexao(), "TSERIES_NOTA_FISCAL", "CHAVE", LinhaDaSerie(ctx, p));
  return ProximoNumeroNota(ctx, empresa, modelo, serie);
}

}  // namespace kvt::commerce
