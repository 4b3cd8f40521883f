// A 500-item note written as INI text and read back into the document
// model, against the reference measured in the same run on the same text:
// the INI class alone parsing that text and writing it again. The
// difference is the note's own work (its sections, names, conversions);
// goal: the note's write and read together run at 40% or more of the
// reference's speed. Figures in MB of INI text per second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/apoio/taxas_benchmark.h"
#include "nfe/model/ini/ini_memoria.h"
#include "nfe/writer/ini/nfe_ini.h"
#include "testing/nfe/escrita_nfe.h"

namespace {

using namespace kvt::nfe;

constexpr int kItens = 500;

// The note with its key, which the INI text needs, and its text.
struct Nota {
  TNFe nfe;
  std::string ini;
};

const Nota& NotaDoBenchmark() {
  static const Nota nota = [] {
    Nota n{kvt::teste::NotaComItens(kItens), {}};
    TNFeW w = kvt::teste::Escritor(n.nfe);
    w.GerarXml();
    n.ini = GerarNFeIni(n.nfe);
    return n;
  }();
  return nota;
}

void Bytes(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * NotaDoBenchmark().ini.size()));
}

void EscreverIni(benchmark::State& state) {
  const Nota& nota = NotaDoBenchmark();
  for (auto _ : state) {
    std::string texto = GerarNFeIni(nota.nfe);
    benchmark::DoNotOptimize(texto.data());
  }
  Bytes(state);
}

void LerIniNota(benchmark::State& state) {
  const Nota& nota = NotaDoBenchmark();
  for (auto _ : state) {
    TNFe nfe = LerIni(nota.ini, PadroesNFeIni{});
    benchmark::DoNotOptimize(nfe.Det.data());
  }
  Bytes(state);
}

// Reference: the same text parsed and written by the INI class, no note.
void IniSozinho(benchmark::State& state) {
  const Nota& nota = NotaDoBenchmark();
  for (auto _ : state) {
    std::string texto = TIniMemoria::Analisar(nota.ini).Texto();
    benchmark::DoNotOptimize(texto.data());
  }
  Bytes(state);
}

BENCHMARK(EscreverIni)->Unit(benchmark::kMillisecond);
BENCHMARK(LerIniNota)->Unit(benchmark::kMillisecond);
BENCHMARK(IniSozinho)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::map<std::string, double> taxas = kvt::bench::RodarComTaxas();
  const double escrita = taxas["EscreverIni"];
  const double leitura = taxas["LerIniNota"];
  const double referencia = taxas["IniSozinho"];
  if (escrita > 0 && leitura > 0 && referencia > 0) {
    const double mb = static_cast<double>(NotaDoBenchmark().ini.size()) / 1e6;
    const double idaEVolta = 1.0 / (1.0 / escrita + 1.0 / leitura);
    std::printf("\n%d-item note, %.2f MB of INI text\n", kItens, mb);
    std::printf("  write %.1f MB/s, read %.1f MB/s, write and read %.1f MB/s\n", escrita * mb, leitura * mb,
                idaEVolta * mb);
    std::printf("  reference (INI class alone, parse and write) %.1f MB/s\n", referencia * mb);
    std::printf("  note write and read at %.0f%% of the reference's speed (goal: 40%% or more)\n",
                100.0 * idaEVolta / referencia);
  }
  benchmark::Shutdown();
  return 0;
}
