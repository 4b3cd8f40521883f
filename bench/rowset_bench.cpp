// Reading a large result into the row set against the bare fetch loop of
// the engine's API, on the same query in the same run. The row set should
// keep at least 80% of the bare loop's rows per second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/apoio/fumaca.h"
#include "core/db/connection.h"
#include "core/db/engine.h"
#include "core/db/firebird_api.h"
#include "core/db/row_set.h"

namespace {

namespace db = kvt::core::db;
namespace fbi = kvt::core::db::fb;

constexpr int kRows = 100000;

// Ten columns of mixed types, with NULLs in some rows.
constexpr const char* kQuery =
    "SELECT NCHAVE, NPEQUENO, NGRANDE, NREAL, NVALOR, CNOME, CSIGLA, DDATA, DMOMENTO, LATIVO "
    "FROM TBENCH WHERE NCHAVE BETWEEN :PRIMEIRA AND :ULTIMA";

class BenchDatabase {
 public:
  BenchDatabase() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvt-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    folder_ = pattern;
    db::ConnectionConfig config;
    config.database = (folder_ / "bench.fdb").string();
    db::CreateDatabase(config, /*forcedWrites=*/false);
    connection_ = std::make_unique<db::Connection>(config);
    connection_->Execute(
        "CREATE TABLE TBENCH (NCHAVE INTEGER NOT NULL PRIMARY KEY, NPEQUENO SMALLINT, NGRANDE BIGINT, "
        "NREAL DOUBLE PRECISION, NVALOR NUMERIC(15,2), CNOME VARCHAR(40), CSIGLA CHAR(8), DDATA DATE, "
        "DMOMENTO TIMESTAMP, LATIVO BOOLEAN)");
    // Without parameters the text reaches the engine as written: ":I" is the
    // block's own variable.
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

  ~BenchDatabase() {
    connection_.reset();
    db::ShutdownEngine();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  db::Connection& connection() { return *connection_; }
  const kvt::core::Parametros& params() const { return params_; }

 private:
  std::filesystem::path folder_;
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

template <typename T>
T Read(const unsigned char* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// The same statement through the bare API: prepare, bind the two integers,
// fetch every row and touch every column.
void RawFetchLoop(benchmark::State& state) {
  BenchDatabase& d = Database();
  Firebird::IAttachment* attachment = d.connection().attachment();
  Firebird::ITransaction* transaction = d.connection().transaction();
  std::int64_t checksum = 0;
  for (auto _ : state) {
    fbi::Status status;
    const char* sql =
        "SELECT NCHAVE, NPEQUENO, NGRANDE, NREAL, NVALOR, CNOME, CSIGLA, DDATA, DMOMENTO, LATIVO "
        "FROM TBENCH WHERE NCHAVE BETWEEN ? AND ?";
    Firebird::IStatement* statement =
        attachment->prepare(&status, transaction, 0, sql, SQL_DIALECT_V6, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    Firebird::IMessageMetadata* in = statement->getInputMetadata(&status);
    std::vector<std::uint64_t> inBuffer((in->getMessageLength(&status) + 7) / 8, 0);
    auto* inBytes = reinterpret_cast<unsigned char*>(inBuffer.data());
    const ISC_LONG bounds[2] = {1, kRows};
    for (unsigned i = 0; i < 2; ++i) {
      std::memcpy(inBytes + in->getOffset(&status, i), &bounds[i], sizeof(ISC_LONG));
      const ISC_SHORT notNull = 0;
      std::memcpy(inBytes + in->getNullOffset(&status, i), &notNull, sizeof notNull);
    }
    Firebird::IMessageMetadata* out = statement->getOutputMetadata(&status);
    const unsigned columns = out->getCount(&status);
    std::vector<unsigned> offsets(columns), nullOffsets(columns), types(columns);
    for (unsigned i = 0; i < columns; ++i) {
      offsets[i] = out->getOffset(&status, i);
      nullOffsets[i] = out->getNullOffset(&status, i);
      types[i] = out->getType(&status, i);
    }
    std::vector<std::uint64_t> outBuffer((out->getMessageLength(&status) + 7) / 8, 0);
    auto* row = reinterpret_cast<unsigned char*>(outBuffer.data());
    Firebird::IResultSet* cursor = statement->openCursor(&status, transaction, in, inBytes, out, 0);
    int count = 0;
    while (cursor->fetchNext(&status, row) == Firebird::IStatus::RESULT_OK) {
      ++count;
      for (unsigned i = 0; i < columns; ++i) {
        if (Read<ISC_SHORT>(row + nullOffsets[i])) continue;
        const unsigned char* at = row + offsets[i];
        switch (types[i]) {
          case SQL_SHORT: checksum += Read<ISC_SHORT>(at); break;
          case SQL_LONG: checksum += Read<ISC_LONG>(at); break;
          case SQL_INT64: checksum += Read<ISC_INT64>(at); break;
          case SQL_DOUBLE: checksum += static_cast<std::int64_t>(Read<double>(at)); break;
          case SQL_VARYING: checksum += Read<ISC_USHORT>(at); break;
          case SQL_TEXT: checksum += at[0]; break;
          case SQL_TYPE_DATE: checksum += Read<ISC_DATE>(at); break;
          case SQL_TIMESTAMP: checksum += Read<ISC_TIMESTAMP>(at).timestamp_time; break;
          case SQL_BOOLEAN: checksum += at[0]; break;
          default: break;
        }
      }
    }
    cursor->close(&status);
    out->release();
    in->release();
    statement->free(&status);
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

// Prints the runs as usual and keeps each one's rows per second.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  RateReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto rate = run.counters.find("items_per_second");
      if (rate != run.counters.end()) rates[run.run_name.function_name] = rate->second.value;
    }
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double raw = reporter.rates["RawFetchLoop"];
  if (raw > 0) {
    std::printf("\nrows per second, %d rows of ten columns; reference: raw fetch loop %.0f\n", kRows, raw);
    for (const char* name : {"RowSetRead", "RowSetReused"}) {
      const double rate = reporter.rates[name];
      if (rate > 0) std::printf("  %-13s %.0f = %.1f%% of raw (goal: at least 80%%)\n", name, rate, 100.0 * rate / raw);
    }
  }
  benchmark::Shutdown();
  return 0;
}
