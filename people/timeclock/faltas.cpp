/*
 * Builds the SQL for absences, their reasons and breast-feeding periods, and registers the three
 * table classes. The two day checks on absences share one query text and one parameter setup, and
 * differ in the columns they return and in the LPOR_PERIDO_HORAS value they ask for, so an absence
 * can turn up in one of them but not in both.
 */
#include "people/timeclock/faltas.h"

#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"
#include "people/timeclock/consistencias_ponto.h"
#include "people/timeclock/parametros_ponto.h"

namespace kvt::people {
namespace {

// The absences of one day, counted only while the employee was not yet
// dismissed.
std::string AusenciasDoDia(std::string_view colunas, std::string_view porHoras) {
  // Both arguments are pasted into the SQL text, so they must stay literals from this code and not
  // values from a request. A null LPOR_PERIDO_HORAS counts as 0, a whole-day absence. Both ends of
  // the absence are included, and so is the day of dismissal itself; an employee marked dismissed
  // without a date matches nothing.
  return "SELECT " + std::string(colunas) +
         "\r\n"
         "  FROM TFALTAS_FUNCIONARIOS F\r\n"
         " INNER JOIN TMOTIVOS_FALTA M ON M.CHAVE = F.NCHMOTIVO_FALTA\r\n"
         " INNER JOIN TENTIDADES E ON E.CHAVE = F.NCHFUNCIONARIO\r\n"
         " WHERE F.NCHFUNCIONARIO = :FUNCIONARIO AND COALESCE(F.LPOR_PERIDO_HORAS, 0) = " +
         std::string(porHoras) +
         "\r\n"
         "   AND :DATA_FALTA BETWEEN F.DDATAFALTA_INICIAL AND F.DDATAFALTA_FINAL\r\n"
         "   AND (COALESCE(E.LFUNCIONARIO_DEMITIDO, 0) = 0 OR E.DDATA_DEMISSAO_FUNCIONARIO >= :AUX_DATA_FALTA)\r\n"
         " ORDER BY F.CHAVE";
}

void PrepararDiaFalta(core::Parametros& p) {
  RedefinirInteiros(p, {"FUNCIONARIO"});
  RedefinirDatas(p, {"DATA_FALTA"});
  // Copied last, so that both names hold the day as RedefinirDatas left it; the query compares it
  // with the absence under one name and with the dismissal under the other.
  CopiarValor(p, "AUX_DATA_FALTA", "DATA_FALTA");
}

}  // namespace

// Left joins keep an absence in the list even when its employee or reason row is missing, whereas
// the day checks drop it.
std::string TBD_FaltasFuncionarios::SQLPesquisa() {
  return "SELECT F.CHAVE, E.CHAVE COD_FUNCIONARIO, E.TDESCRICAO FUNCIONARIO, M.TDESCRICAO MOTIVO,\r\n"
         "       F.DDATAFALTA_INICIAL, F.DDATAFALTA_FINAL\r\n"
         "  FROM TFALTAS_FUNCIONARIOS F\r\n"
         "  LEFT JOIN TENTIDADES E ON E.CHAVE = F.NCHFUNCIONARIO\r\n"
         "  LEFT JOIN TMOTIVOS_FALTA M ON M.CHAVE = F.NCHMOTIVO_FALTA\r\n" +
         MontarFiltroPesquisa().ComWhere() + core::MontarOrdenacaoSQL("F.DDATAFALTA_INICIAL", true);
}

std::string TBD_FaltasFuncionarios::SQLVerificarFaltaPonto() {
  PrepararDiaFalta(ParametrosSql());
  return AusenciasDoDia("M.TDESCRICAO_PONTO, M.NTIPOFALTA, M.LFOLGA", "0");
}

// Returns a row per absence by hours, without adding them up. The length is a fraction of a day:
// 0.375 (09:00) to 0.5 (12:00) gives 0.125, three hours.
std::string TBD_FaltasFuncionarios::SQLVerificarHorasAusentesPonto() {
  PrepararDiaFalta(ParametrosSql());
  return AusenciasDoDia("M.TDESCRICAO_PONTO, M.NTIPOFALTA, F.NHORA_FINAL - F.NHORA_INICIAL QTD_HORAS_AUSENTES", "1");
}

void TBD_FaltasFuncionarios::Registrar(core::RegistroTabelas& registro) {
  using T = TBD_FaltasFuncionarios;
  registro.Registrar<T>()
      .Ganchos(GanchosFaltas())
      .Sql("SQLVerificarFaltaPonto", &T::SQLVerificarFaltaPonto)
      .Sql("SQLVerificarHorasAusentesPonto", &T::SQLVerificarHorasAusentesPonto);
}

std::string TBD_MotivosFalta::SQLListaMotivosFalta() { return "SELECT CHAVE, TDESCRICAO FROM TMOTIVOS_FALTA"; }

void TBD_MotivosFalta::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_MotivosFalta>().Sql("SQLListaMotivosFalta", &TBD_MotivosFalta::SQLListaMotivosFalta);
}

std::string TBD_PeriodoAmamentacao::SQLPesquisa() {
  return "SELECT A.CHAVE, E.CHAVE COD_FUNCIONARIO, E.TDESCRICAO FUNCIONARIO,\r\n"
         "       (A.DDATA_INICIAL + A.HHORA_INICIAL) DATA_HORA_INICIAL, (A.DDATA_FINAL + A.HHORA_FINAL) "
         "DATA_HORA_FINAL\r\n"
         "  FROM TPERIODO_AMAMENTACAO A\r\n"
         " INNER JOIN TENTIDADES E ON E.CHAVE = A.NCHFUNCIONARIO\r\n" +
         MontarFiltroPesquisa().ComWhere() +
         core::MontarOrdenacaoSQL("E.TDESCRICAO, A.DDATA_INICIAL, A.HHORA_INICIAL", true);
}

// Yields one row, with AMAMENTANDO 1 or 0, because RDB$DATABASE holds a single row. The caller
// must set DATA_INICIAL and DATA_FINAL, which are used as given. A missing hour counts as 0;
// without the COALESCE the sum would be null and the period would never match.
std::string TBD_PeriodoAmamentacao::SQLFuncionarioAmamentando() {
  RedefinirInteiros(ParametrosSql(), {"FUNCIONARIO"});
  // Any overlap counts, a period wholly inside the two moments too.
  return "SELECT CASE WHEN EXISTS (\r\n"
         "         SELECT 1 FROM TPERIODO_AMAMENTACAO A\r\n"
         "          WHERE A.NCHFUNCIONARIO = :FUNCIONARIO\r\n"
         "            AND A.DDATA_INICIAL + COALESCE(A.HHORA_INICIAL, 0) <= :DATA_FINAL\r\n"
         "            AND A.DDATA_FINAL + COALESCE(A.HHORA_FINAL, 0) >= :DATA_INICIAL)\r\n"
         "       THEN 1 ELSE 0 END AMAMENTANDO\r\n"
         "  FROM RDB$DATABASE";
}

// GanchosAmamentacao() attaches the hooks for this table, as GanchosFaltas() does for absences;
// reasons are registered without hooks.
void TBD_PeriodoAmamentacao::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_PeriodoAmamentacao>()
      .Ganchos(GanchosAmamentacao())
      .Sql("SQLFuncionarioAmamentando", &TBD_PeriodoAmamentacao::SQLFuncionarioAmamentando);
}

}  // namespace kvt::people
