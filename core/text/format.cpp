/*
 * Fills printf-style patterns with typed arguments. The public functions differ only in how they
 * pass the arguments and whether quotes are replaced; FormatImpl does the work, copying plain text
 * and letting the directive's letter pick AsText, AsInteger or AsFixed for the next argument.
 * Arguments are used strictly in order, one for each directive, and the "%f" and double-to-text
 * paths take their number format from Regional().
 */
#include "core/text/format.h"

#include <cmath>

#include "core/types/regional.h"

namespace kvt::core {
namespace {

std::string AsText(const FormatArg& arg) {
  const auto& v = arg.value();
  if (const auto* s = std::get_if<std::string_view>(&v)) return std::string(*s);
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  return Regional().FormatFloat(std::get<double>(v));
}

std::string AsInteger(const FormatArg& arg) {
  const auto& v = arg.value();
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  // llround rounds halves away from zero, so 2.5 under "%d" gives "3" and -2.5 gives "-3".
  if (const auto* d = std::get_if<double>(&v)) return std::to_string(std::llround(*d));
  return std::string(std::get<std::string_view>(v));
}

std::string AsFixed(const FormatArg& arg, int decimals) {
  const auto& v = arg.value();
  if (const auto* d = std::get_if<double>(&v)) return Regional().FormatFixed(*d, decimals);
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    return Regional().FormatFixed(static_cast<double>(*i), decimals);
  }
  return std::string(std::get<std::string_view>(v));
}

}  // namespace

namespace {

std::string FormatImpl(std::string_view pattern, std::span<const FormatArg> args, bool quotesAsApostrophes) {
  std::string out;
  out.reserve(pattern.size() + 16 * args.size());
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // A "%" that is the last character has no directive after it and is written as plain text.
    if (c != '%' || i + 1 >= pattern.size()) {
      out.push_back(quotesAsApostrophes && c == '"' ? '\'' : c);
      continue;
    }
    std::size_t j = i + 1;
    if (pattern[j] == '%') {
      out.push_back('%');
      i = j;
      continue;
    }
    int decimals = 2;  // "%f" writes two decimals
    // For "%.3f", n becomes 3 and j moves on to the "f"; "%.f" gives 0 decimals. If no "f" follows
    // the digits, j stays on the ".", which is no directive letter, so the "%" is written below.
    if (pattern[j] == '.') {
      std::size_t k = j + 1;
      int n = 0;
      while (k < pattern.size() && pattern[k] >= '0' && pattern[k] <= '9') n = n * 10 + (pattern[k++] - '0');
      if (k < pattern.size() && pattern[k] == 'f') {
        decimals = n;
        j = k;
      }
    }
    const char kind = pattern[j];
    if (kind != 's' && kind != 'd' && kind != 'f') {
      out.push_back(c);  // not a directive of ours: written as it stands
      // i still stands on the "%", so the next rounds copy what follows it as plain text: "%x"
      // comes out as "%x".
      continue;
    }
    if (next != args.end()) {
      if (kind == 's') out += AsText(*next);
      else if (kind == 'd') out += AsInteger(*next);
      else out += AsFixed(*next, decimals);
      ++next;
    }
    i = j;
  }
  return out;
}

}  // namespace

std::string FormatList(FormatText pattern, std::initializer_list<FormatArg> args) {
  return FormatImpl(pattern.view(), {args.begin(), args.size()}, false);
}

std::string FormatSpan(FormatText pattern, std::span<const FormatArg> args) {
  return FormatImpl(pattern.view(), args, false);
}

std::string FormatListQuotesAsApostrophes(FormatText pattern, std::initializer_list<FormatArg> args) {
  return FormatImpl(pattern.view(), {args.begin(), args.size()}, true);
}

}  // namespace kvt::core
