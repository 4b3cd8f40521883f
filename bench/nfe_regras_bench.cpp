// The rules checked before a note leaves, over a note of 500 items that
// breaks none: notes checked per second. The reference, measured in the
// same run, is a plain loop adding up the twenty sums of the same items in
// the same fixed-point money; the goal is at least 30% of its rate, so that
// the rules cost little more than the one pass over the items they need.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/apoio/fumaca.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "bench/apoio/taxas_benchmark.h"
#include "nfe/services/rules/regras_negocio.h"
#include "nfe/services/settings/configuracoes_nfe.h"
#include "testing/nfe/nota_regras_itens.h"

namespace {

using namespace kvt::nfe;
using kvt::core::DateTime;

constexpr int kItens = 500;

// A note and the settings it is checked with.
struct Nota {
  Nota() : agora(DateTime::FromDate(2026, 12, 14) + 10 * DateTime::kHour) {
    nfe = kvt::teste::NotaSemQuebrasComItens(55, kItens, agora);
    configuracoes.WebServices().SetUF("SP");
    configuracoes.WebServices().SetAmbiente(nfe.Ide.tpAmb);
  }

  // One check; false when the note broke a rule.
  bool Validar() {
    const std::string erros = ValidarRegrasdeNegocios(nfe, configuracoes, agora);
    benchmark::DoNotOptimize(erros.data());
    if (!erros.empty()) std::fprintf(stderr, "the note breaks rules:\n%s", erros.c_str());
    return erros.empty();
  }

  // The twenty sums of the items that count in the total, nothing else.
  bool Somar() {
    const kvt::teste::SomasItens somas = kvt::teste::SomarItens(nfe);
    benchmark::DoNotOptimize(&somas);
    return somas.Totais.vProd == nfe.Total.ICMSTot.vProd;
  }

  DateTime agora;
  TNFe nfe;
  TConfiguracoesNFe configuracoes;
};

void BM_ValidarRegrasdeNegocios500Itens(benchmark::State& state) {
  Nota nota;
  for (auto _ : state) {
    if (!nota.Validar()) {
      state.SkipWithError("the note breaks rules");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValidarRegrasdeNegocios500Itens)->MinTime(kvt::bench::TempoMinimo(1.0))->Unit(benchmark::kMicrosecond);

void BM_ReferenciaSomas500Itens(benchmark::State& state) {
  Nota nota;
  for (auto _ : state) {
    if (!nota.Somar()) {
      state.SkipWithError("the sums differ from the note's total");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenciaSomas500Itens)->MinTime(kvt::bench::TempoMinimo(1.0))->Unit(benchmark::kMicrosecond);

// Notes per second of `passo` for `segundos`; 0 when a step failed.
double Taxa(bool (Nota::*passo)(), double segundos) {
  Nota nota;
  return kvt::bench::TaxaDePassos([&] { return (nota.*passo)(); }, segundos);
}

}  // namespace

int main(int argc, char** argv) {
  return kvt::bench::RodarEComparar(
      argc, argv,
      "business rules of a " + std::to_string(kItens) +
          "-item note checked per second (ValidarRegrasdeNegocios) against a plain loop adding up the twenty sums "
          "of its items",
      "notes/s", [](double s) { return Taxa(&Nota::Validar, s); }, [](double s) { return Taxa(&Nota::Somar, s); }, 30);
}
