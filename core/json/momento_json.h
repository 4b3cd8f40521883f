#pragma once
// Dates and times written into JSON strings at the speed of the dataset
// writer: the regional date and time patterns are read once into a list of
// pieces, then each moment is rendered with plain digit arithmetic. The
// text is the one RegionalFormat gives (same tokens, same widths).

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/date_time.h"
#include "core/types/regional.h"

namespace kvt::core {

class JsonBuffer;

class PadraoMomento {
 public:
  explicit PadraoMomento(std::string_view pattern);
  // Largest text Write can produce.
  std::size_t MaxLength() const { return maxLength_; }
  // The pattern's text for these parts, JSON-escaped, without quotes.
  char* Write(char* out, const DateParts& date, const TimeParts& time) const;

 private:
  struct Peca {
    char token;  // D M Y H N S Z, or 0 for literal text
    int width;
    std::string literal;  // already escaped for a JSON string
  };
  std::vector<Peca> pecas_;
  std::size_t maxLength_ = 0;
};

// The three regional renderings, each written as a quoted JSON string.
// The text of recent days is kept: the rows of one result mostly share a
// limited set of dates, and turning a day number into day, month and year
// costs more than the rest of the writing.
class FormatosMomentoJson {
 public:
  explicit FormatosMomentoJson(const RegionalFormat& regional);

  void WriteData(JsonBuffer& out, DateTime value);
  void WriteHora(JsonBuffer& out, DateTime value) const;
  // A moment at midnight is written without its time.
  void WriteDataHora(JsonBuffer& out, DateTime value);

 private:
  struct DiaGuardado {
    double dia = -1e300;  // no day
    std::uint8_t length = 0;
    char text[24];
  };
  static constexpr std::size_t kDias = 512;

  // The date's text (no quotes) written at p, which has DiaRoom() bytes.
  char* WriteDia(char* p, DateTime value);
  // A kept text is copied whole (a fixed-size copy is much quicker than
  // one of the text's own length), so its room is never below the slot.
  std::size_t DiaRoom() const { return std::max(data_.MaxLength(), sizeof(DiaGuardado::text)); }

  PadraoMomento data_;
  PadraoMomento hora_;
  std::vector<DiaGuardado> dias_;  // empty when a date text may not fit
};

}  // namespace kvt::core
