#pragma once
// The engine's missed rows, measured: two clients lock and update rows of a
// small table and commit, over and over, while a third reads those rows by
// key, each once with a plain read (the server's kept read-only
// transaction, read committed with record versions) and once with the
// decisive read (core/db/leitura_decisiva.h). Every row always exists, so
// each empty answer is a miss. Shared by the decisive read's stress test
// (which asserts that it never misses) and its benchmark (which prints
// both counts and both rates).

#include <chrono>
#include <cstdint>

#include "core/db/connection_config.h"

namespace kvt::teste {

struct LeiturasSobCommits {
  std::int64_t leituras = 0;
  std::int64_t faltasSimples = 0;
  std::int64_t faltasDecisivas = 0;
  // Time spent in each kind of read.
  std::chrono::duration<double> tempoSimples{};
  std::chrono::duration<double> tempoDecisivo{};
};

// Makes the table on the database of `config` and runs `leituras` reads of
// each kind, or as many as fit in `limite`.
LeiturasSobCommits LerSobCommits(const core::db::ConnectionConfig& config, std::int64_t leituras,
                                 std::chrono::seconds limite);

}  // namespace kvt::teste
