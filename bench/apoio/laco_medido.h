#pragma once
// A timed loop over several threads: the reference loops of the benchmarks,
// which run the same database work the server does, without the server.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kvt::bench {

// Runs `passo` on `threads` threads, each with its own state made by
// `preparar`, for `segundos` after a common start; answers steps per second,
// or 0 when any thread failed (its error printed).
template <typename Estado>
double RodarLaco(int threads, double segundos, const std::function<std::unique_ptr<Estado>()>& preparar,
                 const std::function<void(Estado&)>& passo) {
  using Relogio = std::chrono::steady_clock;
  std::atomic<long> passos{0};
  std::atomic<bool> falhou{false};
  // Every thread prepares first, so connecting is not measured.
  const auto inicio = Relogio::now() + std::chrono::milliseconds(300);
  const auto fim = inicio + std::chrono::duration_cast<Relogio::duration>(std::chrono::duration<double>(segundos));
  {
    std::vector<std::jthread> lacos;
    for (int t = 0; t < threads; ++t) {
      lacos.emplace_back([&] {
        try {
          const std::unique_ptr<Estado> estado = preparar();
          long n = 0;
          std::this_thread::sleep_until(inicio);
          while (Relogio::now() < fim) {
            passo(*estado);
            ++n;
          }
          passos += n;
        } catch (const std::exception& e) {
          std::fprintf(stderr, "loop failed: %s\n", e.what());
          falhou = true;
        }
      });
    }
  }
  if (falhou) return 0;
  return static_cast<double>(passos.load()) / std::chrono::duration<double>(Relogio::now() - inicio).count();
}

}  // namespace kvt::bench
