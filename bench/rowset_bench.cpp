// Reading a large result into the row set against the bare fetch loop of
// the engine's API, on the same query in the same run. The row set should
// keep at least 80% of the bare loop's rows per second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/apoio/banco_temporario.h"
#include "bench/apoio/fumaca.h"
#include "bench/apoio/taxas_benchmark.h"
#include "core/db/connection.h"
#include "core/db/referencia_bruta.h"
#include "core/db/row_set.h"

namespace {

namespace db = kvt::core::db;

constexpr int kRows = 100000;

// Ten columns of mixed types, with NULLs in some rows.
constexpr const char* kQuery =
    "SELECT NCHAVE, NPEQUENO, NGRANDE, NREAL, NVALOR, CNOME, CSIGLA, DDATA, DMOMENTO, LATIVO "
    "FROM TBENCH WHERE NCHAVE BETWEEN :PRIMEIRA AND :ULTIMA";

class BenchDatabase {
 public:
  BenchDatabase() : banco_("kvt-bench") {
    connection_ = std::make_unique<db::Connection>(banco_.Config());
    connection_->Execute(
        "CREATE TABLE TBENCH (NCHAVE INTEGER NOT NULL PRIMARY KEY, NPEQUENO SMALLINT, NGRANDE BIGINT, "
        "NREAL DOUBLE PRECISION, NVALOR NUMERIC(15,2), CNOME VARCHAR(40), CSIGLA CHAR(8), DDATA DATE, "
        "DMOMENTO TIMESTAMP, LATIVO BOOLEAN)");
    // Without parameters the text goes to the engine as written, so ":I" is
    // the block's own variable, not a placeholder.
    connection_->Execute(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
        "WHILE (I <= 100000) DO BEGIN "
        "INSERT INTO TBENCH VALUES (:I, MOD(:I, 1000), :I * 1000003, :I / 7.0, :I / 100.0, "
        "IIF(MOD(:I, 10) = 0, NULL, 'Cliente número ' || :I), 'S' || MOD(:I, 97), "
        "DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'), "
        "DATEADD(:I SECOND TO TIMESTAMP '2020-01-01 08:00:00'), MOD(:I, 2) = 0); "
        "I = I + 1; END END");
    params_.ParamByName("PRIMEIRA").SetInteger(1);
    params_.ParamByName("ULTIMA").SetInteger(kRows);
    // Both readers share one read-only transaction, so neither pays a commit.
    connection_->StartTransaction(db::TransactionMode::ReadOnly);
  }

  db::Connection& connection() { return *connection_; }
  const kvt::core::Parametros& params() const { return params_; }

 private:
  kvt::bench::BancoTemporario banco_;  // first in, last out: the connection goes before it
  std::unique_ptr<db::Connection> connection_;
  kvt::core::Parametros params_;
};

BenchDatabase& Database() {
  static BenchDatabase database;
  return database;
}

void RowSetRead(benchmark::State& state) {
  BenchDatabase& d = Database();
  for (auto _ : state) {
    db::RowSet rows;
    d.connection().Query(kQuery, &d.params(), rows);
    if (rows.RecordCount() != kRows) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The same statement through the bare API: prepare, bind the two integers,
// fetch every row and touch every column.
void RawFetchLoop(benchmark::State& state) {
  BenchDatabase& d = Database();
  std::int64_t checksum = 0;
  for (auto _ : state) {
    const int count = db::LeituraBruta(d.connection(),
                                       "SELECT NCHAVE, NPEQUENO, NGRANDE, NREAL, NVALOR, CNOME, CSIGLA, DDATA, "
                                       "DMOMENTO, LATIVO FROM TBENCH WHERE NCHAVE BETWEEN ? AND ?",
                                       1, kRows, checksum);
    if (count != kRows) state.SkipWithError("wrong row count");
  }
  benchmark::DoNotOptimize(checksum);
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The same, filling one row set again and again: the reader's own cost
// without the growth of new buffers.
void RowSetReused(benchmark::State& state) {
  BenchDatabase& d = Database();
  db::RowSet rows;
  for (auto _ : state) {
    d.connection().Query(kQuery, &d.params(), rows);
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(RawFetchLoop)->Unit(benchmark::kMillisecond)->MinTime(kvt::bench::TempoMinimo(2.0));
BENCHMARK(RowSetRead)->Unit(benchmark::kMillisecond)->MinTime(kvt::bench::TempoMinimo(2.0));
BENCHMARK(RowSetReused)->Unit(benchmark::kMillisecond)->MinTime(kvt::bench::TempoMinimo(2.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::map<std::string, double> rates = kvt::bench::RodarComTaxas();
  const double raw = rates["RawFetchLoop"];
  if (raw > 0) {
    std::printf("\nrows per second, %d rows of ten columns; reference: raw fetch loop %.0f\n", kRows, raw);
    for (const char* name : {"RowSetRead", "RowSetReused"}) {
      const double rate = rates[name];
      if (rate > 0) std::printf("  %-13s %.0f = %.1f%% of raw (goal: at least 80%%)\n", name, rate, 100.0 * rate / raw);
    }
  }
  benchmark::Shutdown();
  return 0;
}
