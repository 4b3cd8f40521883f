#include "core/types/regional.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "core/text/ascii.h"
#include "core/types/faixa_datas.h"

namespace kvt::core {
namespace {

// Every snapshot that was ever current is kept: a reference Regional() handed
// out (a default argument, a writer's member) stays valid after a swap. The
// format changes only when the operator restarts the service with another,
// a handful of times in a process's life.
std::mutex g_trocaRegional;
std::vector<std::unique_ptr<const RegionalFormat>> g_regionaisUsados;
// Null until the first change: the defaults.
constinit std::atomic<const RegionalFormat*> g_regionalAtual{nullptr};
// The snapshot of the request running on this thread, if any.
constinit thread_local const RegionalFormat* t_regionalDaRequisicao = nullptr;

const RegionalFormat& RegionalPadrao() {
  static const RegionalFormat padrao;
  return padrao;
}

const RegionalFormat& RegionalAtual() {
  const RegionalFormat* atual = g_regionalAtual.load(std::memory_order_acquire);
  return atual ? *atual : RegionalPadrao();
}

// Digits and decimal exponent of a value rounded to `precision` significant digits.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading zeros, trailing zeros removed, "0" for zero
  int exponent = 0;    // value = 0.digits * 10^exponent
};

Decimal ToDecimal(double value, int precision) {
  Decimal d;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
  const char* p = buf;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
  }
  const int exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits == "0") {
    d.negative = false;
    d.exponent = 0;
  } else {
    d.exponent = exp10 + 1;
  }
  return d;
}

int CountRun(std::string_view fmt, std::size_t pos) {
  std::size_t end = pos;
  const char c = UpperAscii(fmt[pos]);
  while (end < fmt.size() && UpperAscii(fmt[end]) == c) ++end;
  return static_cast<int>(end - pos);
}

void AppendNumber(std::string& out, int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  out += buf;
}

// Renders a date or time pattern; letters of other tokens pass unchanged.
std::string Render(std::string_view fmt, const DateParts& d, const TimeParts& t) {
  std::string out;
  for (std::size_t i = 0; i < fmt.size();) {
    const char c = UpperAscii(fmt[i]);
    const int run = CountRun(fmt, i);
    switch (c) {
      case 'D': AppendNumber(out, d.day, run >= 2 ? 2 : 1); break;
      case 'M': AppendNumber(out, d.month, run >= 2 ? 2 : 1); break;
      case 'Y': AppendNumber(out, run >= 3 ? d.year : d.year % 100, run >= 3 ? 4 : 2); break;
      case 'H': AppendNumber(out, t.hour, run >= 2 ? 2 : 1); break;
      case 'N': AppendNumber(out, t.minute, run >= 2 ? 2 : 1); break;
      case 'S': AppendNumber(out, t.second, run >= 2 ? 2 : 1); break;
      case 'Z': AppendNumber(out, t.millisecond, 3); break;
      default: out.append(fmt.substr(i, static_cast<std::size_t>(run))); break;
    }
    i += static_cast<std::size_t>(run);
  }
  return out;
}

// Splits a text into its numbers (runs of digits) separated by anything
// else; `widths`, when given, receives how many digits each was written with.
bool ReadNumbers(std::string_view text, int* out, int maxCount, int& count, std::size_t& consumed,
                 int* widths = nullptr) {
  count = 0;
  std::size_t i = 0;
  while (i < text.size() && count < maxCount) {
    if (text[i] < '0' || text[i] > '9') return false;
    int value = 0;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (++digits > 9) return false;
      value = value * 10 + (text[i] - '0');
      ++i;
    }
    if (widths) widths[count] = static_cast<int>(digits);
    out[count++] = value;
    if (i < text.size()) {
      const char sep = text[i];
      if (sep == ' ') break;
      if (count == maxCount) break;
      ++i;
    }
  }
  consumed = i;
  return count > 0;
}

// "yyyy-mm-dd": four digits, then two numbers, joined by hyphens.
bool EhIso(std::string_view text, const int* widths) {
  if (widths[0] != 4 || widths[1] > 2 || widths[2] > 2) return false;
  const std::size_t first = 4;
  const std::size_t second = first + 1 + static_cast<std::size_t>(widths[1]);
  return text.size() > second && text[first] == '-' && text[second] == '-';
}

