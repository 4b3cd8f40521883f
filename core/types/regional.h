#pragma once
// The one regional format in which numbers, dates and times travel as text
// (parameter values, dataset fields, log lines). Never the process locale.
// Brazilian defaults; the server sets it from its settings at each start of
// the service.

#include <optional>
#include <string>
#include <string_view>

#include "core/types/date_time.h"

namespace kvt::core {

struct RegionalFormat {
  char decimalSeparator = ',';
  char thousandSeparator = '.';
  std::string dateFormat = "dd/mm/yyyy";  // tokens d dd m mm yy yyyy
  std::string timeFormat = "hh:nn:ss";    // tokens h hh n nn s ss zzz

  bool operator==(const RegionalFormat&) const = default;

  // General format with up to 15 significant digits (1234.5 -> "1234,5").
  std::string FormatFloat(double value) const;
  // Fixed format with the given decimals, optionally with thousands.
  std::string FormatFixed(double value, int decimals, bool thousands = false) const;
  std::string FormatDate(DateTime value) const;
  std::string FormatTime(DateTime value) const;
  // A moment at midnight is written without its time.
  std::string FormatDateTime(DateTime value) const;

  // Parsers answer nothing for a text that does not convert.
  std::optional<double> ParseFloat(std::string_view text) const;
  std::optional<DateTime> ParseDate(std::string_view text) const;
  std::optional<DateTime> ParseTime(std::string_view text) const;
  // Accepts a date alone or a date, a blank and a time.
  std::optional<DateTime> ParseDateTime(std::string_view text) const;
};

// The process-wide format, an immutable snapshot. Inside a request it is the
// snapshot the request took when it began (RegionalDaRequisicao); elsewhere
// the current one. The reference stays valid for the life of the process.
const RegionalFormat& Regional();
// Makes `format` the current snapshot (the service's start from the
// settings); requests already running keep theirs.
void SetRegional(const RegionalFormat& format);

// Takes the current format for one request on this thread: every text the
// request reads or writes uses that one format, also when the operator
// restarts the service with another while it runs.
class RegionalDaRequisicao {
 public:
  RegionalDaRequisicao();
  ~RegionalDaRequisicao();
  RegionalDaRequisicao(const RegionalDaRequisicao&) = delete;
  RegionalDaRequisicao& operator=(const RegionalDaRequisicao&) = delete;

 private:
  const RegionalFormat* anterior_;
};

}  // namespace kvt::core
