#pragma once
// Runs the Google Benchmark cases the command line chose and keeps each
// one's rate, so a program can print its figure beside its reference.

#include <functional>
#include <map>
#include <string>

namespace kvt::bench {

// Prints the runs as usual (tabular counters) and answers the items per
// second of each benchmark function, by its name; call after
// benchmark::Initialize.
std::map<std::string, double> RodarComTaxas();

// A program's whole run: the Google Benchmark cases the command line
// chose, then `titulo` and `medir` against `referencia` in alternating
// rounds (--segundos, --rodadas) with the goal `metaPorcento`. Answers the
// program's exit code.
int RodarEComparar(int argc, char** argv, const std::string& titulo, const std::string& unidade,
                   const std::function<double(double)>& medir, const std::function<double(double)>& referencia,
                   double metaPorcento);

}  // namespace kvt::bench
