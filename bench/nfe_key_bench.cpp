// Access keys validated per second. The reference in the same run is the
// check digit alone over the same keys: the difference is what the state,
// year-month and CNPJ checks cost.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "nfe/model/codes/chave_acesso.h"

namespace {

// 1024 valid keys of one issuer, differing in number and numeric code, as
// an issuing day would produce them.
std::vector<std::string> ChavesValidas() {
  std::vector<std::string> chaves;
  for (int i = 0; i < 1024; ++i) {
    char corpo[64];
    std::snprintf(corpo, sizeof corpo, "35201211222333000181550010%08d1%08d", 1000 + i, 12345678 - i * 7919);
    std::string chave = corpo;
    int digito = 0;
    kvt::nfe::CalcularDigitoChave(digito, chave);
    chave += static_cast<char>('0' + digito);
    chaves.push_back(chave);
  }
  return chaves;
}

// The same keys as people type them: groups of four separated by blanks.
std::vector<std::string> ChavesFormatadas() {
  std::vector<std::string> chaves;
  for (const std::string& chave : ChavesValidas()) {
    std::string formatada;
    for (std::size_t i = 0; i < chave.size(); ++i) {
      if (i > 0 && i % 4 == 0) formatada += ' ';
      formatada += chave[i];
    }
    chaves.push_back(formatada);
  }
  return chaves;
}

void Validar(benchmark::State& state, const std::vector<std::string>& chaves) {
  std::size_t i = 0, validas = 0;
  for (auto _ : state) {
    validas += kvt::nfe::ValidarChaveAcesso(chaves[i]) ? 1 : 0;
    i = (i + 1) % chaves.size();
  }
  benchmark::DoNotOptimize(validas);
  state.SetItemsProcessed(state.iterations());
}

void BM_ValidarChaveAcesso(benchmark::State& state) {
  static const auto chaves = ChavesValidas();
  Validar(state, chaves);
}
BENCHMARK(BM_ValidarChaveAcesso);

void BM_ValidarChaveAcessoFormatada(benchmark::State& state) {
  static const auto chaves = ChavesFormatadas();
  Validar(state, chaves);
}
BENCHMARK(BM_ValidarChaveAcessoFormatada);

// Reference: the check digit of the same keys, nothing else.
void BM_ReferenciaDigitoChave(benchmark::State& state) {
  static const auto chaves = ChavesValidas();
  std::size_t i = 0;
  int soma = 0;
  for (auto _ : state) {
    int digito = 0;
    kvt::nfe::CalcularDigitoChave(digito, std::string_view(chaves[i]).substr(0, 43));
    soma += digito;
    i = (i + 1) % chaves.size();
  }
  benchmark::DoNotOptimize(soma);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenciaDigitoChave);

}  // namespace

BENCHMARK_MAIN();
