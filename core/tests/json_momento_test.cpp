/*
 * Compares the dates and times FormatosMomentoJson writes through a JsonBuffer with the text
 * RegionalFormat gives for the same values, and then the dates of a whole row set written by
 * KVTClientDataSetToJson. Agreement between the two paths is what counts here, so no expected text
 * is spelled out.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>

#include "core/db/row_set.h"
#include "core/json/dataset_json.h"
#include "core/json/json_buffer.h"
#include "core/json/momento_json.h"
#include "core/types/value.h"

namespace kvt::core {
namespace {

// The writer's own rendering of dates and times gives the regional text,
// whatever the patterns hold.
TEST(MomentoJsonTest, SameTextAsTheRegionalFormat) {
  struct Patterns {
    const char* date;
    const char* time;
  };
  const Patterns patterns[] = {
      {"dd/mm/yyyy", "hh:nn:ss"},
      {"d/m/yy", "h:n:s.zzz"},
      {"yyyy-mm-dd", "hh\"nn'ss"},
      {"mm.dd.yyyy ddd", "hhh nnnn"},
  };
  // The fixed seed repeats the same values on every run, so a failure can be reproduced.
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> serial(-700000.0, 2900000.0);
  for (const Patterns& p : patterns) {
    RegionalFormat regional;
    regional.dateFormat = p.date;
    regional.timeFormat = p.time;
    FormatosMomentoJson formats(regional);
    for (int i = 0; i < 3000; ++i) {
      // Every third value is floored to a whole day, a case random fractions would hardly ever
      // hit.
      const DateTime value(i % 3 == 0 ? std::floor(serial(random)) : serial(random));
      std::string out;
      {
        // The block destroys the buffer before out is read.
        JsonBuffer buffer(out);
        formats.WriteData(buffer, value);
        buffer.Put(',');
        formats.WriteHora(buffer, value);
        buffer.Put(',');
        formats.WriteDataHora(buffer, value);
      }
      const std::string expected = nlohmann::json::array({regional.FormatDate(value), regional.FormatTime(value),
                                                          regional.FormatDateTime(value)})
                                       .dump();
      ASSERT_EQ("[" + out + "]", expected) << p.date << " " << value.Serial();
    }
  }
}

// Days that share a slot of the writer's kept texts still get their own.
TEST(MomentoJsonTest, DaysSharingAKeptSlot) {
  db::RowSet rows;
  rows.AddField({"D", DataType::Date});
  const DateTime base = DateTime::FromDate(2024, 1, 1);
  for (int i = 0; i < 40; ++i) {
    rows.AppendRow();
    // Rows 0 to 3 fall 0, 512, 1024 and 1536 days after base and row 4 one day after it, giving
    // forty different days.
    rows.SetValue(std::size_t{0}, Value::Date(base + (i % 4) * 512.0 + i / 4));
  }
  const nlohmann::json out = nlohmann::json::parse(KVTClientDataSetToJson(rows));
  for (std::size_t i = 0; i < 40; ++i) {
    EXPECT_EQ(out[1][i][0], Regional().FormatDate(rows.AsDateTime(i, 0))) << i;
  }
}

}  // namespace
}  // namespace kvt::core
