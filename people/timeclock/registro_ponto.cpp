/*
 * Builds the SQL texts over punches and closings, and registers the three table classes with the
 * queries that can be asked of them by name. Each builder first gives the parameters their proper
 * types, then returns a text that refers to them, so text and parameters belong together. What
 * ties the queries is NCHFECHAMENTO_PONTO: closing a period writes the closing's key into its
 * punches, the removals spare punches that have one, and the balance is summed from the closings'
 * totals.
 */
#include "people/timeclock/registro_ponto.h"

#include "core/sql/montagem_sql.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/registro_tabelas.h"
#include "people/timeclock/consistencias_ponto.h"
#include "people/timeclock/parametros_ponto.h"

namespace kvt::people {

using core::Parametro;

// Lists the punches of a sheet in time order, with the key settling equal times. With FECHAMENTO 0
// the effective date chooses them; with a closing's key the dates are ignored and the punches tied
// to that closing come back. Disregarded punches and those of kind 'D' are left out in both cases.
std::string TBD_RegistroPonto::SQLRegistroPontoFuncionario() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"FUNCIONARIO", "EMPRESA", "FECHAMENTO"});
  RedefinirDatas(p, {"DATA_INICIO", "DATA_FIM"});
  // Copied after the types are set, so that FECHAMENTO2 is an integer as well.
  CopiarValor(p, "FECHAMENTO2", "FECHAMENTO");
  // A punch without a kind was included by hand.
  return "SELECT CHAVE, DDATAHORAPONTO, DDATA_EFETIVA, COALESCE(NTIPO_REGISTRO, 'I') NTIPO_REGISTRO\r\n"
         "  FROM TPONTOS_FUNCIONARIOS\r\n"
         " WHERE NCHFUNCIONARIO = :FUNCIONARIO AND NCHEMPRESA = :EMPRESA\r\n"
         "   AND COALESCE(LDESCONSIDERADO, 0) = 0 AND COALESCE(NTIPO_REGISTRO, 'I') <> 'D'\r\n"
         "   AND ((:FECHAMENTO = 0 AND DDATA_EFETIVA BETWEEN :DATA_INICIO AND :DATA_FIM)\r\n"
         "        OR NCHFECHAMENTO_PONTO = :FECHAMENTO2)\r\n"
         " ORDER BY 2, 1";
}

// Counts the punches already tied to a closing among those the given parameters select; zero means
// none is closed.
std::string TBD_RegistroPonto::SQlPeriodoFechado() {
  RedefinirInteiros(ParametrosSql(), {"FUNCIONARIO", "EMPRESA"});
  RedefinirDatas(ParametrosSql(), {"DATA_INICIO"});
  // Moved one day on and compared with <, so that punches at any hour of the last day count.
  RedefinirDatas(ParametrosSql(), {"DATA_FIM"}, 1);
  std::string sql = "SELECT COUNT(CHAVE) FROM TPONTOS_FUNCIONARIOS\r\n" +
                    MontarFiltroParametros([](const Parametro& p) -> std::string {
                      if (NomeParametro(p, "FUNCIONARIO")) return "NCHFUNCIONARIO = :FUNCIONARIO";
                      if (NomeParametro(p, "EMPRESA")) return "NCHEMPRESA = :EMPRESA";
                      if (NomeParametro(p, "DATA_INICIO")) return "DDATAHORAPONTO >= :DATA_INICIO";
                      if (NomeParametro(p, "DATA_FIM")) return "DDATAHORAPONTO < :DATA_FIM";
                      return {};
                    });
  // Stands apart from the parameter filter, so it holds whichever parameters the request brings.
  core::AdicionarCondicaoSQL(sql, "NCHFECHAMENTO_PONTO IS NOT NULL");
  return sql;
}

namespace {

// The removals of an import touch only the employees its file speaks for:
// one clock's file spares the punches of the others' employees.
std::string SoDoFuncionario(core::Parametros& p, std::string_view coluna) {
  const Parametro* funcionario = p.FindParam("FUNCIONARIO");
  // Without an employee the removal covers the whole company, within its other conditions.
  if (funcionario == nullptr || funcionario->IsNull()) return {};
  RedefinirInteiros(p, {"FUNCIONARIO"});
  // The caller names the column because one of the two texts uses a table alias.
  return "\r\n   AND " + std::string(coluna) + " = :FUNCIONARIO";
}

}  // namespace