// Order of day, month and year in the date pattern, e.g. "DMY".
std::string DateOrder(std::string_view fmt) {
  std::string order;
  for (char ch : fmt) {
    const char c = UpperAscii(ch);
    if ((c == 'D' || c == 'M' || c == 'Y') && order.find(c) == std::string::npos) order.push_back(c);
  }
  return order.size() == 3 ? order : "DMY";
}

}  // namespace

const RegionalFormat& Regional() { return t_regionalDaRequisicao ? *t_regionalDaRequisicao : RegionalAtual(); }

void SetRegional(const RegionalFormat& format) {
  const std::lock_guard<std::mutex> trava(g_trocaRegional);
  if (RegionalAtual() == format) return;
  g_regionaisUsados.push_back(std::make_unique<const RegionalFormat>(format));
  g_regionalAtual.store(g_regionaisUsados.back().get(), std::memory_order_release);
}

RegionalDaRequisicao::RegionalDaRequisicao() : anterior_(t_regionalDaRequisicao) {
  // A call made inside a request keeps the outer request's format.
  if (!anterior_) t_regionalDaRequisicao = &RegionalAtual();
}

RegionalDaRequisicao::~RegionalDaRequisicao() { t_regionalDaRequisicao = anterior_; }

std::string RegionalFormat::FormatFloat(double value) const {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  constexpr int kPrecision = 15;
  const Decimal d = ToDecimal(value, kPrecision);
  std::string out = d.negative ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  if (d.digits == "0") return "0";
  // Fixed notation while the integer digits fit the precision and the value
  // is at least 0.00001; scientific otherwise.
  if (d.exponent > kPrecision || d.exponent < -4) {
    out.push_back(d.digits[0]);
    if (n > 1) {
      out.push_back(decimalSeparator);
      out.append(d.digits, 1);
    }
    out += "E";
    out += std::to_string(d.exponent - 1);
    return out;
  }
  if (d.exponent <= 0) {
    out += "0";
    out.push_back(decimalSeparator);
    out.append(static_cast<std::size_t>(-d.exponent), '0');
    out += d.digits;
  } else if (d.exponent >= n) {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.exponent - n), '0');
  } else {
    out.append(d.digits, 0, static_cast<std::size_t>(d.exponent));
    out.push_back(decimalSeparator);
    out.append(d.digits, static_cast<std::size_t>(d.exponent));
  }
  return out;
}

std::string RegionalFormat::FormatFixed(double value, int decimals, bool thousands) const {
  // Round the 15 significant digits a double holds, half away from zero, as
  // the decimal value people read (0.125 -> "0,13", 1.005 -> "1,01").
  Decimal d = ToDecimal(value, 15);
  std::string whole, fraction;
  {
    // Digits as integer and fraction parts, padded to the decimals wanted + 1.
    std::string all = d.digits;
    int point = d.exponent;
    if (point <= 0) {
      all.insert(0, static_cast<std::size_t>(1 - point), '0');
      point = 1;
    }
    if (static_cast<int>(all.size()) < point + decimals + 1) {
      all.append(static_cast<std::size_t>(point + decimals + 1) - all.size(), '0');
    }
    const bool roundUp = all[static_cast<std::size_t>(point + decimals)] >= '5';
    all.resize(static_cast<std::size_t>(point + decimals));
    if (roundUp) {
      int i = static_cast<int>(all.size()) - 1;
      for (; i >= 0; --i) {
        if (all[static_cast<std::size_t>(i)] == '9') {
          all[static_cast<std::size_t>(i)] = '0';
        } else {
          ++all[static_cast<std::size_t>(i)];
          break;
        }
      }
      if (i < 0) {
        all.insert(all.begin(), '1');
        ++point;
      }
    }
    whole = all.substr(0, static_cast<std::size_t>(point));
    fraction = all.substr(static_cast<std::size_t>(point));
    const std::size_t firstDigit = whole.find_first_not_of('0');
    whole = firstDigit == std::string::npos ? "0" : whole.substr(firstDigit);
  }
  std::string out;
  // "-0,00" is written without its sign.
  if (d.negative && (whole != "0" || fraction.find_first_not_of('0') != std::string::npos)) out.push_back('-');
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (thousands && i > 0 && (whole.size() - i) % 3 == 0) out.push_back(thousandSeparator);
    out.push_back(whole[i]);
  }
  if (decimals > 0) {
    out.push_back(decimalSeparator);
    out += fraction;
  }
  return out;
}

