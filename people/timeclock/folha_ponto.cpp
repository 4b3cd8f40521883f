/*
 * Computes an employee's time sheet from punches, the planned day and absences. Punches are
 * grouped by their assigned day, then the period is walked day by day: a day without punches is
 * settled from its plan and absence, a day with punches is paired into worked, night and break
 * time and weighed against the plan. Both paths append a row and add to shared totals, which get
 * their last corrections after the walk. The pairs in the result point into the input's punches,
 * so the input must outlive the sheet.
 */
#include "people/timeclock/folha_ponto.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>

namespace kvt::people::ponto {
namespace {

constexpr Ms kInicioNoite = 22 * kMsPorHora;
constexpr Ms kFimNoite = 5 * kMsPorHora;
// Work that starts at least this long before the night ends counts as night
// to its end.
constexpr Ms kMargemInicioTardio = 3 * kMsPorHora;
constexpr Ms kDescansoAntesHoraExtraMulher = 15 * kMsPorMinuto;

Ms NaoNegativo(Ms valor) { return std::max<Ms>(valor, 0); }

// "HH:mm" of a moment's time of day.
std::string HoraMinuto(Ms momento) {
  // Adding a day before the second remainder keeps moments before the epoch in range, since %
  // keeps the sign: -1 h becomes 23:00.
  const Ms hora = ((momento % kMsPorDia) + kMsPorDia) % kMsPorDia;
  char texto[8];
  std::snprintf(texto, sizeof texto, "%02d:%02d", static_cast<int>(hora / kMsPorHora),
                static_cast<int>(hora % kMsPorHora / kMsPorMinuto));
  return texto;
}

std::string Repetir(const std::string& texto, int vezes) {
  std::string resultado;
  for (int i = 0; i < vezes; ++i) resultado += (i == 0 ? "" : "  ") + texto;
  return resultado;
}

// The worked time of a day with punches, as its complete pairs give it.
struct Trabalho {
  Ms trabalhado = 0, noturno = 0;
  std::vector<Ms> intervalos;
};

// The punches that count: a punch less than kToqueRepetido after the one
// counted before it repeats it (a double tap at the clock, the same moment
// from two sources) and pairs with nothing.
std::vector<const Marcacao*> SemToquesRepetidos(const std::vector<const Marcacao*>& marcacoes) {
  // The distance is measured from the last counted punch, not the last one seen, so a run of taps
  // cannot chain: with a limit of 60 s, punches at 0, 40 and 80 s leave the first and the third.
  std::vector<const Marcacao*> contadas;
  for (const Marcacao* m : marcacoes) {
    if (contadas.empty() || m->momento - contadas.back()->momento >= kToqueRepetido) contadas.push_back(m);
  }
  return contadas;
}

// Every punch of the day shows, a repeated one too; only those that count
// are paired, each entry with the exit after it.
Trabalho ParearMarcacoes(const std::vector<const Marcacao*>& marcacoes, const std::vector<const Marcacao*>& contadas,
                         DiaFolha& dia) {
  for (std::size_t j = 0; j < marcacoes.size(); ++j) {
    dia.marcacoes += (j == 0 ? "(" : "  (") + marcacoes[j]->tipo + ")" + HoraMinuto(marcacoes[j]->momento);
  }
  Trabalho trabalho;
  // Lives for the whole day's pairs, so that work resumed after a break in a late night still
  // counts as night.
  bool continuacaoNoturna = false;
  Ms ultimaSaida = 0;
  for (std::size_t j = 0; j < contadas.size(); ++j) {
    const Marcacao& m = *contadas[j];
    // Position decides entry or exit, not the punch's own `tipo`. An odd punch at the end leaves a
    // pair without exit, which adds no time.
    if (j % 2 == 0) {
      if (ultimaSaida != 0) trabalho.intervalos.push_back(m.momento - ultimaSaida);
      dia.pares.push_back({&m, nullptr});
      continue;
    }
    Par& par = dia.pares.back();
    par.saida = &m;
    ultimaSaida = m.momento;
    trabalho.trabalhado += m.momento - par.entrada->momento;
    trabalho.noturno += HorasNoturnasPar(par.entrada->momento, m.momento, continuacaoNoturna);
  }
  return trabalho;
}

class Calculo {
 public:
  explicit Calculo(const EntradaFolha& entrada) : entrada_(entrada), c_(entrada.configuracao) {}

