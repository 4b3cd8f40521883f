/*
 * Builds the queries that search, find and list payment types, and registers all but the search by
 * name. The search, the lookup and the list shape their filter from ParametrosSql(), so the
 * parameters must be set before the text is asked for. The two default lookups are fixed text with
 * one key to bind.
 */
#include "finance/payments/tipos_pagamento.h"

#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::finance {
namespace {

using core::NomeParametro;
using core::Parametro;

}  // namespace

std::string TBD_TiposPagamento::SQLPesquisa() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE"});
  return "SELECT CHAVE, TDESCRICAO, NTIPO, NMODALIDADE FROM TTIPOSPAGAMENTO\r\n" +
         MontarFiltroParametros(MontarFiltroPesquisa(), [](const Parametro& p) -> std::string {
           return NomeParametro(p, "CHAVE") ? "CHAVE = :CHAVE" : "";
         });
}

std::string TBD_TiposPagamento::SQLLocalizarTipoPagamento() {
  core::RedefinirInteiros(ParametrosSql(), {"TIPO"});
  // TDESCRICAO is a text column, so a description that arrived as another type, such as the number
  // 123, is turned into text before it is compared. A null is left as it is.
  for (Parametro& p : ParametrosSql()) {
    if (NomeParametro(p, "TIPO_PAGAMENTO") && !p.IsNull()) p.SetText(p.value.AsText());
  }
  return "SELECT TP.CHAVE FROM TTIPOSPAGAMENTO TP\r\n" + MontarFiltroParametros([](const Parametro& p) -> std::string {
           if (NomeParametro(p, "TIPO")) return "TP.NTIPO = :TIPO";
           if (NomeParametro(p, "TIPO_PAGAMENTO")) return "TP.TDESCRICAO = :TIPO_PAGAMENTO";
           return "";
         });
}

std::string TBD_TiposPagamento::SQLListaTiposPagamentos() {
  core::RedefinirInteiros(ParametrosSql(), {"TIPO", "PARCELA_COND_PAGAMENTO"});
  const Parametro* parcela = ParametrosSql().FindParam("PARCELA_COND_PAGAMENTO");
  // Decides whether the query starts from the instalment's table. The filter below tests for
  // non-zero too, because a condition on PCP would be invalid SQL without that join. A value of 0
  // lists types regardless of instalment.
  const bool daParcela = parcela && !parcela->IsNull() && parcela->value.AsInteger() != 0;
  std::string filtro = MontarFiltroParametros([](const Parametro& p) -> std::string {
    if (NomeParametro(p, "TIPO")) return "TP.NTIPO = :TIPO";
    if (NomeParametro(p, "PARCELA_COND_PAGAMENTO") && p.value.AsInteger() != 0)
      return "PCP.CHAVE = :PARCELA_COND_PAGAMENTO";
    if (NomeParametro(p, "MODALIDADE")) return "TP.NMODALIDADE = :MODALIDADE";
    return "";
  });
  // Added whatever the parameters are, so inactive types stay out of this list, though the search
  // and the lookup by description do not exclude them.
  core::AdicionarCondicaoSQL(filtro, "TP.LATIVO = 1");
  const char* colunas = "TP.CHAVE, TP.TDESCRICAO, TP.NCONTABANCARIA, NMODALIDADE, TP.NQTD_MIN_CARACTERES_VOUCHER";
  // DISTINCT shows a type once even if it is linked to the instalment several times. The inner
  // join drops an instalment without linked types, which gives an empty list.
  const std::string select =
      daParcela
          ? std::string("SELECT DISTINCT ") + colunas +
                "\r\n  FROM TPARCELAS_CONDICOES_PAGAMENTO PCP\r\n"
                "  LEFT JOIN TTIPOS_PAGAMENTO_CONDICOES TPCP ON TPCP.NCHPARCELA_CONDICAO_PAGAMENTO = PCP.CHAVE\r\n"
                " INNER JOIN TTIPOSPAGAMENTO TP ON TP.CHAVE = TPCP.NCHTIPO_PAGAMENTO\r\n"
          : std::string("SELECT ") + colunas + "\r\n  FROM TTIPOSPAGAMENTO TP\r\n";
  return select + filtro + core::MontarOrdenacaoSQL("TP.TDESCRICAO", false);
}

// TIPO_PAGAMENTO is the type's key here and in the next query, while SQLLocalizarTipoPagamento
// uses the same name for a description.
std::string TBD_TiposPagamento::SQLContaBancariaPadrao() {
  return "SELECT NCONTABANCARIA FROM TTIPOSPAGAMENTO WHERE CHAVE = :TIPO_PAGAMENTO";
}

std::string TBD_TiposPagamento::SQLOperadoraCartaoPadrao() {
  return "SELECT TP.NCHOPERADORA_CARTAO_PADRAO FROM TTIPOSPAGAMENTO TP WHERE TP.CHAVE = :TIPO_PAGAMENTO";
}

void TBD_TiposPagamento::Registrar(core::RegistroTabelas& registro) {
  using T = TBD_TiposPagamento;
  registro.Registrar<T>()
      .Sql("SQLLocalizarTipoPagamento", &T::SQLLocalizarTipoPagamento)
      .Sql("SQLListaTiposPagamentos", &T::SQLListaTiposPagamentos)
      .Sql("SQLContaBancariaPadrao", &T::SQLContaBancariaPadrao)
      .Sql("SQLOperadoraCartaoPadrao", &T::SQLOperadoraCartaoPadrao);
}

}  // namespace kvt::finance
