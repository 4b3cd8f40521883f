#pragma once
// Runs the Google Benchmark cases the command line chose and keeps each
// one's rate, so a program can print its figure beside its reference.

#include <map>
#include <string>

namespace kvt::bench {

// Prints the runs as usual (tabular counters) and answers the items per
// second of each benchmark function, by its name; call after
// benchmark::Initialize.
std::map<std::string, double> RodarComTaxas();

}  // namespace kvt::bench
