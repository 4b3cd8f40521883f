#include "bench/apoio/taxas_benchmark.h"

#include "bench/apoio/fumaca.h"
#include "bench/apoio/rodadas_alternadas.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace kvt::bench {
namespace {

// Prints the runs as usual and keeps each one's rows per second.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  RateReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions, the median stands for the benchmark; the other
      // aggregates are no rates.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const auto rate = run.counters.find("items_per_second");
      if (rate != run.counters.end()) rates[run.run_name.function_name] = rate->second.value;
    }
  }
  std::map<std::string, double> rates;
};

}  // namespace

std::map<std::string, double> RodarComTaxas() {
  RateReporter reporter;
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
  return reporter.rates;
}

int RodarEComparar(int argc, char** argv, const std::string& titulo, const std::string& unidade,
                   const std::function<double(double)>& medir, const std::function<double(double)>& referencia,
                   double metaPorcento) {
  OpcoesRodadas opcoes = LerOpcoesRodadas(argc, argv);
  benchmark::Initialize(&argc, argv);
  RodarComTaxas();
  benchmark::Shutdown();
  // The figure against its reference in alternating rounds, so that the
  // load of the machine weighs on both alike.
  opcoes.segundos = TempoMinimo(opcoes.segundos);
  std::printf("\n%s\n", titulo.c_str());
  return CompararEmRodadas(opcoes, unidade, medir, referencia, metaPorcento) ? 0 : 1;
}

}  // namespace kvt::bench