  FolhaPonto Executar() {
    std::map<std::int64_t, std::vector<const Marcacao*>> porDia;
    for (const Marcacao& m : entrada_.marcacoes) {
      // Punches keep their input order within a day, so the input must be in time order for the
      // pairs to come out right.
      if (m.dia >= c_.primeiroDia && m.dia <= c_.ultimoDia) porDia[m.dia].push_back(&m);
    }
    folha_.totais.qtdMaximaCiclos = c_.qtdMaximaCiclos;
    for (std::int64_t dia = c_.primeiroDia; dia <= c_.ultimoDia; ++dia) {
      const auto marcacoes = porDia.find(dia);
      if (marcacoes == porDia.end()) {
        DiaSemMarcacoes(dia);
      } else {
        DiaComMarcacoes(dia, marcacoes->second);
      }
    }
    TotaisFolha& t = folha_.totais;
    // Taken before the compensation leaves the extras. With 10 h extra, 4 h missing and 3 h
    // compensated the bank is 6 h, normal hours gain 3 h and extras end at 7 h; in the other order
    // the bank would lose those 3 h.
    t.banco = t.extras - t.faltantes;
    // An hourly employee's day off moves its hours from extra to normal.
    t.normais += t.compensacao;
    t.extras -= t.compensacao;
    return std::move(folha_);
  }

 private:
  void DiaSemMarcacoes(std::int64_t numero) {
    DiaFolha& dia = folha_.dias.emplace_back();
    dia.dia = numero;
    const PlanoDia plano = entrada_.plano(numero);
    // A day off the schedule stays an empty row and adds nothing to the load.
    if (!plano.escalado) return;
    const AusenciaDia ausencia = entrada_.ausencia(numero);
    // The absence text stands in for the expected punches, two to a pair: two pairs show it four
    // times.
    dia.marcacoes = Repetir(ausencia.texto, 2 * plano.pares);
    if (plano.pares > 0 && !ausencia.texto.empty() && ausencia.texto[0] != '-') dia.motivoFalta = ausencia.texto;
    if (!ausencia.justificada) {
      // The total takes the missing load for hourly employees too, though their row shows no
      // `faltas`; on a `folga` they get the planned compensation instead.
      folha_.totais.faltantes += plano.carga;
      if (!c_.horista) {
        dia.faltas = plano.carga;
      } else if (ausencia.folga) {
        dia.compensacao = plano.compensacao;
        folha_.totais.compensacao += plano.compensacao;
      }
    }
    folha_.totais.cargaHorariaTotal += plano.carga;
  }

  void DiaComMarcacoes(std::int64_t numero, const std::vector<const Marcacao*>& marcacoes) {
    DiaFolha& dia = folha_.dias.emplace_back();
    dia.dia = numero;
    const PlanoDia plano = entrada_.plano(numero);
    folha_.totais.cargaHorariaTotal += plano.carga;
    const std::vector<const Marcacao*> contadas = SemToquesRepetidos(marcacoes);
    // Rounds up, so an open pair needs a cycle of its own: 5 counted punches make 3.
    folha_.totais.qtdMaximaCiclos =
        std::max(folha_.totais.qtdMaximaCiclos, static_cast<int>((contadas.size() + 1) / 2));
    Trabalho t = ParearMarcacoes(marcacoes, contadas, dia);
    const Ms justificadas = entrada_.horasAusentesJustificadas(numero);

    Ms faltas = NaoNegativo(plano.carga - t.trabalhado - justificadas);
    std::vector<Ms> planejados = plano.intervalos;
    // Once the worked and justified hours reach the threshold, the longer break replaces the base
    // one in the first planned break: 15 minutes become 60 when the base is 15 and the later one
    // 60.
    if (plano.intervaloApos > 0 && plano.horasParaIntervaloApos > 0 && !planejados.empty() &&
        t.trabalhado + justificadas >= plano.horasParaIntervaloApos - kMargem) {
      planejados.front() += plano.intervaloApos - plano.intervaloBase;
    }
    Ms extrasIntervalo = c_.controlarHoraExtraIntervalo ? HorasExtrasIntervalo(t.intervalos, planejados) : 0;
    // Time gained from a short break is taken out here so it is not counted twice: 9 h worked on
    // an 8 h load with half an hour of break skipped gives 0.5 h extra and 0.5 h of break extra.
    Ms extras = NaoNegativo(t.trabalhado - plano.carga - extrasIntervalo);
    if (c_.amamentando && faltas > 0) faltas = NaoNegativo(faltas - kAbonoAmamentacao);
    const Ms saldo = extras + extrasIntervalo - faltas;
    // Within the tolerance the three are dropped together; beyond it they count in full, not just
    // the excess.
    if (std::llabs(saldo) <= plano.tolerancia + kMargem) faltas = extras = extrasIntervalo = 0;

    Ms adicionalNoturno = 0;
    if (t.noturno > 0) {
      if (c_.amamentando && extrasIntervalo < kAbonoAmamentacao - kMargem) {
        t.noturno += kAbonoAmamentacao - extrasIntervalo;
      }
      // Holds just the addition, not the night time itself: if horaNoturnaEquivalente is 52.5, 7 h
      // of night add 1 h. The setting must not be zero.
      adicionalNoturno = std::llround(static_cast<double>(t.noturno) * (60.0 / c_.horaNoturnaEquivalente - 1));
    }
    // A short day counts what was worked less the extras, a full one the planned load: 9 h on an 8
    // h load gives 8 h.
    Ms normais = t.trabalhado < plano.carga - kMargem ? t.trabalhado - extras - extrasIntervalo : plano.carga;
    normais = NaoNegativo(normais);
    // Comes after the tolerance step, so extras dropped there call for no added rest. The rest
    // joins the planned breaks and the break extra is worked out again, while `extras` keeps its
    // value.
    if (c_.mulher && extras > 0) {
      planejados.push_back(kDescansoAntesHoraExtraMulher);
      extrasIntervalo = HorasExtrasIntervalo(t.intervalos, planejados);
    }
    // Credits the part of the allowance that break extras do not already cover: with 60 minutes
    // allowed and 20 in break extras, 40 are added. It uses the figure as recomputed just above.
    if (c_.amamentando && extrasIntervalo < kAbonoAmamentacao - kMargem) {
      normais += kAbonoAmamentacao - extrasIntervalo;
      t.trabalhado += kAbonoAmamentacao - extrasIntervalo;
    }

    dia.normais = normais;
    dia.faltas = faltas;
    dia.extras = extras;
    dia.extrasIntervalo = extrasIntervalo;
    dia.noturnas = t.noturno;
    dia.total = t.trabalhado;
    dia.banco = extras - faltas;
    TotaisFolha& totais = folha_.totais;
    totais.normais += normais;
    totais.faltantes += faltas;
    totais.extras += extras;
    totais.extrasIntervalo += extrasIntervalo;
    totais.noturnas += t.noturno;
    totais.noturnasAdicionais += adicionalNoturno;
    totais.trabalhadas += t.trabalhado;
  }

