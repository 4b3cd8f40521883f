// The decisive read against the plain read, in one run: two clients lock
// and update rows and commit, over and over, while a third reads existing
// rows by key both ways (testing/leituras_sob_commits.h). Printed: how many
// reads each way answered "no row" for a row that exists (the plain read's
// count depends on the machine's timing; the decisive read's must be 0),
// and the rate of each, the plain read being the reference.
//
// Options: --leituras=N (reads of each kind, default 1000000).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/apoio/banco_temporario.h"
#include "testing/leituras_sob_commits.h"

int main(int argc, char** argv) {
  long long leituras = 1000000;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--leituras=", 11) == 0) leituras = std::atoll(argv[i] + 11);
  }
  const kvt::bench::BancoTemporario banco("kvt-bench-leitura-decisiva");
  const kvt::teste::LeiturasSobCommits r = kvt::teste::LerSobCommits(banco.Config(), leituras, std::chrono::hours(24));
  const auto porSegundo = [&](std::chrono::duration<double> tempo) {
    return tempo.count() > 0 ? static_cast<double>(r.leituras) / tempo.count() : 0.0;
  };
  std::printf(
      "%lld reads of existing rows by key, each done twice, while two clients lock, update and commit them:\n"
      "  plain read (kept read-only transaction, record versions): %lld answered no row, %.0f reads/s\n"
      "  decisive read (confirmed without record versions):       %lld answered no row, %.0f reads/s\n",
      static_cast<long long>(r.leituras), static_cast<long long>(r.faltasSimples), porSegundo(r.tempoSimples),
      static_cast<long long>(r.faltasDecisivas), porSegundo(r.tempoDecisivo));
  return r.faltasDecisivas == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
