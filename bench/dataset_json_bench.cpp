// Dataset JSON written straight from a row set, against nlohmann::json
// dumping a document tree that holds the same rows. Both report the bytes
// of JSON produced per second; the row set writer should reach at least
// three times the tree's figure.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

#include "core/db/row_set.h"
#include "core/json/dataset_json.h"
#include "core/types/regional.h"

namespace {

using kvt::core::DataType;
using kvt::core::DateTime;
using kvt::core::Value;
using kvt::core::db::RowSet;

constexpr int kRows = 10000;

// Ten columns of the kinds a register table returns, a few NULLs among them.
RowSet MakeRows() {
  // Column order matters here: the values below and the reads in MakeTree address columns by
  // position, 0 to 9, so a column added or moved must change in both.
  RowSet rows;
  rows.AddField({"CHAVE", DataType::Integer});
  rows.AddField({"TNOME", DataType::Text, 60});
  rows.AddField({"NVALOR", DataType::Real});
  rows.AddField({"NPRECO", DataType::Decimal, 8, true, 2});
  rows.AddField({"LATIVO", DataType::Boolean});
  rows.AddField({"DDATA", DataType::Date});
  rows.AddField({"DHCADASTRO", DataType::DateTime});
  rows.AddField({"HHORA", DataType::Time});
  rows.AddField({"TOBS", DataType::Memo});
  rows.AddField({"NQTDE", DataType::BigInt});
  rows.ReserveRows(kRows);
  const DateTime day = DateTime::FromDate(2024, 1, 1);
  for (int i = 0; i < kRows; ++i) {
    rows.AppendRow();
    rows.SetValue(std::size_t{0}, Value(i + 1));
    rows.SetValue(1, Value("Cliente número " + std::to_string(i) + " Ltda."));
    // Runs from 0.01 in the first row to 13698.64 in the last, mostly fractions that binary cannot
    // hold exactly.
    rows.SetValue(2, Value((i * 137 + 1) / 100.0));
    rows.SetValue(3, Value((i % 1000) * 0.25));
    rows.SetValue(4, Value(i % 3 == 0));
    rows.SetValue(5, Value::Date(day + (i % 365)));
    // Row 9999 gets day 144 of the cycle and 9999 seconds, 24 May 2024 02:46:39.
    rows.SetValue(6, Value::Timestamp(day + (i % 365) + (i % 86400) * DateTime::kSecond));
    rows.SetValue(7, Value::Time(DateTime((i % 1440) * DateTime::kMinute)));
    // Rows 0, 7, 14 and so on leave the memo unset, 1,429 of them, which MakeTree turns into JSON
    // nulls. The quotes and line break in the others make both sides escape characters.
    if (i % 7 != 0) rows.SetValue(8, Value("Observação da linha " + std::to_string(i) + "\r\ncom \"aspas\""));
    rows.SetValue(9, Value(std::int64_t{i} * 1000));
  }
  return rows;
}

// The same rows as a document tree, built once outside the timing.
nlohmann::json MakeTree(RowSet& rows) {
  const kvt::core::RegionalFormat& regional = kvt::core::Regional();
  nlohmann::json fields = nlohmann::json::object();
  // Each brace pair becomes a two-number array. The object sorts its keys by name, so the dumped
  // field order differs from the column order, while the row arrays keep the column order.
  fields["CHAVE"] = {0, 0};
  fields["TNOME"] = {1, 60};
  fields["NVALOR"] = {2, 0};
  fields["NPRECO"] = {1, 2};
  fields["LATIVO"] = {7, 0};
  fields["DDATA"] = {3, 0};
  fields["DHCADASTRO"] = {4, 0};
  fields["HHORA"] = {8, 0};
  fields["TOBS"] = {5, 0};
  fields["NQTDE"] = {0, 0};
  nlohmann::json data = nlohmann::json::array();
  for (std::size_t r = 0; r < rows.RecordCount(); ++r) {
    nlohmann::json row = nlohmann::json::array();
    row.push_back(rows.AsInteger(r, 0));
    row.push_back(rows.AsText(r, 1));
    row.push_back(rows.AsReal(r, 2));
    row.push_back(rows.AsReal(r, 3));
    row.push_back(rows.AsBoolean(r, 4) ? 1 : 0);
    // Dates and times become strings while the tree is built, so the timed dump has only finished
    // text to write.
    row.push_back(regional.FormatDate(rows.AsDateTime(r, 5)));
    row.push_back(regional.FormatDateTime(rows.AsDateTime(r, 6)));
    row.push_back(regional.FormatTime(rows.AsDateTime(r, 7)));
    if (rows.IsNull(r, 8)) {
      row.push_back(nullptr);
    } else {
      row.push_back(rows.AsText(r, 8));
    }
    row.push_back(rows.AsInteger(r, 9));
    data.push_back(std::move(row));
  }
  // Yields [fields, rows]. The moves hand both parts over without copying the 10,000 rows.
  return nlohmann::json::array({std::move(fields), std::move(data)});
}

// Call it after the timing loop, when the iteration count is final. The counter takes one
// iteration's bytes and scales them itself: 2,000,000 bytes over 100 iterations in 0.5 s give 400
// MB/s.
void ReportBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DataSetJson_RowSetWriter(benchmark::State& state) {
  RowSet rows = MakeRows();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string json = kvt::core::KVTClientDataSetToJson(rows);
    bytes = json.size();
    // Keeps the compiler from dropping the string as unused.
    benchmark::DoNotOptimize(json.data());
  }
  ReportBytes(state, bytes);
}
BENCHMARK(BM_DataSetJson_RowSetWriter)->Unit(benchmark::kMillisecond);

void BM_DataSetJson_NlohmannDump(benchmark::State& state) {
  RowSet rows = MakeRows();
  const nlohmann::json tree = MakeTree(rows);
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Without arguments the dump is compact, with no indentation, and it throws on text that is
    // not valid UTF-8.
    const std::string json = tree.dump();
    bytes = json.size();
    benchmark::DoNotOptimize(json.data());
  }
  ReportBytes(state, bytes);
}
BENCHMARK(BM_DataSetJson_NlohmannDump)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
