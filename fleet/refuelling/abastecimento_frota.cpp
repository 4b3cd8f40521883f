/*
 * Builds the SQL text for the refuellings table and registers that table with its write checks and
 * named statements. The methods that take parameters type them in the shared set from
 * ParametrosSql(), fill in a default where the text needs one, and return the statement; none of
 * it runs here. In the search and the consumption averages a vehicle of 0 means every vehicle.
 */
#include "fleet/refuelling/abastecimento_frota.h"

#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/colunas_estado.h"
#include "fleet/refuelling/consistencia_abastecimento.h"

namespace kvt::fleet {

using core::RedefinirDatas;
using core::RedefinirInteiros;

namespace {

// An inner join: a refuelling whose fuel is null or has no entry in TTABELAS_FIXAS drops out of
// each statement that uses it. It relies on the alias AF.
constexpr const char* kCombustivel =
    "JOIN TTABELAS_FIXAS TC ON TC.TTABELA = 'TTiposCombustiveis' AND TC.IINDICE_ITEM = AF.NTIPO_COMBUSTIVEL";

}  // namespace

std::string TBD_AbastecimentoFrota::SQLCadastro() {
  std::string sql = TBaseTabelasBD::SQLCadastro();
  RedefinirInteiros(ParametrosSql(), {"VEICULO"});
  if (ParametrosSql().FindParam("VEICULO")) core::AdicionarCondicaoSQL(sql, "NCHVEICULO = :VEICULO");
  return sql;
}

std::string TBD_AbastecimentoFrota::SQLPesquisa() {
  // The alias is set before the filter is built, since the filter is spliced into a statement that
  // knows the table only as AF.
  DefinirAliasTabela("AF");
  core::Parametros& p = ParametrosSql();
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  RedefinirInteiros(p, {"VEICULO", "LANCADO"});
  // A LANCADO that was sent wins. Otherwise NAO_LANCADO sent as false gives 1, posted refuellings
  // only; sent as true, or not sent, it gives 0, which the WHERE takes as no filter.
  if (!p.FindParam("LANCADO")) {
    const core::Parametro* naoLancado = p.FindParam("NAO_LANCADO");
    p.ParamByName("LANCADO").SetInteger(naoLancado && !core::ParametroVerdadeiro(p, "NAO_LANCADO") ? 1 : 0);
  }
  if (!p.FindParam("VEICULO")) p.ParamByName("VEICULO").SetInteger(0);
  return std::string(
             "SELECT AF.CHAVE, F.CHAVE CHAVE_VEICULO, F.TDESCRICAO, F.TPLACA, AF.DDATA_HORA, TC.TDESCRICAO "
             "COMBUSTIVEL,\r\n"
             "       AF.NVALOR\r\n"
             "  FROM TABASTECIMENTO_FROTA AF\r\n"
             "  JOIN TFROTA F ON F.CHAVE = AF.NCHVEICULO\r\n  ") +
         kCombustivel +
         "\r\n WHERE (:VEICULO = 0 OR AF.NCHVEICULO = :VEICULO)\r\n"
         "   AND (:LANCADO = 0 OR COALESCE(AF.LLANCADO_FINANCEIRO, 0) = :LANCADO)\r\n" +
         pesquisa.ComAnd() + core::MontarOrdenacaoSQL("AF.DDATA_HORA", false);
}

// IINDICE_ITEM is the value kCombustivel matches with NTIPO_COMBUSTIVEL, so each row here is a
// fuel the joins can resolve.
std::string TBD_AbastecimentoFrota::SQLListaCombustiveis() {
  return "SELECT * FROM TTABELAS_FIXAS WHERE TTABELA = 'TTiposCombustiveis' ORDER BY IINDICE_ITEM";
}

std::string TBD_AbastecimentoFrota::SQLAbastecimentosVeiculo() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"VEICULO"});
  RedefinirDatas(p, {"DATA_INICIAL", "DATA_FINAL"});
  // DDATA_HORA carries a time, so DATA_FINAL + 1 is what keeps the last day: with 31 January, a
  // refuelling at 18:00 that day is listed. The left join keeps refuellings without a unit.
  return std::string(
             "SELECT AF.CHAVE, AF.DDATA_HORA, TC.TDESCRICAO, AF.NQTD_ABASTECIDA, UM.TUNIDADE, AF.NVALOR\r\n"
             "  FROM TABASTECIMENTO_FROTA AF\r\n  ") +
         kCombustivel +
         "\r\n  LEFT JOIN TUNIDADES_MEDIDA UM ON UM.CHAVE = AF.NCHUNIDADE_MEDIDA\r\n"
         " WHERE AF.NCHVEICULO = :VEICULO AND AF.DDATA_HORA >= :DATA_INICIAL AND AF.DDATA_HORA <= :DATA_FINAL + 1\r\n"
         " ORDER BY AF.DDATA_HORA";
}

