#pragma once
// Moments as the client programs and the stored data know them: a double
// of days since 30/12/1899, the time of day as the fraction of a day.
// Weekdays run from 1 (Sunday) to 7 (Saturday).

#include <compare>
#include <cstdint>

namespace kvt::core {

struct DateParts {
  int year = 1899, month = 12, day = 30;
};

struct TimeParts {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class DateTime {
 public:
  static constexpr double kHour = 1.0 / 24.0;
  static constexpr double kMinute = 1.0 / 1440.0;
  static constexpr double kSecond = 1.0 / 86400.0;

  constexpr DateTime() = default;
  constexpr explicit DateTime(double serial) : serial_(serial) {}

  // Throw std::invalid_argument for an impossible date or time.
  static DateTime FromDate(int year, int month, int day);
  static DateTime FromTime(int hour, int minute, int second = 0, int millisecond = 0);
  static DateTime FromParts(const DateParts& date, const TimeParts& time);
  static bool IsValidDate(int year, int month, int day);
  static bool IsValidTime(int hour, int minute, int second, int millisecond);
  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);

  constexpr double Serial() const { return serial_; }
  DateTime DatePart() const;  // the day at midnight
  DateTime TimePart() const;  // the time of day alone (fraction of a day)
  DateParts Date() const;
  TimeParts Time() const;
  int DayOfWeek() const;      // 1 = Sunday ... 7 = Saturday
  bool IsMidnight() const;    // no time of day (to the millisecond)

  // Days and fractions of a day.
  DateTime operator+(double days) const { return DateTime(serial_ + days); }
  DateTime operator-(double days) const { return DateTime(serial_ - days); }
  double operator-(DateTime other) const { return serial_ - other.serial_; }
  auto operator<=>(const DateTime&) const = default;

  // Firebird storage: DATE counts days since 17/11/1858, TIME counts
  // units of 1/10000 second since midnight.
  std::int32_t ToFirebirdDate() const;
  std::uint32_t ToFirebirdTime() const;
  static DateTime FromFirebird(std::int32_t date, std::uint32_t time = 0);
  static DateTime FromFirebirdTime(std::uint32_t time);

 private:
  // Milliseconds since the epoch rounded once, so that the day and the time
  // of day are split consistently (23:59:59.9996 becomes the next day).
  struct Split { std::int64_t day; std::int64_t msOfDay; };
  Split SplitMs() const;

  double serial_ = 0.0;
};

}  // namespace kvt::core