// Clears the open punches of a stretch of time. A punch with no kind counts as 'I' and so stays
// too. DATA_FIM is compared as given, the exact instant included.
std::string TBD_RegistroPonto::SQLRemoverMarcacoesPeriodo() {
  RedefinirInteiros(ParametrosSql(), {"EMPRESA"});
  RedefinirDatas(ParametrosSql(), {"DATA_INICIO", "DATA_FIM"});
  // Punches included by hand and closed ones stay.
  return "DELETE FROM TPONTOS_FUNCIONARIOS\r\n"
         " WHERE NCHEMPRESA = :EMPRESA AND NCHFECHAMENTO_PONTO IS NULL\r\n"
         "   AND DDATAHORAPONTO >= :DATA_INICIO AND DDATAHORAPONTO <= :DATA_FIM\r\n"
         "   AND COALESCE(NTIPO_REGISTRO, 'I') <> 'I'" +
         SoDoFuncionario(ParametrosSql(), "NCHFUNCIONARIO");
}

// Takes out punches that fall on the days of a closing of their employee without being tied to any
// closing. For a closing that ends on 30 June, a punch at 23:10 that day goes, while one at 00:00
// on 1 July is not matched by that closing. The kind of punch makes no difference here.
std::string TBD_RegistroPonto::SQLRemoverMarcacoesImportacao() {
  RedefinirInteiros(ParametrosSql(), {"EMPRESA"});
  RedefinirDatas(ParametrosSql(), {"DATA_INICIO"});
  RedefinirDatas(ParametrosSql(), {"DATA_FIM"}, 1);
  // A closed period keeps exactly the punches it had when it was closed.
  return "DELETE FROM TPONTOS_FUNCIONARIOS P\r\n"
         " WHERE P.NCHEMPRESA = :EMPRESA AND P.NCHFECHAMENTO_PONTO IS NULL\r\n"
         "   AND P.DDATAHORAPONTO >= :DATA_INICIO AND P.DDATAHORAPONTO < :DATA_FIM\r\n"
         "   AND EXISTS (SELECT 1 FROM TFECHAMENTO_PONTO F\r\n"
         "                WHERE F.NCHFUNCIONARIO = P.NCHFUNCIONARIO\r\n"
         "                  AND P.DDATAHORAPONTO >= F.DDATAINICIO\r\n"
         "                  AND P.DDATAHORAPONTO < DATEADD(1 DAY TO F.DDATATERMINO))" +
         SoDoFuncionario(ParametrosSql(), "P.NCHFUNCIONARIO");
}

// With a bank that began in January 2024, windows of 3 months and periods starting on day 1, the
// reference day 15 August 2024 gives MESES 7; 7 mod 3 is 1, so the window starts one month before
// 1 August, on 1 July. Firebird's MOD keeps the sign of the dividend, so the duration is added and
// MOD taken again: MESES -1 gives 2, not -1.
std::string TBD_RegistroPonto::SQLSaldoHoras() {
  RedefinirInteiros(ParametrosSql(), {"FUNCIONARIO", "EMPRESA"});
  // A company without settings still gets a row through the left join: day 1, a window of one
  // month, no months elapsed. A closing belongs to the window by its last day. When no closing
  // matches, the sums are null and so is the balance.
  RedefinirDatas(ParametrosSql(), {"DATA_REFERENCIA"});
  // The hour bank runs in windows of NQTD_MESES_BANCO_HORAS months counted
  // from its first month; the balance sums the closings of the window that
  // holds the reference day, each window starting on the company's
  // NDIAINICIOPERIODO.
  return "WITH REFERENCIA AS (SELECT CAST(:DATA_REFERENCIA AS DATE) DIA FROM RDB$DATABASE),\r\n"
         "BANCO AS (\r\n"
         "  SELECT R.DIA, R.DIA - EXTRACT(DAY FROM R.DIA) + COALESCE(C.NDIAINICIOPERIODO, 1) INICIO_MES,\r\n"
         "         (EXTRACT(YEAR FROM R.DIA) - COALESCE(C.NANO_INICIO_BANCO_HORAS, EXTRACT(YEAR FROM R.DIA))) * 12\r\n"
         "           + EXTRACT(MONTH FROM R.DIA)\r\n"
         "           - COALESCE(C.NMESES_INICIO_BANCO_HORAS, EXTRACT(MONTH FROM R.DIA)) MESES,\r\n"
         "         CASE WHEN COALESCE(C.NQTD_MESES_BANCO_HORAS, 0) > 0 THEN C.NQTD_MESES_BANCO_HORAS ELSE 1 END "
         "DURACAO\r\n"
         "    FROM REFERENCIA R\r\n"
         "    LEFT JOIN TCONFIGFUNCIONARIOS C ON C.NCHEMPRESA = :EMPRESA),\r\n"
         "JANELA AS (\r\n"
         "  SELECT B.DIA, DATEADD((0 - MOD(MOD(B.MESES, B.DURACAO) + B.DURACAO, B.DURACAO)) MONTH TO B.INICIO_MES)\r\n"
         "           INICIO\r\n"
         "    FROM BANCO B)\r\n"
         "SELECT SUM(F.NTOTAL_HORAS_EXTRAS) - SUM(F.NTOTAL_HORAS_FALTAS) SALDO_HORAS\r\n"
         "  FROM TFECHAMENTO_PONTO F\r\n"
         " CROSS JOIN JANELA J\r\n"
         " WHERE F.NCHFUNCIONARIO = :FUNCIONARIO AND F.NCHEMPRESA = :EMPRESA\r\n"
         "   AND F.DDATATERMINO BETWEEN J.INICIO AND J.DIA";
}