  const EntradaFolha& entrada_;
  const ConfiguracaoFolha& c_;
  FolhaPonto folha_;
};

// Cuts each break to whole minutes before adding: two breaks of 30 min 40 s make 60 minutes, not
// 61.
Ms SomaMinutosInteiros(const std::vector<Ms>& intervalos) {
  return std::accumulate(intervalos.begin(), intervalos.end(), Ms{0},
                         [](Ms soma, Ms intervalo) { return soma + intervalo / kMsPorMinuto * kMsPorMinuto; });
}

}  // namespace

// Rounds rather than truncates, since fractions such as a third of a day are not exact in a double
// and could fall a millisecond short.
Ms ParaMs(double dias) { return std::llround(dias * static_cast<double>(kMsPorDia)); }

double ParaDias(Ms ms) { return static_cast<double>(ms) / static_cast<double>(kMsPorDia); }

Ms HorasNoturnasPar(Ms entrada, Ms saida, bool& continuacao) {
  // An earlier pair began early enough in the night, so this one counts whole, even past 05:00.
  if (continuacao) return saida - entrada;
  const Ms dia = entrada - ((entrada % kMsPorDia) + kMsPorDia) % kMsPorDia;
  // An entry up to 05:00 belongs to the night that began the evening before, a later one to the
  // night ahead.
  const bool madrugada = entrada <= dia + kFimNoite;
  const Ms inicio = madrugada ? dia - kMsPorDia + kInicioNoite : dia + kInicioNoite;
  const Ms fim = madrugada ? dia + kFimNoite : dia + kMsPorDia + kFimNoite;
  // An entry from 22:00 to 02:00 makes the whole pair night and sets `continuacao` for the pairs
  // after it.
  if (entrada >= inicio && entrada <= fim - kMargemInicioTardio) {
    continuacao = true;
    return saida - entrada;
  }
  // Work begun before the night counts from 22:00 to its exit, with no cut at 05:00: 20:00 to
  // 06:00 gives 8 h. `continuacao` stays false.
  if (entrada < inicio) return saida >= inicio ? saida - inicio : 0;
  // Entries after 02:00 end up here and count up to 05:00 at most: 02:30 to 07:00 gives 2 h 30.
  return NaoNegativo(std::min(saida, fim) - entrada);
}

// Compares sums, not break by break, so a long break makes up for a short one. With no break
// taken, the whole planned time is returned.
Ms HorasExtrasIntervalo(const std::vector<Ms>& reais, const std::vector<Ms>& planejados) {
  const Ms real = SomaMinutosInteiros(reais);
  const Ms planejado = SomaMinutosInteiros(planejados);
  return real < planejado - kMargem ? planejado - real : 0;
}

FolhaPonto CalcularFolha(const EntradaFolha& entrada) { return Calculo(entrada).Executar(); }

}  // namespace kvt::people::ponto
