/*
 * Renders dates and times as JSON string text from regional patterns. PadraoMomento cuts a pattern
 * once into token and literal pieces and adds up the longest text they can give; Write then copies
 * the pieces out without checking bounds, so room must be made first. FormatosMomentoJson does
 * that through JsonBuffer: Room before writing, Done with the end reached. WriteData and
 * WriteDataHora fill a shared table of day texts, so one object must not be used by two threads at
 * once.
 */
#include "core/json/momento_json.h"

#include <cstring>

#include "core/json/json_buffer.h"
#include "core/json/json_text.h"
#include "core/text/ascii.h"

namespace kvt::core {
namespace {

bool EhToken(char c) {
  switch (c) {
    case 'D': case 'M': case 'Y': case 'H': case 'N': case 'S': case 'Z': return true;
    default: return false;
  }
}

// Longest text of a piece: a year of the calendar's range takes 6 with its
// sign; days, months, hours, minutes, seconds and milliseconds 3.
std::size_t MaxDigits(char token) { return token == 'Y' ? 6 : 3; }

// The width is a minimum: 7 in width 3 gives 007, -44 in width 4 gives -044, and 12345 in width 4
// keeps its five digits.
char* WritePadded(char* out, int value, int width) {
  if (value >= 0 && value < 100 && width == 2) {
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
  }
  // As printf's "%0*d": the width counts the sign of a year before Christ.
  if (value < 0) {
    *out++ = '-';
    value = -value;
    --width;
  }
  // Digits are collected lowest first and copied out backwards. The do loop gives zero one digit,
  // and 12 places hold the ten digits of a 32-bit value.
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = n; i < width; ++i) *out++ = '0';
  while (n > 0) *out++ = digits[--n];
  return out;
}

}  // namespace

// Splits the pattern into runs of one letter, ignoring case. "dd/mm/yyyy" becomes D2, "/", M2,
// "/", Y4 with a maximum length of 3+1+3+1+6 = 14.
PadraoMomento::PadraoMomento(std::string_view pattern) {
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = UpperAscii(pattern[i]);
    std::size_t end = i;
    while (end < pattern.size() && UpperAscii(pattern[end]) == c) ++end;
    const int run = static_cast<int>(end - i);
    if (EhToken(c)) {
      int width = run >= 2 ? 2 : 1;
      if (c == 'Y') width = run >= 3 ? 4 : 2;
      if (c == 'Z') width = 3;
      pecas_.push_back({c, width, {}});
      maxLength_ += MaxDigits(c);
    } else {
      std::string quoted;
      AppendJsonString(quoted, pattern.substr(i, end - i));
      // The quotes are cut off because the Write methods of FormatosMomentoJson put their own
      // around the whole text.
      const std::string escaped = quoted.substr(1, quoted.size() - 2);
      if (!pecas_.empty() && pecas_.back().token == 0) {
        pecas_.back().literal += escaped;
      } else {
        pecas_.push_back({0, 0, escaped});
      }
      maxLength_ += escaped.size();
    }
    i = end;
  }
}

char* PadraoMomento::Write(char* out, const DateParts& date, const TimeParts& time) const {
  for (const Peca& p : pecas_) {
    switch (p.token) {
      case 'D': out = WritePadded(out, date.day, p.width); break;
      case 'M': out = WritePadded(out, date.month, p.width); break;
      case 'Y': out = WritePadded(out, p.width == 4 ? date.year : date.year % 100, p.width); break;
      case 'H': out = WritePadded(out, time.hour, p.width); break;
      case 'N': out = WritePadded(out, time.minute, p.width); break;
      case 'S': out = WritePadded(out, time.second, p.width); break;
      case 'Z': out = WritePadded(out, time.millisecond, p.width); break;
      default:
        std::memcpy(out, p.literal.data(), p.literal.size());
        out += p.literal.size();
        break;
    }
  }
  return out;
}

FormatosMomentoJson::FormatosMomentoJson(const RegionalFormat& regional)
    : data_(regional.dateFormat), hora_(regional.timeFormat) {
  // Day texts are kept only if the longest one fits a slot; otherwise dias_ stays empty and
  // WriteDia renders each time.
  if (data_.MaxLength() <= sizeof(DiaGuardado::text)) dias_.resize(kDias);
}

char* FormatosMomentoJson::WriteDia(char* p, DateTime value) {
  if (dias_.empty()) return data_.Write(p, value.Date(), {});
  const double dia = value.DatePart().Serial();
  // Days 512 apart share a slot and replace each other: 1000 and 1512 both give 488. A negative
  // day becomes a large unsigned number whose remainder is still within the table.
  DiaGuardado& slot = dias_[static_cast<std::size_t>(static_cast<std::int64_t>(dia)) % kDias];
  if (slot.dia != dia) {
    slot.dia = dia;
    slot.length = static_cast<std::uint8_t>(data_.Write(slot.text, value.Date(), {}) - slot.text);
  }
  std::memcpy(p, slot.text, sizeof slot.text);
  return p + slot.length;
}

void FormatosMomentoJson::WriteData(JsonBuffer& out, DateTime value) {
  char* p = out.Room(DiaRoom() + 2);
  *p++ = '"';
  p = WriteDia(p, value);
  *p++ = '"';
  out.Done(p);
}

void FormatosMomentoJson::WriteHora(JsonBuffer& out, DateTime value) const {
  char* p = out.Room(hora_.MaxLength() + 2);
  *p++ = '"';
  p = hora_.Write(p, {}, value.Time());
  *p++ = '"';
  out.Done(p);
}

void FormatosMomentoJson::WriteDataHora(JsonBuffer& out, DateTime value) {
  // The 3 extra bytes are the two quotes and the blank before the time.
  char* p = out.Room(DiaRoom() + hora_.MaxLength() + 3);
  *p++ = '"';
  p = WriteDia(p, value);
  const TimeParts time = value.Time();
  if (time.hour != 0 || time.minute != 0 || time.second != 0 || time.millisecond != 0) {
    *p++ = ' ';
    p = hora_.Write(p, {}, time);
  }
  *p++ = '"';
  out.Done(p);
}

}  // namespace kvt::core
