#include "people/timeclock/dia_turno.h"

#include <algorithm>
#include <cmath>

#include "core/context/request_context.h"
#include "core/db/connection.h"
#include "core/db/row_set.h"
#include "core/params/parametros.h"

namespace kvt::people::ponto {
namespace {

std::int64_t DiaDe(Ms momento) { return momento >= 0 ? momento / kMsPorDia : (momento - kMsPorDia + 1) / kMsPorDia; }

// The day of a stretch from `primeira` to `ultima`: the day of the shift it
// overlaps most (a stretch of one punch overlaps the shift it lies in by 0).
std::int64_t DiaDoTrecho(Ms primeira, Ms ultima, const std::vector<Turno>& turnos) {
  const Turno* melhor = nullptr;
  Ms maiorSobreposicao = -1;
  for (const Turno& t : turnos) {
    if (primeira > t.fim || ultima < t.inicio) continue;
    const Ms sobreposicao = std::min(ultima, t.fim) - std::max(primeira, t.inicio);
    if (sobreposicao > maiorSobreposicao) {
      maiorSobreposicao = sobreposicao;
      melhor = &t;
    }
  }
  return melhor ? melhor->dia : DiaDe(primeira);
}

// An in-punch and the next punch, 8 hours or more later, that are one night
// of work: both lie nearer to a planned shift crossing midnight than to the
// same shift of the day before or after (the in before the shift's end, the
// out after its start, each within half the rest between two such shifts).
// So an out-punch a few minutes past the end of a 22:00-06:00 shift closes
// it, and a night longer than planned stays one stretch; a shift within one
// day never joins punches this way.
bool FechaNoite(Ms entrada, Ms saida, const std::vector<Turno>& turnos) {
  for (const Turno& t : turnos) {
    if (DiaDe(t.inicio) == DiaDe(t.fim - 1)) continue;
    const Ms meiaFolga = (kMsPorDia - (t.fim - t.inicio)) / 2;
    if (meiaFolga <= 0) continue;
    if (entrada >= t.inicio - meiaFolga && entrada < t.fim && saida > t.inicio && saida < t.fim + meiaFolga) {
      return true;
    }
  }
  return false;
}

// Whether the punch at `i` continues the stretch that starts at `inicio`:
// less than 8 hours after the punch before, or the out-punch of a night
// whose in-punch is the stretch's last (an odd count so far).
bool ContinuaTrecho(const std::vector<Ms>& momentos, std::size_t inicio, std::size_t i,
                    const std::vector<Turno>& turnos) {
  if (momentos[i] - momentos[i - 1] < kIntervaloNovaJornada) return true;
  return (i - inicio) % 2 == 1 && FechaNoite(momentos[i - 1], momentos[i], turnos);
}

// An event of a schedule's cycle, in milliseconds from the start of its
// week (Sunday 00:00).
struct Evento {
  Ms inicio = 0, fim = 0;
};

// The cycle's events joined into shifts, each in time order: an event that
// starts within kIntervaloMaximoTurno of the previous one's end belongs to
// its shift.
std::vector<std::vector<Evento>> TurnosDaSemana(std::vector<Evento> eventos) {
  std::sort(eventos.begin(), eventos.end(), [](const Evento& a, const Evento& b) { return a.inicio < b.inicio; });
  std::vector<std::vector<Evento>> turnos;
  for (const Evento& e : eventos) {
    const bool continua = !turnos.empty() && e.inicio >= turnos.back().back().fim &&
                          e.inicio - turnos.back().back().fim < kIntervaloMaximoTurno;
    if (!continua) turnos.emplace_back();
    turnos.back().push_back(e);
  }
  return turnos;
}

// 1 (Sunday) to 7 of a moment from the start of the week.
int DiaSemana(Ms desdeDomingo) { return static_cast<int>(desdeDomingo / kMsPorDia % 7) + 1; }

std::vector<Evento> LerEventos(core::RequestContext& ctx, int horario) {
  core::Parametros p;
  p.ParamByName("HORARIO").SetInteger(horario);
  const core::db::RowSet r = ctx.Conexao().Query(
      "SELECT E.NDIASEMANA_INICIO, E.NHORARIO_INICIO, E.NDIASEMANA_TERMINO, E.NHORARIO_TERMINO\r\n"
      "  FROM TEVENTOS_CICLOS_HORARIOS E\r\n"
      " INNER JOIN TCICLOS_HORARIOS C ON C.CHAVE = E.NCHCICLOS_HORARIOS AND C.LATUAL = 1\r\n"
      " WHERE C.NCHHORARIOS = :HORARIO",
      &p);
  std::vector<Evento> eventos;
  for (std::size_t i = 0; i < r.RecordCount(); ++i) {
    const std::int64_t diaInicio = r.AsInteger(i, 0), diaTermino = r.AsInteger(i, 2);
    if (diaInicio < 1 || diaInicio > 7 || diaTermino < 1 || diaTermino > 7) continue;
    Evento e{(diaInicio - 1) * kMsPorDia + ParaMs(r.AsReal(i, 1)), (diaTermino - 1) * kMsPorDia + ParaMs(r.AsReal(i, 3))};
    if (e.fim < e.inicio) e.fim += 7 * kMsPorDia;  // runs into the next week
    eventos.push_back(e);
  }
  return eventos;
}

core::Parametros ParametrosJanela(int funcionario, core::DateTime de, core::DateTime ate) {
  core::Parametros p;
  p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
  p.ParamByName("DE").SetDateTime(core::DateTime(de.DatePart().Serial() - 1));
  p.ParamByName("ATE").SetDateTime(core::DateTime(ate.DatePart().Serial() + 1));
  return p;
}

std::vector<Turno> TurnosDaEscala(core::RequestContext& ctx, int funcionario, core::DateTime de, core::DateTime ate) {
  const core::Parametros p = ParametrosJanela(funcionario, de, ate);
  const core::db::RowSet r = ctx.Conexao().Query(
      "SELECT DDATA_ESCALA, DDATA_HORA_INICIAL, DDATA_HORA_FINAL FROM TESCALAS_FUNCIONARIOS\r\n"
      " WHERE NCHFUNCIONARIO = :FUNCIONARIO AND DDATA_ESCALA >= :DE AND DDATA_ESCALA <= :ATE\r\n"
      "   AND DDATA_HORA_INICIAL IS NOT NULL AND DDATA_HORA_FINAL IS NOT NULL\r\n"
      " ORDER BY DDATA_ESCALA, CHAVE",
      &p);
  std::vector<Turno> turnos;
  for (std::size_t i = 0; i < r.RecordCount(); ++i) {
    turnos.push_back({ParaMs(r.AsDateTime(i, 1).Serial()), ParaMs(r.AsDateTime(i, 2).Serial()),
                      DiaDe(ParaMs(r.AsDateTime(i, 0).Serial()))});
  }
  return turnos;
}

std::vector<Turno> TurnosDoHorario(core::RequestContext& ctx, int horario, core::DateTime de, core::DateTime ate) {
  const std::vector<std::vector<Evento>> semana = TurnosDaSemana(LerEventos(ctx, horario));
  std::vector<Turno> turnos;
  for (std::int64_t dia = DiaDe(ParaMs(de.Serial())) - 1; dia <= DiaDe(ParaMs(ate.Serial())) + 1; ++dia) {
    const int diaSemana = core::DateTime(static_cast<double>(dia)).DayOfWeek();
    for (const std::vector<Evento>& t : semana) {
      if (DiaSemana(t.front().inicio) != diaSemana) continue;
      const Ms inicio = dia * kMsPorDia + t.front().inicio % kMsPorDia;
      turnos.push_back({inicio, inicio + (t.back().fim - t.front().inicio), dia});
    }
  }
  return turnos;
}

}  // namespace

std::vector<std::int64_t> DiasDasMarcacoes(const std::vector<Ms>& momentos, const std::vector<Turno>& turnos) {
  std::vector<std::int64_t> dias(momentos.size());
  std::size_t inicio = 0;
  for (std::size_t i = 1; i <= momentos.size(); ++i) {
    if (i < momentos.size() && ContinuaTrecho(momentos, inicio, i, turnos)) continue;
    const std::int64_t dia = DiaDoTrecho(momentos[inicio], momentos[i - 1], turnos);
    std::fill(dias.begin() + static_cast<std::ptrdiff_t>(inicio), dias.begin() + static_cast<std::ptrdiff_t>(i), dia);
    inicio = i;
  }
  return dias;
}

std::vector<Turno> LerTurnos(core::RequestContext& ctx, int funcionario, core::DateTime de, core::DateTime ate) {
  core::Parametros p;
  p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
  const core::db::RowSet r = ctx.Conexao().Query(
      "SELECT COALESCE(C.LHORARIO_TRABALHO_ESCALA, 0), COALESCE(E.NCHHORARIO_TRABALHO, 0)\r\n"
      "  FROM TENTIDADES E LEFT JOIN TCARGOS_FUNCIONARIOS C ON C.CHAVE = E.NCHCARGO_FUNCIONARIO\r\n"
      " WHERE E.CHAVE = :FUNCIONARIO",
      &p);
  if (r.RecordCount() == 0) return {};
  if (r.AsInteger(0, 0) == 1) return TurnosDaEscala(ctx, funcionario, de, ate);
  const int horario = static_cast<int>(r.AsInteger(0, 1));
  return horario == 0 ? std::vector<Turno>{} : TurnosDoHorario(ctx, horario, de, ate);
}

std::vector<EventoDeOutroDia> EventosDeOutroDia(core::RequestContext& ctx, int horario) {
  std::vector<EventoDeOutroDia> movidos;
  for (const std::vector<Evento>& turno : TurnosDaSemana(LerEventos(ctx, horario))) {
    const int diaTurno = DiaSemana(turno.front().inicio);
    for (std::size_t i = 1; i < turno.size(); ++i) {
      const int diaEvento = DiaSemana(turno[i].inicio);
      if (diaEvento == diaTurno) continue;
      movidos.push_back({diaEvento, diaTurno, turno[i].fim - turno[i].inicio, turno[i].inicio - turno[i - 1].fim});
    }
  }
  return movidos;
}

core::DateTime DiaDaMarcacao(core::RequestContext& ctx, int funcionario, core::DateTime momento) {
  const Ms novo = ParaMs(momento.Serial());
  core::Parametros p;
  p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
  p.ParamByName("DE").SetDateTime(core::DateTime(momento.Serial() - 1));
  p.ParamByName("ATE").SetDateTime(core::DateTime(momento.Serial() + 1));
  const core::db::RowSet r = ctx.Conexao().Query(
      "SELECT DDATAHORAPONTO FROM TPONTOS_FUNCIONARIOS\r\n"
      " WHERE NCHFUNCIONARIO = :FUNCIONARIO AND DDATAHORAPONTO >= :DE AND DDATAHORAPONTO <= :ATE\r\n"
      "   AND COALESCE(LDESCONSIDERADO, 0) = 0",
      &p);
  std::vector<Ms> momentos = {novo};
  for (std::size_t i = 0; i < r.RecordCount(); ++i) momentos.push_back(ParaMs(r.AsDateTime(i, 0).Serial()));
  std::sort(momentos.begin(), momentos.end());
  const std::vector<std::int64_t> dias = DiasDasMarcacoes(momentos, LerTurnos(ctx, funcionario, momento, momento));
  const auto posicao = std::lower_bound(momentos.begin(), momentos.end(), novo) - momentos.begin();
  return core::DateTime(static_cast<double>(dias[static_cast<std::size_t>(posicao)]));
}

}  // namespace kvt::people::ponto
