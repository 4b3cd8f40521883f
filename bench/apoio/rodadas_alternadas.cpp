/*
 * Reads the benchmarks' command-line options, compares two measured rates round by round, and
 * times a step repeated on the calling thread. A rate of 0 stands for a failed figure:
 * TaxaDePassos returns it when a step fails, and CompararEmRodadas still runs the remaining rounds
 * but then returns false.
 */
#include "bench/apoio/rodadas_alternadas.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace kvt::bench {

OpcoesRodadas LerOpcoesRodadas(int argc, char** argv) {
  OpcoesRodadas opcoes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--segundos=", 0) == 0) opcoes.segundos = std::atof(arg.c_str() + 11);
    if (arg.rfind("--rodadas=", 0) == 0) opcoes.rodadas = std::max(1, std::atoi(arg.c_str() + 10));
  }
  return opcoes;
}

std::vector<int> LerClientes(int argc, char** argv) {
  std::vector<int> out{1, 8};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--clientes=", 0) != 0) continue;
    // The option replaces the default list, and a later one replaces an earlier one; `4,0,x` gives
    // 4, 1, 1, and an empty value leaves no entries.
    out.clear();
    std::stringstream in(arg.substr(11));
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(std::max(1, std::atoi(item.c_str())));
  }
  return out;
}

bool CompararEmRodadas(const OpcoesRodadas& opcoes, const std::string& unidade,
                       const std::function<double(double)>& medir, const std::function<double(double)>& referencia,
                       double metaPorcento) {
  std::printf("  %6s %18s %18s %8s\n", "round", (unidade + " measured").c_str(), (unidade + " reference").c_str(),
              "ratio");
  std::vector<double> razoes;
  bool ok = true;
  for (int r = 1; r <= opcoes.rodadas; ++r) {
    // The reference first in odd rounds and second in even ones.
    double taxaReferencia = 0;
    double taxaMedida = 0;
    if (r % 2 == 1) {
      taxaReferencia = referencia(opcoes.segundos);
      taxaMedida = medir(opcoes.segundos);
    } else {
      taxaMedida = medir(opcoes.segundos);
      taxaReferencia = referencia(opcoes.segundos);
    }
    razoes.push_back(taxaReferencia > 0 ? 100.0 * taxaMedida / taxaReferencia : 0);
    std::printf("  %6d %18.0f %18.0f %7.1f%%\n", r, taxaMedida, taxaReferencia, razoes.back());
    std::fflush(stdout);
    ok = ok && taxaMedida > 0 && taxaReferencia > 0;
  }
  std::sort(razoes.begin(), razoes.end());
  // With 4 rounds this takes index 2, the higher of the two middle ratios. The goal is only
  // printed: missing it does not change the result.
  std::printf("  median ratio %.1f%% (goal: at least %.0f%%)\n", razoes[razoes.size() / 2], metaPorcento);
  return ok;
}

double TaxaDePassos(const std::function<bool()>& passo, double segundos) {
  using Relogio = std::chrono::steady_clock;
  const Relogio::time_point inicio = Relogio::now();
  long passos = 0;
  double decorrido = 0;
  do {
    for (int i = 0; i < 20; ++i, ++passos) {
      if (!passo()) return 0;
    }
    decorrido = std::chrono::duration<double>(Relogio::now() - inicio).count();
  } while (decorrido < segundos);
  // Divides by the time really taken, since a batch of 20 always finishes: steps of 0.1 s against
  // a 1 s target give 20 / 2 = 10 a second.
  return static_cast<double>(passos) / decorrido;
}

}  // namespace kvt::bench
