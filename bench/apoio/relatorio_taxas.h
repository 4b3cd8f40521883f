#pragma once
// The console report of Google Benchmark that also keeps each benchmark's
// items per second, so that a program can print its figure against the
// reference it ran beside it.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kvt::bench {

class RateReporter : public benchmark::ConsoleReporter {
 public:
  RateReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto rate = run.counters.find("items_per_second");
      if (rate != run.counters.end()) rates[run.run_name.function_name] = rate->second.value;
    }
  }
  // By the benchmark's function name.
  std::map<std::string, double> rates;
};

}  // namespace kvt::bench