// One statement in layers: each refuelling with its neighbours by
// odometer, the distance per unit it bought, two outlier filters, then one
// row per vehicle and fuel with the days the vehicle worked. A refuelling
// without a unit still counts; a division by zero is NULL, not an error.
std::string TBD_AbastecimentoFrota::SQLMediaConsumoPorVeiculo() {
  // BASE finds the neighbours before the period is applied, so a refuelling at the edge of the
  // period still sees the one outside it. The distance looks forward: 40 units bought at 1000 km,
  // with the next refuelling at 1400 km, give 400 / 40 = 10. The first and last refuelling by
  // odometer lack a neighbour and are left out.
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"VEICULO"});
  // The dates also limit the TLANCAMENTO_FROTA rows that give days and distance, which start no
  // earlier than the first refuelling with that fuel. For example, 2200 km in 10 days is 220 km a
  // day and, at 11 km per unit, 20 units a day.
  RedefinirDatas(p, {"DATA_INICIAL", "DATA_FINAL"});
  if (!p.FindParam("VEICULO")) p.ParamByName("VEICULO").SetInteger(0);
  // The window of the layers after BASE. PERIODO sums quantity and amount over it before the
  // outlier filters, so those totals include refuellings the averages leave out.
  const std::string grupo = "PARTITION BY X.NCHVEICULO, X.NTIPO_COMBUSTIVEL";
  // With 10, 12, 8, 30 and 10 km per unit in odometer order, the running averages are 10, 11, 10,
  // 15 and 14. FILTRO1 drops the rows at the lowest (10) and highest (15), leaving 12 and 10, both
  // under 1.5 times the overall 14. Their average is 11, both are under 16.5, and the result is
  // 11. A group left with one row is not reported.
  return std::string(
             "WITH BASE AS (\r\n"
             "  SELECT AF.CHAVE, AF.NCHVEICULO, F.TDESCRICAO, AF.NTIPO_COMBUSTIVEL, TC.TDESCRICAO TIPO_COMBUSTIVEL,\r\n"
             "         AF.NKM, AF.DDATA_HORA, AF.NQTD_ABASTECIDA, AF.NVALOR, UM.TUNIDADE,\r\n"
             "         LAG(AF.NKM) OVER (PARTITION BY AF.NCHVEICULO, AF.NTIPO_COMBUSTIVEL ORDER BY AF.NKM, "
             "AF.CHAVE)\r\n"
             "           KM_ABASTECIMENTO_ANT,\r\n"
             "         LEAD(AF.NKM) OVER (PARTITION BY AF.NCHVEICULO, AF.NTIPO_COMBUSTIVEL ORDER BY AF.NKM, "
             "AF.CHAVE)\r\n"
             "           KM_PROX_ABASTECIMENTO,\r\n"
             "         MIN(AF.DDATA_HORA) OVER (PARTITION BY AF.NCHVEICULO, AF.NTIPO_COMBUSTIVEL)\r\n"
             "           DATAHORA_PRIMEIRO_ABASTEC\r\n"
             "    FROM TABASTECIMENTO_FROTA AF\r\n"
             "    JOIN TFROTA F ON F.CHAVE = AF.NCHVEICULO\r\n    ") +
         kCombustivel +
         "\r\n    LEFT JOIN TUNIDADES_MEDIDA UM ON UM.CHAVE = AF.NCHUNIDADE_MEDIDA\r\n"
         "   WHERE (:VEICULO = 0 OR AF.NCHVEICULO = :VEICULO)),\r\n"
         "PERIODO AS (\r\n"
         "  SELECT X.*, SUM(X.NQTD_ABASTECIDA) OVER (" +
         grupo +
         ") QTD_ABASTECIDA_TOTAL,\r\n"
         "         SUM(X.NVALOR) OVER (" +
         grupo +
         ") VALOR_TOTAL,\r\n"
         "         (X.KM_PROX_ABASTECIMENTO - X.NKM) / NULLIF(X.NQTD_ABASTECIDA, 0) KM_POR_UNIDADE\r\n"
         "    FROM BASE X\r\n"
         "   WHERE X.DDATA_HORA BETWEEN :DATA_INICIAL AND :DATA_FINAL + 1\r\n"
         "     AND X.KM_ABASTECIMENTO_ANT IS NOT NULL AND X.KM_PROX_ABASTECIMENTO IS NOT NULL),\r\n"
         "MEDIAS AS (\r\n"
         "  SELECT X.*, AVG(X.KM_POR_UNIDADE) OVER (" +
         grupo +
         " ORDER BY X.NKM, X.CHAVE) MEDIA_CUMULATIVA,\r\n"
         "         AVG(X.KM_POR_UNIDADE) OVER (" +
         grupo +
         ") MEDIA_GERAL\r\n"
         "    FROM PERIODO X),\r\n"
         "LIMITES AS (\r\n"
         "  SELECT X.*, MIN(X.MEDIA_CUMULATIVA) OVER (" +
         grupo +
         ") MENOR_MEDIA,\r\n"
         "         MAX(X.MEDIA_CUMULATIVA) OVER (" +
         grupo +
         ") MAIOR_MEDIA\r\n"
         "    FROM MEDIAS X),\r\n"
         "FILTRO1 AS (\r\n"
         "  SELECT X.* FROM LIMITES X\r\n"
         "   WHERE X.MEDIA_CUMULATIVA <> X.MENOR_MEDIA AND X.MEDIA_CUMULATIVA <> X.MAIOR_MEDIA\r\n"
         "     AND X.KM_POR_UNIDADE < 1.5 * X.MEDIA_GERAL),\r\n"
         "EFETIVA AS (\r\n"
         "  SELECT X.*, COUNT(*) OVER (" +
         grupo +
         ") QTD_OCORRENCIAS,\r\n"
         "         AVG(X.KM_POR_UNIDADE) OVER (" +
         grupo +
         ") MEDIA_GERAL_EFETIVA\r\n"
         "    FROM FILTRO1 X),\r\n"
         "GRUPOS AS (\r\n"
         "  SELECT X.NCHVEICULO, X.TDESCRICAO, X.NTIPO_COMBUSTIVEL, X.TIPO_COMBUSTIVEL,\r\n"
         "         AVG(X.KM_POR_UNIDADE) MEDIA_POR_UNIDADE, MAX(X.TUNIDADE) UNIDADE,\r\n"
         "         MAX(X.QTD_ABASTECIDA_TOTAL) QTD_ABASTECIDA_TOTAL, MAX(X.VALOR_TOTAL) VALOR_TOTAL,\r\n"
         "         AVG(X.NVALOR / NULLIF(X.NQTD_ABASTECIDA, 0)) VALOR_MEDIO_POR_UNIDADE,\r\n"
         "         MIN(X.DATAHORA_PRIMEIRO_ABASTEC) DATAHORA_PRIMEIRO_ABASTEC\r\n"
         "    FROM EFETIVA X\r\n"
         "   WHERE X.QTD_OCORRENCIAS > 1 AND X.KM_POR_UNIDADE < 1.5 * X.MEDIA_GERAL_EFETIVA\r\n"
         "   GROUP BY X.NCHVEICULO, X.TDESCRICAO, X.NTIPO_COMBUSTIVEL, X.TIPO_COMBUSTIVEL),\r\n"
         "DIAS AS (\r\n"
         "  SELECT G.*,\r\n"
         "         (SELECT COUNT(DISTINCT L.DDATA_INICIAL) FROM TLANCAMENTO_FROTA L\r\n"
         "           WHERE L.NCHVEICULO = G.NCHVEICULO\r\n"
         "             AND L.DDATA_INICIAL BETWEEN MAXVALUE(CAST(G.DATAHORA_PRIMEIRO_ABASTEC AS DATE), "
         ":DATA_INICIAL)\r\n"
         "                 AND :DATA_FINAL + 1) QTD_DIAS_TRABALHADOS,\r\n"
         "         (SELECT MAX(L.NKM_FINAL) - MIN(L.NKM_INICIAL) FROM TLANCAMENTO_FROTA L\r\n"
         "           WHERE L.NCHVEICULO = G.NCHVEICULO\r\n"
         "             AND L.DDATA_INICIAL BETWEEN MAXVALUE(CAST(G.DATAHORA_PRIMEIRO_ABASTEC AS DATE), "
         ":DATA_INICIAL)\r\n"
         "                 AND :DATA_FINAL + 1) KM_RODADO\r\n"
         "    FROM GRUPOS G)\r\n"
         "SELECT D.NCHVEICULO, D.TDESCRICAO, D.TIPO_COMBUSTIVEL, D.MEDIA_POR_UNIDADE, D.UNIDADE,\r\n"
         "       D.QTD_ABASTECIDA_TOTAL, D.VALOR_TOTAL, D.VALOR_MEDIO_POR_UNIDADE, D.QTD_DIAS_TRABALHADOS, "
         "D.KM_RODADO,\r\n"
         "       CAST(D.KM_RODADO AS DOUBLE PRECISION) / NULLIF(CAST(D.QTD_DIAS_TRABALHADOS AS DOUBLE PRECISION), "
         "0)\r\n"
         "         MEDIA_KM_POR_DIA,\r\n"
         "       CAST(D.KM_RODADO AS DOUBLE PRECISION) / NULLIF(CAST(D.QTD_DIAS_TRABALHADOS AS DOUBLE PRECISION), "
         "0)\r\n"
         "         / NULLIF(D.MEDIA_POR_UNIDADE, 0) MEDIA_CONSUMO_DIARIO\r\n"
         "  FROM DIAS D\r\n"
         " ORDER BY D.TDESCRICAO, D.NCHVEICULO, D.TIPO_COMBUSTIVEL";
}

void RegistrarAbastecimentos(core::RegistroTabelas& registro) {
  using A = TBD_AbastecimentoFrota;
  // The string is the name under which server_abastecimentos.cpp registers the method that sets
  // this flag, so the two have to change together.
  core::RegistrarColunasEstado(A::kTabela, {"LLANCADO_FINANCEIRO"}, "UpdateLancaFinanceiroAbastecimentoFrota");
  registro.Registrar<A>()
      .Ganchos({.ConsistirInsert = &ConsistirInsertAbastecimento, .ConsistirUpdate = &ConsistirUpdateAbastecimento})
      .Sql("SQLListaCombustiveis", &A::SQLListaCombustiveis)
      .Sql("SQLAbastecimentosVeiculo", &A::SQLAbastecimentosVeiculo)
      .Sql("SQLMediaConsumoPorVeiculo", &A::SQLMediaConsumoPorVeiculo);
}

}  // namespace kvt::fleet
