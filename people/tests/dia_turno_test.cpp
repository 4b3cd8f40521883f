// The working day of punches: stretches of work and the shifts that claim them.

#include "people/timeclock/dia_turno.h"

#include <gtest/gtest.h>

#include <vector>

namespace kvt::people::ponto {
namespace {

constexpr std::int64_t kSegunda = 46027;  // Monday 5 January 2026

Ms Momento(std::int64_t dia, int hora, int minuto = 0) {
  return dia * kMsPorDia + hora * kMsPorHora + minuto * kMsPorMinuto;
}

struct Caso {
  const char* nome;
  std::vector<Turno> turnos;
  std::vector<Ms> momentos;
  std::vector<std::int64_t> dias;
};

// Each case's days, and each punch's day read from the punches up to it
// alone, as when typed in one by one: the punches after one never move it.
void Conferir(const std::vector<Caso>& casos) {
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(DiasDasMarcacoes(caso.momentos, caso.turnos), caso.dias);
    for (std::size_t n = 1; n <= caso.momentos.size(); ++n) {
      const std::vector<Ms> ate(caso.momentos.begin(), caso.momentos.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_EQ(DiasDasMarcacoes(ate, caso.turnos).back(), caso.dias[n - 1]) << "punch " << n << " typed in";
    }
  }
}

TEST(DiaTurnoTest, EachStretchCountsForTheShiftItMeetsOrItsFirstDay) {
  const Turno diurnoSegunda{Momento(kSegunda, 8), Momento(kSegunda, 17), kSegunda};
  const Turno diurnoTerca{Momento(kSegunda + 1, 8), Momento(kSegunda + 1, 17), kSegunda + 1};
  // A roster shift kept on the Tuesday, from 22:00 of the Monday.
  const Turno escalaTerca{Momento(kSegunda, 22), Momento(kSegunda + 1, 6), kSegunda + 1};
  Conferir({
      {"a day shift",
       {diurnoSegunda},
       {Momento(kSegunda, 8), Momento(kSegunda, 12), Momento(kSegunda, 13), Momento(kSegunda, 17)},
       {kSegunda, kSegunda, kSegunda, kSegunda}},
      {"a night off the schedule is one stretch",
       {diurnoSegunda, diurnoTerca},
       {Momento(kSegunda, 22), Momento(kSegunda + 1, 2), Momento(kSegunda + 1, 3), Momento(kSegunda + 1, 6)},
       {kSegunda, kSegunda, kSegunda, kSegunda}},
      {"the roster's stored day",
       {escalaTerca},
       {Momento(kSegunda, 22), Momento(kSegunda + 1, 2), Momento(kSegunda + 1, 2, 45), Momento(kSegunda + 1, 6)},
       {kSegunda + 1, kSegunda + 1, kSegunda + 1, kSegunda + 1}},
      {"exactly 8 hours apart starts another stretch",
       {},
       {Momento(kSegunda, 18), Momento(kSegunda + 1, 2)},
       {kSegunda, kSegunda + 1}},
      {"work off the schedule ends before the shift's own span",
       {diurnoTerca},
       {Momento(kSegunda, 23), Momento(kSegunda + 1, 2), Momento(kSegunda + 1, 8), Momento(kSegunda + 1, 17)},
       {kSegunda, kSegunda, kSegunda + 1, kSegunda + 1}},
      {"a punch alone inside a shift", {diurnoTerca}, {Momento(kSegunda + 1, 9)}, {kSegunda + 1}},
      {"an early arrival meets the shift",
       {diurnoTerca},
       {Momento(kSegunda + 1, 7, 30), Momento(kSegunda + 1, 17)},
       {kSegunda + 1, kSegunda + 1}},
      {"no punches", {diurnoSegunda}, {}, {}},
  });
}

// Scheduled nights of 22:00-06:00: a punch goes with the night it lies
// nearest, within 4 hours of its span, however long after the punch before
// it; a punch no night reaches is work of its own day.
TEST(DiaTurnoTest, ANightIsOneStretchWhateverItsLength) {
  std::vector<Turno> noites;
  for (std::int64_t dia = kSegunda - 1; dia <= kSegunda + 3; ++dia) {
    noites.push_back({Momento(dia, 22), Momento(dia + 1, 6), dia});
  }
  const Turno diurnoSegunda{Momento(kSegunda, 8), Momento(kSegunda, 17), kSegunda};
  const Turno diurnoTerca{Momento(kSegunda + 1, 8), Momento(kSegunda + 1, 17), kSegunda + 1};
  const std::int64_t seg = kSegunda, ter = kSegunda + 1, qua = kSegunda + 2;
  Conferir({
      {"in 2 minutes early, out 2 minutes late: 8:04",
       noites,
       {Momento(seg, 21, 58), Momento(ter, 6, 2), Momento(ter, 22), Momento(qua, 6)},
       {seg, seg, ter, ter}},
      {"in 5 minutes early, out 10 minutes late: 8:15",
       noites,
       {Momento(seg, 21, 55), Momento(ter, 6, 10)},
       {seg, seg}},
      {"a late in-punch", noites, {Momento(seg, 22, 5), Momento(ter, 6)}, {seg, seg}},
      {"a night longer than planned stays one stretch", noites, {Momento(seg, 20), Momento(ter, 9)}, {seg, seg}},
      {"a missing out-punch: the next night is its own",
       noites,
       {Momento(seg, 22), Momento(ter, 22), Momento(qua, 6)},
       {seg, ter, ter}},
      {"a missing out-punch and an early next in-punch",
       noites,
       {Momento(seg, 22), Momento(ter, 21, 50), Momento(qua, 6, 1)},
       {seg, ter, ter}},
      {"a punch nearer the next night starts it", noites, {Momento(seg, 22), Momento(ter, 14, 30)}, {seg, ter}},
      // The count of punches decides nothing.
      {"a double-tapped in-punch, out 8 hours after the second tap",
       noites,
       {Momento(seg, 21, 59), Momento(seg, 22), Momento(ter, 6), Momento(ter, 22), Momento(qua, 6)},
       {seg, seg, seg, ter, ter}},
      {"a missing out-punch leaves the next afternoon its own",
       noites,
       {Momento(seg, 22), Momento(ter, 13), Momento(ter, 17), Momento(ter, 22), Momento(qua, 6)},
       {seg, ter, ter, ter, ter}},
      {"a night and the next afternoon are two stretches",
       noites,
       {Momento(seg, 22), Momento(ter, 6), Momento(ter, 13, 58), Momento(ter, 18)},
       {seg, seg, ter, ter}},
      {"day shifts, each on its own day",
       {diurnoSegunda, diurnoTerca},
       {Momento(seg, 8), Momento(seg, 17), Momento(ter, 8, 5), Momento(ter, 17)},
       {seg, seg, ter, ter}},
  });
}

// Work begun off the schedule stays on its own day however near a later
// shift it ends; only a punch within that shift's span starts the shift's
// work. A punch as near two shifts goes to the one it precedes.
TEST(DiaTurnoTest, AStretchBegunOffTheScheduleKeepsItsDay) {
  const std::int64_t dom = kSegunda - 1, seg = kSegunda, ter = kSegunda + 1;
  // Monday to Friday 06:00-14:00; Sunday a day off.
  const std::vector<Turno> manhas = {{Momento(seg, 6), Momento(seg, 14), seg},
                                     {Momento(ter, 6), Momento(ter, 14), ter}};
  const Turno noiteSegunda{Momento(seg, 22), Momento(ter, 6), seg};
  const Turno diurnoTerca{Momento(ter, 10), Momento(ter, 18), ter};
  Conferir({
      {"a day off's night, then Monday's shift",
       manhas,
       {Momento(dom, 23), Momento(seg, 3), Momento(seg, 6), Momento(seg, 14)},
       {dom, dom, seg, seg}},
      {"a day off's night ending within reach of Monday's shift",
       manhas,
       {Momento(dom, 23), Momento(seg, 3), Momento(seg, 5, 30)},
       {dom, dom, dom}},
      {"an early arrival alone is the shift's", manhas, {Momento(seg, 3), Momento(seg, 14)}, {seg, seg}},
      {"a day off's night and Monday's shift late by 15 minutes",
       manhas,
       {Momento(dom, 23), Momento(seg, 3), Momento(seg, 6, 15), Momento(seg, 14)},
       {dom, dom, seg, seg}},
      {"between a night and a day shift, as near both",
       {noiteSegunda, diurnoTerca},
       {Momento(seg, 22), Momento(ter, 6), Momento(ter, 8), Momento(ter, 18)},
       {seg, seg, ter, ter}},
      {"the same, the shifts listed the other way",
       {diurnoTerca, noiteSegunda},
       {Momento(seg, 22), Momento(ter, 6), Momento(ter, 8), Momento(ter, 18)},
       {seg, seg, ter, ter}},
      {"a minute nearer the night's end",
       {noiteSegunda, diurnoTerca},
       {Momento(seg, 22), Momento(ter, 6), Momento(ter, 7, 59)},
       {seg, seg, seg}},
      {"a minute nearer the day shift",
       {noiteSegunda, diurnoTerca},
       {Momento(seg, 22), Momento(ter, 6), Momento(ter, 8, 1), Momento(ter, 18)},
       {seg, seg, ter, ter}},
  });
}

}  // namespace
}  // namespace kvt::people::ponto
