/*
 * Builds the SELECT texts for cost centres and for an account's split over them; running them is
 * left to the caller. Each method first sets the types of its request parameters, then turns those
 * it recognises into WHERE conditions that keep the bind names, so values are not pasted into the
 * text. The two registration methods expose the extra queries by name.
 */
#include "finance/payments/centros_custo.h"

#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::finance {
namespace {

using core::NomeParametro;
using core::Parametro;

// The tipo argument is both the parameter name to match and the bind name written out, so one
// helper serves TIPO_CONTA in the search and TIPO in SQLCCconta.
std::string CondicaoRateio(const Parametro& p, const char* tipo) {
  if (NomeParametro(p, tipo)) return std::string("NTIPOCONTA = :") + tipo;
  if (NomeParametro(p, "CONTA")) return "NCHCONTA = :CONTA";
  // VALORTOTAL ends here: SQLCCconta binds it in a join, so it has no condition of its own.
  return "";
}

}  // namespace

std::string TBD_CentroCusto::SQLPesquisa() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE"});
  core::RedefinirLogicosTexto(ParametrosSql(), {"ATIVO"});
  return "SELECT CHAVE, TCODIGO, TDESCRICAO, NTIPO FROM TCENTROCUSTO\r\n" +
         MontarFiltroParametros(MontarFiltroPesquisa(), [](const Parametro& p) -> std::string {
           if (NomeParametro(p, "CHAVE")) return "CHAVE = :CHAVE";
           if (NomeParametro(p, "ATIVO")) return "LATIVO = :ATIVO";
           return "";
         });
}

// Inactive centres never appear here, while SQLPesquisa filters on LATIVO only when ATIVO is sent.
std::string TBD_CentroCusto::SQLListaCC() {
  core::RedefinirInteiros(ParametrosSql(), {"TIPO"});
  std::string filtro;
  core::AdicionarCondicaoSQL(filtro, "LATIVO = 'T'");
  // Tests that the parameter is present, not what it holds.
  if (ParametrosSql().FindParam("TIPO")) core::AdicionarCondicaoSQL(filtro, "NTIPO = :TIPO");
  // Sorts by the second column, the joined code and description.
  return "SELECT CHAVE, TCODIGO || ' | ' || TDESCRICAO CC FROM TCENTROCUSTO\r\n" + filtro +
         core::MontarOrdenacaoSQL("2", false);
}

std::string TBD_RateioCentroCustoConta::SQLPesquisa() {
  core::RedefinirInteiros(ParametrosSql(), {"TIPO_CONTA", "CONTA"});
  return "SELECT CCC.CHAVE, CCC.NCHCENTROCUSTO, CC.TCODIGO || ' | ' || CC.TDESCRICAO DESCRICAO_CC,"
         " CCC.NPERCENTUAL_RATEIO\r\n"
         "  FROM TCENTROCUSTO_CONTA CCC\r\n"
         "  LEFT JOIN TCENTROCUSTO CC ON CC.CHAVE = NCHCENTROCUSTO\r\n" +
         MontarFiltroParametros(MontarFiltroPesquisa(),
                                [](const Parametro& p) { return CondicaoRateio(p, "TIPO_CONTA"); });
}

std::string TBD_RateioCentroCustoConta::SQLCCconta() {
  core::Parametro& total = ParametrosSql().ParamByName("VALORTOTAL");
  // A null total counts as zero.
  total.SetReal(total.IsNull() ? 0.0 : total.value.AsReal());
  core::RedefinirInteiros(ParametrosSql(), {"TIPO", "CONTA"});
  // A centre with 25 percent of a total of 200 gets a VALOR_RATEIO of 50; the query does not round
  // it.
  return "SELECT CCC.CHAVE, CCC.NCHCENTROCUSTO, CC.TCODIGO || ' | ' || CC.TDESCRICAO DESCRICAO_CC,"
         " CCC.NPERCENTUAL_RATEIO,\r\n"
         "       ((CCC.NPERCENTUAL_RATEIO / 100) * VALOR.RETORNO) VALOR_RATEIO\r\n"
         "  FROM TCENTROCUSTO_CONTA CCC\r\n"
         "  LEFT JOIN TCENTROCUSTO CC ON CC.CHAVE = NCHCENTROCUSTO\r\n"
         "  LEFT JOIN NULO(:VALORTOTAL) VALOR ON 0=0\r\n" +
         MontarFiltroParametros([](const Parametro& p) { return CondicaoRateio(p, "TIPO"); });
}

void TBD_CentroCusto::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_CentroCusto>().Sql("SQLListaCC", &TBD_CentroCusto::SQLListaCC);
}

void TBD_RateioCentroCustoConta::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_RateioCentroCustoConta>().Sql("SQLCCconta", &TBD_RateioCentroCustoConta::SQLCCconta);
}

}  // namespace kvt::finance
