#pragma once
// Smoke runs: `make test` runs every benchmark once (CTest label "bench") only
// to show that it still works, never to measure. The minimum times that
// benchmarks ask for in code win over --benchmark_min_time, so they pass
// through here: with the environment variable KVT_BENCH_FUMACA set they
// shrink to almost nothing.

namespace kvt::bench {

// `segundos`, or a tiny time during a smoke run.
double TempoMinimo(double segundos);

}  // namespace kvt::bench
