/*
 * Builds the SQL texts for working-hour schedules, their cycles and their timed events, and
 * registers the table classes with their hooks and named queries. A query method first prepares
 * the request's parameters, then returns a text that refers to them by name; the methods run no
 * query themselves. Optional filters come from small functions that turn a parameter into its
 * condition. Weekly hours and planned breaks are worked out inside the SQL from weekday numbers
 * and day fractions, for the schedule's current cycle. Choosing another current cycle also takes
 * the schedule's lock, while the text is being built.
 */
#include "people/timeclock/horarios.h"

#include <array>

#include "core/errors/excecoes_web_service.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"
#include "people/timeclock/consistencias_ponto.h"
#include "people/timeclock/parametros_ponto.h"

namespace kvt::people {
namespace {

using core::Parametro;

// The length of event E in days: an event whose end weekday is lower than
// its start weekday runs over the week's end. NULL parts count 0.
constexpr const char* kDuracaoEvento =
    "(COALESCE(E.NDIASEMANA_TERMINO, 0)\r\n"
    "  + CASE WHEN COALESCE(E.NDIASEMANA_TERMINO, 0) >= COALESCE(E.NDIASEMANA_INICIO, 0) THEN 0 ELSE 7 END\r\n"
    "  + COALESCE(E.NHORARIO_TERMINO, 0) - COALESCE(E.NDIASEMANA_INICIO, 0) - COALESCE(E.NHORARIO_INICIO, 0))";

// The operator goes into the text itself, so only these are accepted.
constexpr std::array<std::string_view, 4> kOperadoresSequencia = {"<", ">", "<=", ">="};

}  // namespace

std::string TBD_HorariosTrabalho::SQLListaHorarios() { return "SELECT CHAVE, TDESCRICAO FROM THORARIOS"; }

// FUNCIONARIO 0 lists all employees, and its value goes in under two names because the text tests
// it twice. A single employee is found even when dismissed; the full list leaves the dismissed out
// unless EXIBIR_DEMITIDOS is 1. EXISTS keeps one row per person however many matching relations
// there are.
std::string TBD_HorariosTrabalho::SQLHorarioTrabalhoFuncionario() {
  core::Parametros& p = ParametrosSql();
  const std::int64_t funcionario = InteiroOuPadrao(p, "FUNCIONARIO", 0);
  p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
  p.ParamByName("AUXFUNCIONARIO").SetInteger(funcionario);
  p.ParamByName("EXIBIR_DEMITIDOS").SetInteger(InteiroOuPadrao(p, "EXIBIR_DEMITIDOS", 0));
  return "SELECT E.NCHHORARIO_TRABALHO, E.CHAVE, E.TDESCRICAO, E.DDATA_DEMISSAO_FUNCIONARIO,\r\n"
         "       COALESCE(E.LFUNCIONARIO_DEMITIDO, 0) LFUNCIONARIO_DEMITIDO\r\n"
         "  FROM TENTIDADES E\r\n"
         " WHERE EXISTS (SELECT 1 FROM TRELACOESENTIDADES R WHERE R.NCHENTIDADE = E.CHAVE AND R.NTIPOENTIDADE = 3)\r\n"
         "   AND (E.CHAVE = :FUNCIONARIO OR (:AUXFUNCIONARIO = 0 AND\r\n"
         "        (COALESCE(E.LFUNCIONARIO_DEMITIDO, 0) = 0 OR :EXIBIR_DEMITIDOS = 1)))\r\n"
         " ORDER BY E.TDESCRICAO, E.CHAVE";
}

// Returns the planned load in hours, hence the factor 24. An event from weekday 7 at 22:00 to
// weekday 1 at 06:00 lasts 1 + 7 + 0.25 - 7 - 0.9167 = 0.3333 days, so 8 hours. With DIA_SEMANA,
// an event past midnight counts whole for the weekday it starts on. The sum is NULL when no event
// matches.
std::string TBD_HorariosTrabalho::SQLObterCargaHoraria() {
  RedefinirInteiros(ParametrosSql(), {"HORARIO", "DIA_SEMANA"});
  std::string sql = std::string("SELECT SUM(") + kDuracaoEvento +
                    " * 24)\r\n"
                    "  FROM TEVENTOS_CICLOS_HORARIOS E\r\n"
                    " INNER JOIN TCICLOS_HORARIOS C ON C.CHAVE = E.NCHCICLOS_HORARIOS\r\n" +
                    MontarFiltroParametros([](const Parametro& p) -> std::string {
                      if (NomeParametro(p, "HORARIO")) return "C.NCHHORARIOS = :HORARIO";
                      if (NomeParametro(p, "DIA_SEMANA")) return "E.NDIASEMANA_INICIO = :DIA_SEMANA";
                      return {};
                    });
  // Without this condition the load would also add up the events of the schedule's other cycles.
  core::AdicionarCondicaoSQL(sql, "C.LATUAL = 1");
  return sql;
}

// One row per start weekday, with CARGA in days rather than hours: 8 hours come back as 0.3333.
// The LEFT JOIN keeps a current cycle that has no events: it gives one row with a NULL weekday,
// QTD_CICLOS 0 and CARGA 0, so the tolerance can still be read. A schedule without a current cycle
// gives no row.
std::string TBD_HorariosTrabalho::SQLObterCargaHorariaCicloAtual() {
  RedefinirInteiros(ParametrosSql(), {"HORARIO"});
  return std::string(
             "SELECT E.NDIASEMANA_INICIO DIA_SEMANA, COUNT(E.CHAVE) QTD_CICLOS, H.NMINUTOS_TOLERANCIA TOLERANCIA,\r\n"
             "       SUM(") +
         kDuracaoEvento +
         ") CARGA\r\n"
         "  FROM THORARIOS H\r\n"
         " INNER JOIN TCICLOS_HORARIOS C ON C.NCHHORARIOS = H.CHAVE AND C.LATUAL = 1\r\n"
         "  LEFT JOIN TEVENTOS_CICLOS_HORARIOS E ON E.NCHCICLOS_HORARIOS = C.CHAVE\r\n"
         " WHERE H.CHAVE = :HORARIO\r\n"
         " GROUP BY E.NDIASEMANA_INICIO, H.NMINUTOS_TOLERANCIA\r\n"
         " ORDER BY 1";
}

// Both values are subqueries over a one-row system table, so one row comes back even when a
// weekday has no events; its value is then NULL. Events of 08:00 to 12:00 and 13:00 to 17:00 on
// the same weekday give 0.3333 and 0.7083. FIM is compared with the weekday an event starts on.
std::string TBD_HorariosTrabalho::SQLHoraInicioHoraFimMes() {
  RedefinirInteiros(ParametrosSql(), {"HORARIO", "INICIO", "FIM"});
  return "SELECT (SELECT MIN(E.NHORARIO_INICIO) FROM TEVENTOS_CICLOS_HORARIOS E\r\n"
         "         INNER JOIN TCICLOS_HORARIOS C ON C.CHAVE = E.NCHCICLOS_HORARIOS\r\n"
         "         WHERE C.NCHHORARIOS = :HORARIO AND C.LATUAL = 1 AND E.NDIASEMANA_INICIO = :INICIO) HORA_INICIO,\r\n"
         "       (SELECT MAX(E.NHORARIO_TERMINO) FROM TEVENTOS_CICLOS_HORARIOS E\r\n"
         "         INNER JOIN TCICLOS_HORARIOS C ON C.CHAVE = E.NCHCICLOS_HORARIOS\r\n"
         "         WHERE C.NCHHORARIOS = :HORARIO AND C.LATUAL = 1 AND E.NDIASEMANA_INICIO = :FIM) HORA_FIM\r\n"
         "  FROM RDB$DATABASE";
}

void TBD_HorariosTrabalho::Registrar(core::RegistroTabelas& registro) {
  using T = TBD_HorariosTrabalho;
  // The strings are the names the queries are registered under, separate from the C++ method
  // names: renaming a method leaves them as they are.
  registro.Registrar<T>()
      .Ganchos(GanchosHorarios())
      .Sql("SQLListaHorarios", &T::SQLListaHorarios)
      .Sql("SQLHorarioTrabalhoFuncionario", &T::SQLHorarioTrabalhoFuncionario)
      .Sql("SQLObterCargaHoraria", &T::SQLObterCargaHoraria)
      .Sql("SQLObterCargaHorariaCicloAtual", &T::SQLObterCargaHorariaCicloAtual)
      .Sql("SQLHoraInicioHoraFimMes", &T::SQLHoraInicioHoraFimMes);
}

std::string TBD_CiclosHorarios::SQLListaCiclosHorarios() {
  RedefinirInteiros(ParametrosSql(), {"HORARIO"});
  return "SELECT CHAVE, TDESCRICAO, LATUAL FROM TCICLOS_HORARIOS\r\n" +
         MontarFiltroParametros([](const Parametro& p) -> std::string {
           return NomeParametro(p, "HORARIO") ? "NCHHORARIOS = :HORARIO" : "";
         });
}

// A single UPDATE marks the chosen cycle and clears its siblings, so the schedule is not left with
// two current cycles in between. With cycles 10 and 11 and CICLO = 11, cycle 10 gets 0 and cycle
// 11 gets 1.
std::string TBD_CiclosHorarios::SQLUpdateCicloAtual() {
  RedefinirInteiros(ParametrosSql(), {"CICLO", "HORARIO"});
  // A null HORARIO needs no lock: the comparison in the WHERE clause then matches no row.
  if (const core::Parametro* horario = ParametrosSql().FindParam("HORARIO"); horario && !horario->IsNull()) {
    // The current cycle decides the week a closing keeps: changed under the
    // schedule's lock, like its rows.
    TravarHorario(Contexto(), static_cast<int>(horario->value.AsInteger()));
  }
  // A cycle of another schedule would leave this one without a current
  // cycle: then nothing changes.
  return "UPDATE TCICLOS_HORARIOS C SET C.LATUAL = (CASE WHEN C.CHAVE = :CICLO THEN 1 ELSE 0 END)\r\n"
         " WHERE C.NCHHORARIOS = :HORARIO\r\n"
         "   AND EXISTS (SELECT 1 FROM TCICLOS_HORARIOS X WHERE X.CHAVE = :CICLO AND X.NCHHORARIOS = :HORARIO)";
}

void TBD_CiclosHorarios::Registrar(core::RegistroTabelas& registro) {
  using T = TBD_CiclosHorarios;
  registro.Registrar<T>()
      .Ganchos(GanchosCiclos())
      .Sql("SQLListaCiclosHorarios", &T::SQLListaCiclosHorarios)
      .Sql("SQLUpdateCicloAtual", &T::SQLUpdateCicloAtual);
}

std::string TBD_EventosCiclosHorarios::SQLListaEventosCiclosHorarios() {
  RedefinirInteiros(ParametrosSql(), {"CICLO", "HORARIO"});
  return "SELECT * FROM TEVENTOS_CICLOS_HORARIOS E\r\n" + MontarFiltroParametros([](const Parametro& p) -> std::string {
           if (NomeParametro(p, "CICLO")) return "NCHCICLOS_HORARIOS = :CICLO";
           // Takes the events of all the schedule's cycles, current or not, unlike the load
           // queries.
           if (NomeParametro(p, "HORARIO")) {
             return "NCHCICLOS_HORARIOS IN (SELECT C.CHAVE FROM TCICLOS_HORARIOS C WHERE C.NCHHORARIOS = :HORARIO)";
           }
           return {};
         }) +
         core::MontarOrdenacaoSQL("E.NDIASEMANA_INICIO, E.NHORARIO_INICIO, E.NDIASEMANA_TERMINO, E.NHORARIO_TERMINO",
                                  false);
}

namespace {

// Shared by the two MAX queries below; the column carries no alias because their FROM gives none.
std::string FiltroCiclo(const Parametro& p) { return NomeParametro(p, "CICLO") ? "NCHCICLOS_HORARIOS = :CICLO" : ""; }

}  // namespace

// MAX over a cycle without events is NULL, so a caller numbering the next event must handle that
// case.
std::string TBD_EventosCiclosHorarios::SQLultimaSequenciaEventoCiclo() {
  RedefinirInteiros(ParametrosSql(), {"CICLO"});
  return "SELECT MAX(NSEQUENCIA) FROM TEVENTOS_CICLOS_HORARIOS\r\n" + MontarFiltroParametros(FiltroCiclo);
}

// Compares the bare weekday numbers of the events' ends; the result is NULL for a cycle without
// events.
std::string TBD_EventosCiclosHorarios::SQLUltimoDiaSemanaCiclo() {
  RedefinirInteiros(ParametrosSql(), {"CICLO"});
  return "SELECT MAX(NDIASEMANA_TERMINO) TERMINO FROM TEVENTOS_CICLOS_HORARIOS\r\n" +
         MontarFiltroParametros(FiltroCiclo);
}

// Lists the sequence numbers on one side of a given event, for finding its neighbour. With
// SEQUENCIA 3, OPERADOR "<" and SUBIR true, the condition is NSEQUENCIA < 3 in descending order,
// so 2 comes before 1; with ">" and SUBIR false, 4 comes before 5.
std::string TBD_EventosCiclosHorarios::SQLTrocarSequencia() {
  core::Parametros& parametros = ParametrosSql();
  RedefinirInteiros(parametros, {"CICLO_HORARIO", "SEQUENCIA"});
  const Parametro* operador = parametros.FindParam("OPERADOR");
  // A missing operator becomes an empty text, which is not in the accepted list and is refused
  // below.
  const std::string texto = operador ? operador->value.AsText() : "";
  bool conhecido = false;
  for (std::string_view o : kOperadoresSequencia) conhecido = conhecido || texto == o;
  if (!conhecido) throw core::TExcecoesWebService("Operador de comparação inválido: \"%s\".", texto);
  const Parametro* subir = parametros.FindParam("SUBIR");
  // A missing or null SUBIR means ascending order.
  const bool descendente = subir != nullptr && !subir->IsNull() && subir->value.AsBoolean();
  return "SELECT NSEQUENCIA FROM TEVENTOS_CICLOS_HORARIOS\r\n" +
         MontarFiltroParametros([&texto](const Parametro& p) -> std::string {
           if (NomeParametro(p, "CICLO_HORARIO")) return "NCHCICLOS_HORARIOS = :CICLO_HORARIO";
           // A comparison operator cannot be a bound parameter; the check above has already
           // limited this text to the four accepted ones.
           if (NomeParametro(p, "SEQUENCIA")) return "NSEQUENCIA " + texto + " :SEQUENCIA";
           return {};
         }) +
         core::MontarOrdenacaoSQL("1", descendente);
}

// E2 is the earlier event of a pair and E1 the one that follows it. Event 1 ending at 12:00 and
// event 2 starting at 13:00 on the same weekday give 0 + 0.5417 - 0.5 = 0.0417 days, one hour. The
// gap between events 2 and 3 is not listed, and an odd event without a successor drops out of the
// join.
std::string TBD_EventosCiclosHorarios::SQLIntervalosEventos() {
  RedefinirInteiros(ParametrosSql(), {"HORARIO"});
  // An odd event and the even one after it form a pair; the gap between
  // them is a planned break.
  return "SELECT E2.NDIASEMANA_INICIO DIA_SEMANA, E2.NSEQUENCIA SEQ_INI, E1.NSEQUENCIA SEQ_FIM,\r\n"
         "       (E1.NDIASEMANA_INICIO - E2.NDIASEMANA_TERMINO) + E1.NHORARIO_INICIO - E2.NHORARIO_TERMINO "
         "INTERVALO\r\n"
         "  FROM TEVENTOS_CICLOS_HORARIOS E2\r\n"
         " INNER JOIN TEVENTOS_CICLOS_HORARIOS E1\r\n"
         "    ON E1.NCHCICLOS_HORARIOS = E2.NCHCICLOS_HORARIOS AND E1.NSEQUENCIA = E2.NSEQUENCIA + 1\r\n"
         " INNER JOIN TCICLOS_HORARIOS C ON C.CHAVE = E2.NCHCICLOS_HORARIOS\r\n"
         " WHERE C.NCHHORARIOS = :HORARIO AND C.LATUAL = 1 AND MOD(E2.NSEQUENCIA, 2) = 1\r\n"
         " ORDER BY E1.NSEQUENCIA, C.CHAVE";
}

// Counts the events that end on another weekday than they start on, in the current cycle of the
// employee's schedule; 0 also when the employee has no schedule.
std::string TBD_EventosCiclosHorarios::SQLTemEventosInterDia() {
  RedefinirInteiros(ParametrosSql(), {"FUNCIONARIO"});
  return "SELECT COUNT(1) FROM TEVENTOS_CICLOS_HORARIOS E\r\n"
         " INNER JOIN TCICLOS_HORARIOS C ON C.CHAVE = E.NCHCICLOS_HORARIOS AND C.LATUAL = 1\r\n"
         " INNER JOIN TENTIDADES F ON F.NCHHORARIO_TRABALHO = C.NCHHORARIOS\r\n"
         " WHERE F.CHAVE = :FUNCIONARIO AND E.NDIASEMANA_INICIO <> E.NDIASEMANA_TERMINO";
}

// Returns one row per event, so an employee with several such events appears several times. The
// cycles are not narrowed to the current one, and employees without a schedule drop out of the
// join.
std::string TBD_EventosCiclosHorarios::SQLFuncionariosComCargaInterDia() {
  RedefinirDatas(ParametrosSql(), {"DATA_INICIO"});
  // Those dismissed on or after the start still worked in the period.
  return "SELECT F.CHAVE, E.NDIASEMANA_INICIO, E.NDIASEMANA_TERMINO, E.NHORARIO_INICIO, E.NHORARIO_TERMINO\r\n"
         "  FROM TENTIDADES F\r\n"
         " INNER JOIN TCICLOS_HORARIOS C ON C.NCHHORARIOS = F.NCHHORARIO_TRABALHO\r\n"
         " INNER JOIN TEVENTOS_CICLOS_HORARIOS E ON E.NCHCICLOS_HORARIOS = C.CHAVE\r\n"
         " WHERE EXISTS (SELECT 1 FROM TRELACOESENTIDADES R WHERE R.NCHENTIDADE = F.CHAVE AND R.NTIPOENTIDADE = 3)\r\n"
         "   AND E.NDIASEMANA_INICIO <> E.NDIASEMANA_TERMINO\r\n"
         "   AND (COALESCE(F.LFUNCIONARIO_DEMITIDO, 0) = 0 OR F.DDATA_DEMISSAO_FUNCIONARIO >= :DATA_INICIO)";
}

void TBD_EventosCiclosHorarios::Registrar(core::RegistroTabelas& registro) {
  using T = TBD_EventosCiclosHorarios;
  registro.Registrar<T>()
      .Ganchos(GanchosEventosCiclos())
      .Sql("SQLListaEventosCiclosHorarios", &T::SQLListaEventosCiclosHorarios)
      .Sql("SQLultimaSequenciaEventoCiclo", &T::SQLultimaSequenciaEventoCiclo)
      .Sql("SQLUltimoDiaSemanaCiclo", &T::SQLUltimoDiaSemanaCiclo)
      .Sql("SQLTrocarSequencia", &T::SQLTrocarSequencia)
      .Sql("SQLIntervalosEventos", &T::SQLIntervalosEventos)
      .Sql("SQLTemEventosInterDia", &T::SQLTemEventosInterDia)
      .Sql("SQLFuncionariosComCargaInterDia", &T::SQLFuncionariosComCargaInterDia);
}

// This table registers no hooks and no named queries.
void TBD_Periodo::Registrar(core::RegistroTabelas& registro) { registro.Registrar<TBD_Periodo>(); }

}  // namespace kvt::people
