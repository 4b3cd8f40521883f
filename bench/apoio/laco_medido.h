#pragma once
// A timed loop over several threads: the reference loops of the benchmarks,
// which run the same database work the server does, without the server.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/apoio/rodadas_alternadas.h"

namespace kvt::bench {

// Runs `passo` on `threads` threads, each with its own state made by
// `preparar`, for `segundos` after a common start; answers steps per second,
// or 0 when any thread failed (its error printed). The clock starts once
// every thread has prepared, however long connecting takes on a loaded
// machine, and every thread takes at least one step, even one the scheduler
// wakes after the figure's end: a slow machine gives a low figure, never none.
template <typename Estado>
double RodarLaco(int threads, double segundos, const std::function<std::unique_ptr<Estado>()>& preparar,
                 const std::function<void(Estado&)>& passo) {
  using Relogio = std::chrono::steady_clock;
  std::atomic<long> passos{0};
  std::atomic<bool> falhou{false};
  std::latch preparados(threads);
  std::latch largada(1);
  Relogio::time_point inicio;
  Relogio::time_point fim;
  {
    std::vector<std::jthread> lacos;
    for (int t = 0; t < threads; ++t) {
      lacos.emplace_back([&] {
        std::unique_ptr<Estado> estado;
        try {
          estado = preparar();
        } catch (const std::exception& e) {
          std::fprintf(stderr, "loop failed while preparing: %s\n", e.what());
          falhou = true;
        }
        preparados.count_down();
        largada.wait();
        if (!estado) return;
        try {
          long n = 0;
          do {
            passo(*estado);
            ++n;
          } while (Relogio::now() < fim);
          passos += n;
        } catch (const std::exception& e) {
          std::fprintf(stderr, "loop failed: %s\n", e.what());
          falhou = true;
        }
      });
    }
    preparados.wait();
    inicio = Relogio::now();
    fim = inicio + std::chrono::duration_cast<Relogio::duration>(std::chrono::duration<double>(segundos));
    largada.count_down();
  }
  if (falhou) return 0;
  return static_cast<double>(passos.load()) / std::chrono::duration<double>(Relogio::now() - inicio).count();
}

// How many more units a figure of `segundos` needs at about the last rate
// seen, with room to spare, when `prontas` are already made; the rest of a
// figure's units stay for the next one.
inline long FaltamParaFigura(double taxaAnterior, double segundos, long prontas) {
  const double estimativa = std::max(1000.0, taxaAnterior * 1.5) * segundos + 100;
  return static_cast<long>(estimativa) - prontas;
}

// A module's loop and its prepared-statement reference, one thread each,
// compared in alternating rounds (rodadas_alternadas.h): before each figure
// `abastecer` gets the side's last rate and the figure's seconds, to make
// the rows the figure will use; `passoModulo` and `passoReferencia` do one
// unit of work on a loop's state.
template <typename Modulo, typename Referencia>
bool CompararLacos(const OpcoesRodadas& opcoes, const std::string& unidade,
                   const std::function<void(double, double)>& abastecer,
                   const std::function<std::unique_ptr<Modulo>()>& novoModulo, void (Modulo::*passoModulo)(),
                   const std::function<std::unique_ptr<Referencia>()>& novaReferencia,
                   void (Referencia::*passoReferencia)(), double metaPorcento) {
  double taxaModulo = 0;
  double taxaReferencia = 0;
  return CompararEmRodadas(
      opcoes, unidade,
      [&](double segundos) {
        abastecer(taxaModulo, segundos);
        taxaModulo = RodarLaco<Modulo>(1, segundos, novoModulo, [&](Modulo& l) { (l.*passoModulo)(); });
        return taxaModulo;
      },
      [&](double segundos) {
        abastecer(taxaReferencia, segundos);
        taxaReferencia =
            RodarLaco<Referencia>(1, segundos, novaReferencia, [&](Referencia& l) { (l.*passoReferencia)(); });
        return taxaReferencia;
      },
      metaPorcento);
}

}  // namespace kvt::bench
