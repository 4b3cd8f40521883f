// State registrations checked per second, the states mixed the way a batch
// of notes mixes them: mostly valid numbers, some punctuated, some wrong.

#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "nfe/model/validators/validators.h"

namespace {

// Both members are string views over literals, so the table owns and copies no text. The state
// comes first here while ValidarIE takes it second, and swapping the two would still compile.
struct Registro {
  std::string_view uf;
  std::string_view ie;
};

// The array's length is deduced from the list, so a row added or removed also changes the item
// count reported below.
constexpr auto kRegistros = std::to_array<Registro>({
    {"AC", "0100482300112"},  {"AL", "240000048"},       {"AP", "030123459"},       {"AM", "999999990"},
    {"BA", "12345663"},       {"BA", "061234557"},       {"CE", "060000015"},       {"DF", "0730000100109"},
    {"ES", "999999990"},      {"GO", "109876547"},       {"MA", "120000385"},       {"MT", "00130000019"},
    {"MS", "280000006"},      {"MG", "062.307.904/0081"}, {"PA", "159999995"},      {"PB", "060000015"},
    {"PR", "1234567850"},     {"PE", "032141840"},       {"PE", "18100100000049"},  {"PI", "012345679"},
    {"RJ", "99.999.99-3"},    {"RN", "2000400400"},      {"RS", "2243658792"},      {"RO", "00000000625213"},
    {"RR", "240066281"},      {"SC", "251.040.852"},     {"SP", "110042490114"},    {"SP", "P-01100424.3/002"},
    {"SE", "271234563"},      {"TO", "29010227836"},     {"SP", "ISENTO"},          {"MG", "0623079040082"},
    {"BA", "61234518"},       {"GO", "120000008"},       {"RJ", "9999999X"},        {"TO", "290123454"},
});

void BM_ValidarIE_EstadosMisturados(benchmark::State& state) {
  for (auto _ : state) {
    // Verdicts are kept from being optimised away but not checked, so a wrong answer would not
    // fail the run.
    for (const auto& r : kRegistros) benchmark::DoNotOptimize(kvt::nfe::ValidarIE(r.ie, r.uf));
  }
  // One iteration walks the whole table: with 36 rows, 1000 iterations count as 36000 items, while
  // the time shown per iteration covers all 36.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kRegistros.size()));
}
BENCHMARK(BM_ValidarIE_EstadosMisturados);

}  // namespace

BENCHMARK_MAIN();