std::string RegionalFormat::FormatDate(DateTime value) const { return Render(dateFormat, value.Date(), {}); }

std::string RegionalFormat::FormatTime(DateTime value) const { return Render(timeFormat, {}, value.Time()); }

std::string RegionalFormat::FormatDateTime(DateTime value) const {
  if (value.IsMidnight()) return FormatDate(value);
  return FormatDate(value) + " " + FormatTime(value);
}

std::optional<double> RegionalFormat::ParseFloat(std::string_view text) const {
  text = TrimView(text);
  if (text.empty()) return std::nullopt;
  std::string normal(text);
  for (char& c : normal) {
    if (c == decimalSeparator) {
      c = '.';
    } else if (c == '.' || c == ',') {
      return std::nullopt;  // a separator of another format
    }
  }
  if (normal.front() == '+') normal.erase(0, 1);
  double value = 0;
  const char* first = normal.data();
  const char* last = normal.data() + normal.size();
  const auto [ptr, ec] = std::from_chars(first, last, value);
  // "nan" and "inf" read as numbers, but no value of the system means them.
  if (ec != std::errc() || ptr != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<DateTime> RegionalFormat::ParseDate(std::string_view text) const {
  text = TrimView(text);
  int numbers[3] = {0, 0, 0};
  int widths[3] = {0, 0, 0};
  int count = 0;
  std::size_t consumed = 0;
  if (!ReadNumbers(text, numbers, 3, count, consumed, widths) || consumed != text.size() || count != 3) {
    return std::nullopt;
  }
  // ISO text (yyyy-mm-dd) is year first whatever the regional order: read
  // day first, "2024-01-15" would be a wrapped year.
  const std::string order = EhIso(text, widths) ? std::string("YMD") : DateOrder(dateFormat);
  int day = 0, month = 0, year = 0, yearWidth = 0;
  for (int i = 0; i < 3; ++i) {
    switch (order[static_cast<std::size_t>(i)]) {
      case 'D': day = numbers[i]; break;
      case 'M': month = numbers[i]; break;
      default:
        year = numbers[i];
        yearWidth = widths[i];
        break;
    }
  }
  // Only a year written with two digits (or one) is put in today's century;
  // "0012" is the year 12, which no business date means.
  if (yearWidth <= 2) year += year < 50 ? 2000 : 1900;
  if (!DateTime::IsValidDate(year, month, day)) return std::nullopt;
  const DateTime data = DateTime::FromDate(year, month, day);
  // A year the business cannot mean is an error, never stored as it came;
  // the zero date stays, as "no date".
  if (!DataNaFaixaAceita(data) && !EhDataZero(data)) return std::nullopt;
  return data;
}

std::optional<DateTime> RegionalFormat::ParseTime(std::string_view text) const {
  text = TrimView(text);
  int numbers[4] = {0, 0, 0, 0};
  int count = 0;
  std::size_t consumed = 0;
  if (!ReadNumbers(text, numbers, 4, count, consumed) || consumed != text.size() || count < 2) {
    return std::nullopt;
  }
  if (!DateTime::IsValidTime(numbers[0], numbers[1], numbers[2], numbers[3])) return std::nullopt;
  return DateTime::FromTime(numbers[0], numbers[1], numbers[2], numbers[3]);
}

std::optional<DateTime> RegionalFormat::ParseDateTime(std::string_view text) const {
  text = TrimView(text);
  // ISO text may join its time with a "T" ("2024-01-15T10:30:00").
  std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos && text.size() > 10 && text[10] == 'T' && text[4] == '-') blank = 10;
  const auto date = ParseDate(text.substr(0, blank));
  if (!date) return std::nullopt;
  if (blank == std::string_view::npos) return date;
  const auto time = ParseTime(text.substr(blank + 1));
  if (!time) return std::nullopt;
  return DateTime::FromParts(date->Date(), time->Time());
}

}  // namespace kvt::core
