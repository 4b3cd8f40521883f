/*
 * Checks date and time values kept as a serial number of days, with the time as a fraction of a
 * day. Day 0 is 30 December 1899. The tests go from calendar parts to the serial and back, and
 * through Firebird's own day and time counts.
 */
#include <gtest/gtest.h>

#include "core/types/date_time.h"

namespace kvt::core {
namespace {

TEST(DateTimeTest, SerialDaysFollowTheDelphiEpoch) {
  EXPECT_DOUBLE_EQ(DateTime::FromDate(1899, 12, 30).Serial(), 0.0);
  EXPECT_DOUBLE_EQ(DateTime::FromDate(1900, 1, 1).Serial(), 2.0);
  EXPECT_DOUBLE_EQ(DateTime::FromDate(2024, 1, 31).Serial(), 45322.0);
  EXPECT_DOUBLE_EQ(DateTime::FromDate(1899, 12, 29).Serial(), -1.0);
}

TEST(DateTimeTest, TimesAreFractionsOfADay) {
  EXPECT_DOUBLE_EQ(DateTime::FromTime(6, 0).Serial(), 0.25);
  // kHour is one twenty-fourth of a day.
  EXPECT_DOUBLE_EQ(DateTime::FromTime(1, 0).Serial(), DateTime::kHour);
  const DateTime t = DateTime::FromParts({2024, 2, 29}, {23, 59, 58, 500});
  EXPECT_EQ(t.Date().day, 29);
  EXPECT_EQ(t.Time().second, 58);
  EXPECT_EQ(t.Time().millisecond, 500);
}

TEST(DateTimeTest, BeforeTheEpochTheTimeStillCountsForward) {
  // The fraction is added after the whole day: day -1, then a quarter day forward. Plain
  // arithmetic on -1.25 would give 18:00 on the 28th.
  const DateTime t = DateTime(-1.25);  // 29/12/1899 06:00
  EXPECT_EQ(t.Date().day, 29);
  EXPECT_EQ(t.Time().hour, 6);
}

TEST(DateTimeTest, RoundingNearMidnightCarriesIntoTheNextDay) {
  // This is under a thousandth of a millisecond short of midnight, so the time rounds up to 24:00
  // and the date must move to 1 February with it.
  const DateTime t(45322.0 + 0.99999999999);
  EXPECT_EQ(t.Date().day, 1);
  EXPECT_EQ(t.Date().month, 2);
  EXPECT_TRUE(t.IsMidnight());
}

TEST(DateTimeTest, WeekdaysRunFromSundayOne) {
  EXPECT_EQ(DateTime::FromDate(1899, 12, 30).DayOfWeek(), 7);  // Saturday
  EXPECT_EQ(DateTime::FromDate(2024, 1, 28).DayOfWeek(), 1);   // Sunday
  EXPECT_EQ(DateTime::FromDate(2024, 1, 31).DayOfWeek(), 4);   // Wednesday
  // Serial -6 must give 1, as -6 + 7 does; the C++ remainder alone would stay negative.
  EXPECT_EQ(DateTime::FromDate(1899, 12, 24).DayOfWeek(), 1);  // before the epoch
}

TEST(DateTimeTest, InvalidDatesAreRefused) {
  EXPECT_THROW(DateTime::FromDate(2023, 2, 29), std::invalid_argument);
  EXPECT_THROW(DateTime::FromDate(2024, 13, 1), std::invalid_argument);
  EXPECT_THROW(DateTime::FromTime(24, 0), std::invalid_argument);
  EXPECT_TRUE(DateTime::IsValidDate(2000, 2, 29));
  // Century years are leap years only when divisible by 400, so 2000 passes and 1900 does not.
  EXPECT_FALSE(DateTime::IsValidDate(1900, 2, 29));
}

TEST(DateTimeTest, FirebirdDateAndTimeRoundTrip) {
  // Firebird counts its dates from this day.
  const DateTime d = DateTime::FromDate(1858, 11, 17);
  EXPECT_EQ(d.ToFirebirdDate(), 0);
  const DateTime t = DateTime::FromParts({2024, 1, 31}, {13, 45, 10, 250});
  // The unit is a ten-thousandth of a second: 13:45:10.250 is 49510.25 seconds, hence 495102500.
  EXPECT_EQ(t.ToFirebirdTime(), 495102500u);
  const DateTime back = DateTime::FromFirebird(t.ToFirebirdDate(), t.ToFirebirdTime());
  EXPECT_EQ(back.Date().year, 2024);
  EXPECT_EQ(back.Time().millisecond, 250);
  // The tolerance, about 0.09 milliseconds, absorbs floating-point error but not a lost
  // millisecond.
  EXPECT_NEAR(back.Serial(), t.Serial(), 1e-9);
}

}  // namespace
}  // namespace kvt::core
