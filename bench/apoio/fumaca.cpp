#include "bench/apoio/fumaca.h"

#include <cstdlib>

namespace kvt::bench {

double TempoMinimo(double segundos) {
  // Read at each call: benchmarks are registered before main runs.
  return std::getenv("KVT_BENCH_FUMACA") != nullptr ? 0.001 : segundos;
}

}  // namespace kvt::bench
