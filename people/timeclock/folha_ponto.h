#pragma once
// The time-sheet engine: a pure function from a period's plan, punches and
// absences to one row per day and the period's totals. Both sheets (the
// weekly schedule's and the roster's) run on it; they differ only in how
// they build each day's plan. It counts in whole milliseconds, so that the
// tolerant comparisons (59 seconds either way) never depend on
// floating-point noise; day fractions appear only in the output.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kvt::people::ponto {

using Ms = std::int64_t;
inline constexpr Ms kMsPorMinuto = 60'000;
inline constexpr Ms kMsPorHora = 60 * kMsPorMinuto;
inline constexpr Ms kMsPorDia = 24 * kMsPorHora;
// A breast-feeding employee has two planned breaks of 30 minutes and one
// hour less to work.
inline constexpr Ms kPausaAmamentacao = 30 * kMsPorMinuto;
inline constexpr Ms kAbonoAmamentacao = kMsPorHora;
// Two values within 59 seconds of each other count as equal.
inline constexpr Ms kMargem = 59'000;
// A punch less than this after the one before it on its day repeats it (a
// double tap): it shows on the sheet but counts once.
inline constexpr Ms kToqueRepetido = 5 * kMsPorMinuto;

// A fraction of a day in milliseconds, and back.
Ms ParaMs(double dias);
double ParaDias(Ms ms);

// A punch: its key, moment and kind letter, and the day it counts for.
struct Marcacao {
  int chave = 0;
  Ms momento = 0;        // since the day-zero of the date-times
  std::int64_t dia = 0;  // the working day, a whole day number
  std::string tipo;
};

// What one day expects.
struct PlanoDia {
  bool escalado = true;  // a roster day without its entry expects nothing, shows nothing
  Ms carga = 0;
  int pares = 0;               // planned in/out pairs (placeholders of a day without punches)
  std::vector<Ms> intervalos;  // planned breaks
  // A roster entry may ask for another break once enough hours are worked.
  Ms intervaloBase = 0, intervaloApos = 0, horasParaIntervaloApos = 0;
  Ms compensacao = 0;  // hours an hourly employee compensates on a day off
  // A day's deviation up to this much (and the margin) shows as none: the
  // schedule's, which a closed period keeps as it was closed with.
  Ms tolerancia = 0;
};

// The whole-day absence of a day, as the sheet shows it.
struct AusenciaDia {
  std::string texto = "--:--";
  bool justificada = true;
  bool folga = false;
};

struct ConfiguracaoFolha {
  std::int64_t primeiroDia = 0, ultimoDia = 0;  // day numbers, both included
  bool controlarHoraExtraIntervalo = false;
  double horaNoturnaEquivalente = 60;  // minutes that count as one night hour
  bool mulher = false;
  bool amamentando = false;
  bool horista = false;
  int qtdMaximaCiclos = 0;  // the plan's largest number of pairs
};

struct EntradaFolha {
  ConfiguracaoFolha configuracao;
  std::function<PlanoDia(std::int64_t dia)> plano;
  std::function<AusenciaDia(std::int64_t dia)> ausencia;
  std::function<Ms(std::int64_t dia)> horasAusentesJustificadas;
  std::vector<Marcacao> marcacoes;  // in order of their moments, within the period
};

struct Par {
  const Marcacao* entrada = nullptr;
  const Marcacao* saida = nullptr;
};

// One row of the sheet: hour fields without a value stay empty.
struct DiaFolha {
  std::int64_t dia = 0;
  std::string marcacoes;
  std::vector<Par> pares;
  std::string motivoFalta;
  std::optional<Ms> normais, faltas, extras, extrasIntervalo, noturnas, total, banco;
  // Shown as negative extra hours on an hourly employee's day off.
  std::optional<Ms> compensacao;
};

struct TotaisFolha {
  int qtdMaximaCiclos = 0;
  Ms normais = 0, faltantes = 0, extras = 0, extrasIntervalo = 0, noturnas = 0, noturnasAdicionais = 0, trabalhadas = 0,
     banco = 0, compensacao = 0, cargaHorariaTotal = 0;
};

struct FolhaPonto {
  std::vector<DiaFolha> dias;
  TotaisFolha totais;
};

FolhaPonto CalcularFolha(const EntradaFolha& entrada);

// The night share of a pair (22:00 to 05:00; work that starts in the night
// keeps counting as night); `continuacao` carries that over to the day's
// next pairs.
Ms HorasNoturnasPar(Ms entrada, Ms saida, bool& continuacao);
// How much shorter the actual breaks were than the planned ones, each cut
// to whole minutes; 0 unless short by more than the margin.
Ms HorasExtrasIntervalo(const std::vector<Ms>& reais, const std::vector<Ms>& planejados);

}  // namespace kvt::people::ponto
