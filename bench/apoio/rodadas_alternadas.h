#pragma once
// A figure and its reference measured in alternating rounds of one run, so
// that a change of the machine's load (other builds on the same cores)
// touches both; the table of rounds and the median ratio are printed.

#include <functional>
#include <string>
#include <vector>

namespace kvt::bench {

struct OpcoesRodadas {
  double segundos = 3;  // length of each figure
  int rodadas = 3;
};

// Reads --segundos=N and --rodadas=N; other arguments are left alone.
OpcoesRodadas LerOpcoesRodadas(int argc, char** argv);
// The numbers of clients of --clientes=N,M (default 1,8).
std::vector<int> LerClientes(int argc, char** argv);

// Each of `medir` and `referencia` measures for the given seconds and
// answers its rate (0 when it failed). Prints one line per round and the
// median of medir/referencia against `metaPorcento`; answers false when a
// figure failed.
bool CompararEmRodadas(const OpcoesRodadas& opcoes, const std::string& unidade,
                       const std::function<double(double)>& medir, const std::function<double(double)>& referencia,
                       double metaPorcento);

// Steps of `passo` per second for `segundos`, at least twenty steps however
// short the time (a smoke run still measures something); 0 when a step
// answered false.
double TaxaDePassos(const std::function<bool()>& passo, double segundos);

}  // namespace kvt::bench
