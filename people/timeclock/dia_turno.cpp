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

// How far a punch lies from a shift's span: 0 within it.
Ms Distancia(Ms momento, const Turno& t) {
  if (momento < t.inicio) return t.inicio - momento;
  return momento > t.fim ? momento - t.fim : 0;
}

// The shift a punch belongs to: the nearest one less than kAlcanceTurno
// away; of two as near, the one the punch precedes (08:00, between a night
// ending at 06:00 and a shift starting at 10:00, is the early arrival of
// the day's shift); none when no shift lies that near (work off the
// schedule).
const Turno* TurnoDaMarcacao(Ms momento, const std::vector<Turno>& turnos) {
  const Turno* maisProximo = nullptr;
  Ms menorDistancia = kAlcanceTurno;
  for (const Turno& t : turnos) {
    const Ms distancia = Distancia(momento, t);
    const bool precedeSoEste = maisProximo != nullptr && momento < t.inicio && momento >= maisProximo->inicio;
    if (distancia < menorDistancia || (distancia == menorDistancia && precedeSoEste)) {
      menorDistancia = distancia;
      maisProximo = &t;
    }
  }
  return maisProximo;
}

// A stretch of work as it is gathered: its first punch and the shift that
// punch belongs to, none for work begun off the schedule. Only the first
// punch decides the stretch's shift, so a punch's day never waits for the
// punches after it: typed one by one or imported together, the same
// punches get the same days.
struct Trecho {
  std::size_t inicio = 0;
  const Turno* turno = nullptr;
};

// Whether a punch at `momento`, belonging to `turno` (or to none), goes on
// with the stretch whose last punch is at `anterior`. Two punches of one
// shift are one stretch however far apart (a night closed hours late, a
// day without its lunch punches); punches of two shifts never are. After a
// shift's punches, a punch of none continues the stretch only within the
// shift's reach of the punch before, so a night's out-punch and the
// afternoon's in-punch are two stretches. Work off the schedule keeps the
// 8-hour rule and may end in a shift's margin without becoming that
// shift's work (a night begun on a day off and closed at 03:00, before a
// 06:00 shift), but a punch within a shift's own span is that shift's work.
bool Continua(const Trecho& trecho, Ms anterior, Ms momento, const Turno* turno) {
  if (trecho.turno != nullptr) {
    return turno != nullptr ? turno == trecho.turno : momento - anterior < kAlcanceTurno;
  }
  if (turno != nullptr && Distancia(momento, *turno) == 0) return false;
  return momento - anterior < kIntervaloNovaJornada;
}

// The day a stretch counts for: its shift's, or the day of its first punch
// for work begun off the schedule.
std::int64_t DiaDoTrecho(const Trecho& trecho, Ms primeira) {
  return trecho.turno != nullptr ? trecho.turno->dia : DiaDe(primeira);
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
  const auto fechar = [&](const Trecho& trecho, std::size_t fim) {
    const std::int64_t dia = DiaDoTrecho(trecho, momentos[trecho.inicio]);
    std::fill(dias.begin() + static_cast<std::ptrdiff_t>(trecho.inicio),
              dias.begin() + static_cast<std::ptrdiff_t>(fim), dia);
  };
  Trecho trecho;
  for (std::size_t i = 0; i < momentos.size(); ++i) {
    const Turno* turno = TurnoDaMarcacao(momentos[i], turnos);
    if (i == 0 || !Continua(trecho, momentos[i - 1], momentos[i], turno)) {
      if (i > 0) fechar(trecho, i);
      trecho = Trecho{i, turno};
    }
  }
  if (!momentos.empty()) fechar(trecho, momentos.size());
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

std::vector<std::int64_t> DiasDasMarcacoesNovas(core::RequestContext& ctx, int funcionario,
                                                const std::vector<Ms>& novas) {
  if (novas.empty()) return {};
  const auto [primeira, ultima] = std::minmax_element(novas.begin(), novas.end());
  const core::DateTime de(ParaDias(*primeira));
  const core::DateTime ate(ParaDias(*ultima));
  core::Parametros p;
  p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
  p.ParamByName("DE").SetDateTime(core::DateTime(de.Serial() - 1));
  p.ParamByName("ATE").SetDateTime(core::DateTime(ate.Serial() + 1));
  const core::db::RowSet r = ctx.Conexao().Query(
      "SELECT DDATAHORAPONTO FROM TPONTOS_FUNCIONARIOS\r\n"
      " WHERE NCHFUNCIONARIO = :FUNCIONARIO AND DDATAHORAPONTO >= :DE AND DDATAHORAPONTO <= :ATE\r\n"
      "   AND COALESCE(LDESCONSIDERADO, 0) = 0",
      &p);
  std::vector<Ms> momentos = novas;
  for (std::size_t i = 0; i < r.RecordCount(); ++i) momentos.push_back(ParaMs(r.AsDateTime(i, 0).Serial()));
  // A punch stored already at a moment of a new one is the same punch.
  std::sort(momentos.begin(), momentos.end());
  momentos.erase(std::unique(momentos.begin(), momentos.end()), momentos.end());
  const std::vector<std::int64_t> dias = DiasDasMarcacoes(momentos, LerTurnos(ctx, funcionario, de, ate));
  std::vector<std::int64_t> diasNovas;
  diasNovas.reserve(novas.size());
  for (const Ms nova : novas) {
    const auto posicao = std::lower_bound(momentos.begin(), momentos.end(), nova) - momentos.begin();
    diasNovas.push_back(dias[static_cast<std::size_t>(posicao)]);
  }
  return diasNovas;
}

core::DateTime DiaDaMarcacao(core::RequestContext& ctx, int funcionario, core::DateTime momento) {
  const std::int64_t dia = DiasDasMarcacoesNovas(ctx, funcionario, {ParaMs(momento.Serial())}).front();
  return core::DateTime(static_cast<double>(dia));
}

}  // namespace kvt::people::ponto
