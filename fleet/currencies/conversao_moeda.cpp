/*
 * Decides with one query whether an amount can be converted into the company's default currency,
 * and throws a message for the user when it cannot. The row brings the default currency, the
 * currency's description and the key of the quote found, and the checks read them by position, so
 * the select order matters.
 */
#include "fleet/currencies/conversao_moeda.h"

#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/types/regional.h"
#include "fleet/currencies/cotacao_sql.h"

namespace kvt::fleet {

void ExigirCotacaoParaMoedaPadrao(core::RequestContext& ctx, int moeda, int empresa, core::DateTime data) {
  if (moeda == 0) return;
  core::Parametros p;
  p.ParamByName("MOEDA").SetInteger(moeda);
  p.ParamByName("EMPRESA").SetInteger(empresa);
  p.ParamByName("DATA").SetDateTime(data);
  const std::string padrao = MoedaPadraoDaEmpresa("CF");
  // Both joins are LEFT, so a missing configuration or quote still leaves the TMOEDAS row; an
  // empty result means the currency itself does not exist.
  const core::db::RowSet linha = core::db::ConsultaDecisiva(
      ctx.Conexao(),
      "SELECT " + padrao +
          ", M.TDESCRICAO, C.CHAVE FROM TMOEDAS M\r\n"
          "  LEFT JOIN TCONFIGFINANCEIRO CF ON CF.NCHEMPRESA = :EMPRESA\r\n  " +
          JuntarCotacaoEntre("C", "M.CHAVE", padrao, "CAST(:DATA AS TIMESTAMP)") + " WHERE M.CHAVE = :MOEDA",
      &p);
  if (linha.IsEmpty()) throw core::TExcecoesWebService("A moeda nº %d não foi encontrada.", moeda);
  // Without a default currency no quote can be looked for: saying that the
  // quote is missing sent the user to register one that is already there.
  if (linha.IsNull(std::size_t{0})) {
    throw core::TExcecoesWebService(
        "A empresa nº %d não tem moeda padrão nas configurações financeiras; informe-a antes de lançar.", empresa);
  }
  // With default currency 1, moeda 1 passes without a quote, while moeda 2 passes only if the join
  // found a quote key.
  if (linha.AsInteger(std::size_t{0}) == moeda || !linha.IsNull(2)) return;
  throw core::TExcecoesWebService(
      "Não há cotação da moeda %s para a moeda padrão da empresa em %s ou antes; cadastre a cotação antes de lançar.",
      linha.IsNull(1) ? std::to_string(moeda) : linha.AsText(1), core::Regional().FormatDate(data));
}

}  // namespace kvt::fleet
