/*
 * Converts between code texts and enumeration members carried as plain int, in two forms. Tables
 * of {code, member} rows are scanned to the end and the last match wins; plain code lists use the
 * position as the member and stop at the first match. Typed callers cast the int back to their
 * enumeration.
 */
#include "nfe/model/codes/enumerado.h"

#include "core/text/ascii.h"

namespace kvt::nfe {

int StrToEnumerado(bool& ok, std::string_view text, std::span<const CodeEntry> table) {
  // Every row is visited so that a later duplicate overrides an earlier one.
  int result = -1;
  for (const CodeEntry& entry : table) {
    if (core::EqualsIgnoreAsciiCase(text, entry.code)) result = entry.member;
  }
  // -1 marks "no match", so no table may hold a member numbered -1: its match would be reported as
  // a failure.
  ok = result != -1;
  if (!ok) result = table.empty() ? 0 : table.front().member;
  return result;
}

std::string EnumeradoToStr(int member, std::span<const CodeEntry> table) {
  std::string_view result;
  for (const CodeEntry& entry : table) {
    if (entry.member == member) result = entry.code;
  }
  return std::string(result);
}

int StrToIndiceEnumerado(bool& ok, std::string_view text, std::span<const std::string_view> codes) {
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (core::EqualsIgnoreAsciiCase(text, codes[i])) {
      ok = true;
      return static_cast<int>(i);
    }
  }
  ok = false;
  return 0;
}

std::string IndiceEnumeradoToStr(int index, std::span<const std::string_view> codes) {
  if (index < 0 || static_cast<std::size_t>(index) >= codes.size()) return {};
  return std::string(codes[static_cast<std::size_t>(index)]);
}

}  // namespace kvt::nfe