void TBD_RegistroPonto::Registrar(core::RegistroTabelas& registro) {
  using T = TBD_RegistroPonto;
  // The column that ties a punch to its closing is registered as state, under the name of the
  // closing operation.
  core::RegistrarColunasEstado(T::kTabela, {"NCHFECHAMENTO_PONTO"}, "FecharPontoFuncionario");
  registro.Registrar<T>()
      .Ganchos(GanchosPontos())
      .Sql("SQLRegistroPontoFuncionario", &T::SQLRegistroPontoFuncionario)
      .Sql("SQlPeriodoFechado", &T::SQlPeriodoFechado)
      .Sql("SQLRemoverMarcacoesPeriodo", &T::SQLRemoverMarcacoesPeriodo)
      .Sql("SQLRemoverMarcacoesImportacao", &T::SQLRemoverMarcacoesImportacao)
      .Sql("SQLSaldoHoras", &T::SQLSaldoHoras);
}

// Ties punches to a closing by clock time or by effective date. For 1 to 30 June, DATA_FIM becomes
// 1 July: an out-punch at 05:00 on 1 July fails the first test but, with effective date 30 June,
// passes the second.
std::string TBD_FechamentoPonto::SQLFecharPeriodo() {
  RedefinirInteiros(ParametrosSql(), {"FECHAMENTO", "FUNCIONARIO", "EMPRESA"});
  RedefinirDatas(ParametrosSql(), {"DATA_INICIO"});
  // The whole last day is closed, with the out-punch of its night the
  // morning after.
  RedefinirDatas(ParametrosSql(), {"DATA_FIM"}, 1);
  return "UPDATE TPONTOS_FUNCIONARIOS SET NCHFECHAMENTO_PONTO = :FECHAMENTO\r\n"
         " WHERE NCHFUNCIONARIO = :FUNCIONARIO AND NCHEMPRESA = :EMPRESA\r\n"
         "   AND ((DDATAHORAPONTO >= :DATA_INICIO AND DDATAHORAPONTO < :DATA_FIM)\r\n"
         "        OR (DDATA_EFETIVA >= :DATA_INICIO AND DDATA_EFETIVA < :DATA_FIM))";
}

// Finds the closing whose days include DATA, first and last day included; no row means the day is
// open.
std::string TBD_FechamentoPonto::SQLPeriodoFechado() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"FUNCIONARIO", "EMPRESA"});
  RedefinirDatas(p, {"DATA"});
  // Must follow the redefinition, so that DATA2 is a date too.
  CopiarValor(p, "DATA2", "DATA");
  return "SELECT CHAVE FROM TFECHAMENTO_PONTO\r\n"
         " WHERE NCHFUNCIONARIO = :FUNCIONARIO AND NCHEMPRESA = :EMPRESA\r\n"
         "   AND :DATA >= DDATAINICIO AND :DATA2 <= DDATATERMINO";
}

void TBD_FechamentoPonto::Registrar(core::RegistroTabelas& registro) {
  using T = TBD_FechamentoPonto;
  // A closing and the week plan it keeps record the period's state.
  core::RegistrarTabelaEstado(T::kTabela, "FecharPontoFuncionario");
  // The plan table has no class of its own here, so it is registered by its name.
  core::RegistrarTabelaEstado("TPLANOS_FECHAMENTO_PONTO", "FecharPontoFuncionario");
  registro.Registrar<T>().Sql("SQLFecharPeriodo", &T::SQLFecharPeriodo).Sql("SQLPeriodoFechado", &T::SQLPeriodoFechado);
}

// This table brings no queries or hooks of its own.
void TBD_ArquivosPortaria1510::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_ArquivosPortaria1510>();
}

}  // namespace kvt::people
