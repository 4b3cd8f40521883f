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

TEST(DiaTurnoTest, EachStretchCountsForTheShiftItMeetsOrItsFirstDay) {
  const Turno diurnoSegunda{Momento(kSegunda, 8), Momento(kSegunda, 17), kSegunda};
  const Turno diurnoTerca{Momento(kSegunda + 1, 8), Momento(kSegunda + 1, 17), kSegunda + 1};
  // A roster shift kept on the Tuesday, from 22:00 of the Monday.
  const Turno escalaTerca{Momento(kSegunda, 22), Momento(kSegunda + 1, 6), kSegunda + 1};
  struct Caso {
    const char* nome;
    std::vector<Turno> turnos;
    std::vector<Ms> momentos;
    std::vector<std::int64_t> dias;
  } casos[] = {
      {"a day shift", {diurnoSegunda},
       {Momento(kSegunda, 8), Momento(kSegunda, 12), Momento(kSegunda, 13), Momento(kSegunda, 17)},
       {kSegunda, kSegunda, kSegunda, kSegunda}},
      {"a night off the schedule is one stretch", {diurnoSegunda, diurnoTerca},
       {Momento(kSegunda, 22), Momento(kSegunda + 1, 2), Momento(kSegunda + 1, 3), Momento(kSegunda + 1, 6)},
       {kSegunda, kSegunda, kSegunda, kSegunda}},
      {"the roster's stored day", {escalaTerca},
       {Momento(kSegunda, 22), Momento(kSegunda + 1, 2), Momento(kSegunda + 1, 2, 45), Momento(kSegunda + 1, 6)},
       {kSegunda + 1, kSegunda + 1, kSegunda + 1, kSegunda + 1}},
      {"exactly 8 hours apart starts another stretch", {},
       {Momento(kSegunda, 18), Momento(kSegunda + 1, 2)}, {kSegunda, kSegunda + 1}},
      {"a punch alone inside a shift", {diurnoTerca}, {Momento(kSegunda + 1, 9)}, {kSegunda + 1}},
      {"an early arrival meets the shift", {diurnoTerca},
       {Momento(kSegunda + 1, 7, 30), Momento(kSegunda + 1, 17)}, {kSegunda + 1, kSegunda + 1}},
      {"no punches", {diurnoSegunda}, {}, {}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(DiasDasMarcacoes(caso.momentos, caso.turnos), caso.dias);
  }
}

}  // namespace
}  // namespace kvt::people::ponto
