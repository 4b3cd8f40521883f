#include "bench/apoio/taxas_benchmark.h"

#include <benchmark/benchmark.h>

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

}  // namespace kvt::bench
