/*
 * Builds the SQL that reads the roster and its entry types, and registers both table classes. The
 * query methods return text and run nothing themselves; the two roster queries with named
 * parameters first normalise these in ParametrosSql(), so text and parameters belong together.
 * Both treat a period as half open, with DATA_FINAL moved one day on and compared with `<`.
 */
#include "people/timeclock/escalas.h"

#include "core/tables/registro_tabelas.h"
#include "people/timeclock/consistencias_ponto.h"
#include "people/timeclock/parametros_ponto.h"

namespace kvt::people {

void TBD_EscalasFuncionarios::Carregar(int chave) {
  chaveCreate_ = chave;
  ObterCampos(chave);
}

// The inner join leaves out a roster row whose employee has no TENTIDADES row. No order is set, so
// callers must not rely on one.
std::string TBD_EscalasFuncionarios::SQLPesquisa() {
  return "SELECT E.CHAVE, E.DDATA_ESCALA, E.NCHFUNCIONARIO, F.TDESCRICAO\r\n"
         "  FROM TESCALAS_FUNCIONARIOS E\r\n"
         " INNER JOIN TENTIDADES F ON F.CHAVE = E.NCHFUNCIONARIO\r\n" +
         MontarFiltroPesquisa().ComWhere();
}

std::string TBD_EscalasFuncionarios::SQLEscalaPerido() {
  // Roster days are dates: the whole last day counts, whatever its hour.
  RedefinirDatas(ParametrosSql(), {"DATA_INICIAL"});
  // The 1 moves the end to the next day, which the `<` in the query then excludes: a period from
  // the 1st to the 30th reads up to, but not including, the 31st.
  RedefinirDatas(ParametrosSql(), {"DATA_FINAL"}, 1);
  RedefinirInteiros(ParametrosSql(), {"FUNCIONARIO"});
  // A FUNCIONARIO of 0 lists the roster of every employee. The sort ends on the key, so rows with
  // the same day and times still come in a fixed order.
  return "SELECT E.CHAVE, E.NCHFUNCIONARIO, F.TDESCRICAO NOME_FUNCIONARIO, E.DDATA_ESCALA, E.DDATA_HORA_INICIAL,\r\n"
         "       E.DDATA_HORA_FINAL, E.NCHTIPO_REGISTRO_ESCALA, E.NQTD_HORAS_COMPENSACAO,\r\n"
         "       T.LINFORMAR_HORARIO, T.LCOMPENSAR_HORAS, T.TCOR, T.TSIGLA\r\n"
         "  FROM TESCALAS_FUNCIONARIOS E\r\n"
         " INNER JOIN TENTIDADES F ON F.CHAVE = E.NCHFUNCIONARIO\r\n"
         " INNER JOIN TTIPOS_REGISTROS_ESCALA_FUNC T ON T.CHAVE = E.NCHTIPO_REGISTRO_ESCALA\r\n"
         " WHERE E.DDATA_ESCALA >= :DATA_INICIAL AND E.DDATA_ESCALA < :DATA_FINAL\r\n"
         "   AND (:FUNCIONARIO = 0 OR :FUNCIONARIO = E.NCHFUNCIONARIO)\r\n"
         " ORDER BY E.DDATA_ESCALA, E.DDATA_HORA_INICIAL, E.DDATA_HORA_FINAL, E.CHAVE";
}

// Reads one employee's load per roster row; unlike SQLEscalaPerido, a FUNCIONARIO of 0 does not
// stand for everyone here.
std::string TBD_EscalasFuncionarios::SQLCargaHoraria() {
  // Roster days are dates: the period's last day counts whole, the next
  // day's entries do not.
  RedefinirDatas(ParametrosSql(), {"DATA_INICIAL"});
  RedefinirDatas(ParametrosSql(), {"DATA_FINAL"}, 1);
  RedefinirInteiros(ParametrosSql(), {"FUNCIONARIO"});
  // Durations come out as fractions of a day, hence minutes / 60 / 24 and hours / 24; the casts to
  // DOUBLE PRECISION keep the divisions from dropping the fraction. CARGA_DIA is end minus start
  // less the break, when the type has one: 08:00 to 17:00 with 60 minutes gives 0.375 - 0.0417 =
  // 0.3333, or 8 hours. A row without a start or end gets a null load.
  return "SELECT E.CHAVE, E.DDATA_ESCALA, CAST(E.DDATA_ESCALA AS DATE) DATA_AS_DATE, E.DDATA_HORA_INICIAL,\r\n"
         "       E.DDATA_HORA_FINAL, COALESCE(T.LINTERVALO, 0) LINTERVALO,\r\n"
         "       CASE WHEN T.LINTERVALO = 1 THEN CAST(T.NTEMPOINTERVALO AS DOUBLE PRECISION) / 60 / 24 ELSE 0 END\r\n"
         "         TEMPO_INTERVALO,\r\n"
         "       CASE WHEN T.LINTERVALO = 1 THEN CAST(T.NTEMPO_INTERVALO_APOS AS DOUBLE PRECISION) / 60 / 24 ELSE 0 "
         "END\r\n"
         "         TEMPO_INTERVALO_APOS,\r\n"
         "       CASE WHEN T.LINTERVALO = 1 THEN CAST(T.NHORAS_INTERVALO_APOS AS DOUBLE PRECISION) / 24 ELSE 0 END\r\n"
         "         INTERVALO_APOS_HORAS,\r\n"
         "       CAST((E.DDATA_HORA_FINAL - E.DDATA_HORA_INICIAL) AS DOUBLE PRECISION)\r\n"
         "         - CASE WHEN T.LINTERVALO = 1 THEN CAST(T.NTEMPOINTERVALO AS DOUBLE PRECISION) / 60 / 24 ELSE 0 "
         "END\r\n"
         "         CARGA_DIA,\r\n"
         "       E.NQTD_HORAS_COMPENSACAO QTD_HORAS_COMPENSACAO\r\n"
         "  FROM TESCALAS_FUNCIONARIOS E\r\n"
         " INNER JOIN TTIPOS_REGISTROS_ESCALA_FUNC T ON T.CHAVE = E.NCHTIPO_REGISTRO_ESCALA\r\n"
         " WHERE E.NCHFUNCIONARIO = :FUNCIONARIO\r\n"
         "   AND E.DDATA_ESCALA >= :DATA_INICIAL AND E.DDATA_ESCALA < :DATA_FINAL\r\n"
         " ORDER BY E.DDATA_ESCALA, E.CHAVE";
}

// The quoted names are what lookups by class and method name use, so changing one breaks such
// callers although the code still compiles.
void TBD_EscalasFuncionarios::Registrar(core::RegistroTabelas& registro) {
  using T = TBD_EscalasFuncionarios;
  registro.Registrar<T>()
      .Ganchos(GanchosEscalas())
      .Sql("SQLEscalaPerido", &T::SQLEscalaPerido)
      .Sql("SQLCargaHoraria", &T::SQLCargaHoraria);
}

void TBD_TiposRegistrosEscalasFuncionarios::Carregar(int chave) {
  chaveCreate_ = chave;
  ObterCampos(chave);
}

std::string TBD_TiposRegistrosEscalasFuncionarios::SQLPesquisa() {
  return "SELECT CHAVE, TDESCRICAO, TSIGLA FROM TTIPOS_REGISTROS_ESCALA_FUNC\r\n" + MontarFiltroPesquisa().ComWhere();
}

// Sorted by TSIGLA, not by description or key.
std::string TBD_TiposRegistrosEscalasFuncionarios::SQLListaTiposRegistro() {
  return "SELECT CHAVE, TDESCRICAO, TSIGLA, LINFORMAR_HORARIO, LCOMPENSAR_HORAS, DHORA_INICIAL_PADRAO,\r\n"
         "       DHORA_FINAL_PADRAO, NQTD_HORAS_COMPENSACAO_PADRAO\r\n"
         "  FROM TTIPOS_REGISTROS_ESCALA_FUNC\r\n"
         " ORDER BY TSIGLA";
}

void TBD_TiposRegistrosEscalasFuncionarios::Registrar(core::RegistroTabelas& registro) {
  using T = TBD_TiposRegistrosEscalasFuncionarios;
  registro.Registrar<T>().Sql("SQLListaTiposRegistro", &T::SQLListaTiposRegistro);
}

}  // namespace kvt::people
