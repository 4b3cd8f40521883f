/*
 * Converts between calendar parts, Firebird's date and time numbers and a single double, serial_.
 * Its whole part counts days from 30/12/1899 and the size of its fraction is the time of day, also
 * for negative serials. FromDate and FromTime refuse invalid parts, while the readers below go
 * through SplitMs, so the day and the time they give come from the same rounding to a millisecond.
 */
#include "core/types/date_time.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace kvt::core {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
// Days from 17/11/1858 (Firebird's day zero) to 30/12/1899.
constexpr std::int32_t kFirebirdDateShift = 15018;

std::chrono::sys_days Epoch() {
  using namespace std::chrono;
  return sys_days{year{1899} / December / 30};
}

}  // namespace

bool DateTime::IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Keeps the index inside kDays; a result of 0 leaves no day that could be valid.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool DateTime::IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

bool DateTime::IsValidTime(int hour, int minute, int second, int millisecond) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
         millisecond >= 0 && millisecond < 1000;
}

DateTime DateTime::FromDate(int year, int month, int day) {
  if (!IsValidDate(year, month, day)) throw std::invalid_argument("data inválida");
  using namespace std::chrono;
  const sys_days d{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                   std::chrono::day{static_cast<unsigned>(day)}};
  return DateTime(static_cast<double>((d - Epoch()).count()));
}

DateTime DateTime::FromTime(int hour, int minute, int second, int millisecond) {
  if (!IsValidTime(hour, minute, second, millisecond)) throw std::invalid_argument("hora inválida");
  // 18:00 gives 64,800,000 ms, stored as 0.75. The largest value, 86,399,999, stays below one day,
  // so adding a time never reaches the next date.
  const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
  return DateTime(static_cast<double>(ms) / kMsPerDay);
}

DateTime DateTime::FromParts(const DateParts& date, const TimeParts& time) {
  const double day = FromDate(date.year, date.month, date.day).serial_;
  const double tod = FromTime(time.hour, time.minute, time.second, time.millisecond).serial_;
  // Before the epoch the fraction still counts forward from midnight.
  return DateTime(day < 0 ? day - tod : day + tod);
}

DateTime::Split DateTime::SplitMs() const {
  // A serial no calendar reaches (a client's 1e300, NaN) is split as one far
  // outside the accepted dates, year 10113 or so either way, so that the
  // split stays defined and the checks that follow refuse it.
  constexpr double kSerialExtremo = 3'000'000.0;
  double serial = serial_;
  // Written as a negated comparison because NaN compares false with everything: it enters this
  // branch too and never reaches llround.
  if (!(serial >= -kSerialExtremo)) serial = -kSerialExtremo;
  if (serial > kSerialExtremo) serial = kSerialExtremo;
  // Most milliseconds have no exact binary fraction, so truncating could lose one. Rounding the
  // whole serial before the split also lets a time just short of midnight carry into the next day.
  const auto total = static_cast<std::int64_t>(std::llround(serial * kMsPerDay));
  // Division truncates toward zero and the remainder uses the absolute value, which undoes the
  // subtraction in FromParts: -1.75 gives -151,200,000 ms, so day -1 and 64,800,000 ms, 18:00 on
  // 29/12/1899.
  return Split{total / kMsPerDay, std::llabs(total) % kMsPerDay};
}

DateTime DateTime::DatePart() const { return DateTime(static_cast<double>(SplitMs().day)); }

// msOfDay is never negative, so the result is a plain time even before the epoch: -1.75 gives
// 0.75.
DateTime DateTime::TimePart() const {
  return DateTime(static_cast<double>(SplitMs().msOfDay) / kMsPerDay);
}

DateParts DateTime::Date() const {
  using namespace std::chrono;
  const year_month_day ymd{Epoch() + days{SplitMs().day}};
  return DateParts{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                   static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

TimeParts DateTime::Time() const {
  std::int64_t ms = SplitMs().msOfDay;
  TimeParts t;
  t.millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  t.second = static_cast<int>(ms % 60);
  ms /= 60;
  t.minute = static_cast<int>(ms % 60);
  t.hour = static_cast<int>(ms / 60);
  return t;
}

int DateTime::DayOfWeek() const {
  // 30/12/1899 was a Saturday (7).
  const std::int64_t day = SplitMs().day;
  // The remainder of a negative number is negative or zero in C++, hence the added 7. Day -1 gives
  // offset 6 and the result 6, Friday; day 1 gives offset 1 and the result 1, Sunday.
  const std::int64_t offset = ((day % 7) + 7) % 7;  // 0 = Saturday
  return static_cast<int>((offset + 6) % 7) + 1;
}

bool DateTime::IsMidnight() const { return SplitMs().msOfDay == 0; }

std::int32_t DateTime::ToFirebirdDate() const {
  return static_cast<std::int32_t>(SplitMs().day) + kFirebirdDateShift;
}

std::uint32_t DateTime::ToFirebirdTime() const {
  // Firebird counts tenths of a millisecond; the largest value, 863,999,990, fits in 32 bits.
  return static_cast<std::uint32_t>(SplitMs().msOfDay * 10);
}

DateTime DateTime::FromFirebird(std::int32_t date, std::uint32_t time) {
  // Follows the sign rule of FromParts so that SplitMs reads the same day and time back: date
  // 15017 is day -1, and with 18:00 the serial is -1.75.
  const double day = static_cast<double>(date - kFirebirdDateShift);
  const double tod = FromFirebirdTime(time).serial_;
  return DateTime(day < 0 ? day - tod : day + tod);
}

// The integer division drops the last digit: 123456 becomes 12345 ms, and ToFirebirdTime then
// gives 123450.
DateTime DateTime::FromFirebirdTime(std::uint32_t time) {
  // 1/10000 s units; the system keeps milliseconds.
  return DateTime(static_cast<double>(time / 10) / kMsPerDay);
}

}  // namespace kvt::core
