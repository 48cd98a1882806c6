/*
 * Checks the calendar arithmetic of nn::fnd::DateTime and the host's date parser. The current date
 * is taken either from the configured start date plus the elapsed virtual clock, or from the real
 * clock, and the week day is worked out from the date itself. The tests that ask for the current
 * time need the host fixture; the others work on their arguments alone.
 */
#include <gtest/gtest.h>

#include "host/host.h"
#include "nn/fnd.h"
#include "support/HostTest.h"

namespace DateTimeTest_cpp {

namespace {

using nn::fnd::DateTime;
using nn::fnd::DateTimeParameters;

struct WeekDayCase {
    int32_t year;
    int32_t month;
    int32_t day;
    nn::fnd::Week week;
};

class WeekDayTest : public ::testing::TestWithParam<WeekDayCase> {};

TEST_P(WeekDayTest, ComesFromTheDateAlone)
{
    const WeekDayCase& c = GetParam();
    EXPECT_EQ(DateTime::GetWeekDay(c.year, c.month, c.day), c.week);
}

// The dates lie on both sides of 1970 and around leap days: 2000 has a 29 February, while 2100 has
// none, so its 1 March follows the 28th.
INSTANTIATE_TEST_SUITE_P(
    Dates, WeekDayTest,
    ::testing::Values(WeekDayCase{2000, 1, 1, nn::fnd::WEEK_SATURDAY}, WeekDayCase{1999, 12, 31, nn::fnd::WEEK_FRIDAY},
                      WeekDayCase{1970, 1, 1, nn::fnd::WEEK_THURSDAY}, WeekDayCase{1969, 12, 28, nn::fnd::WEEK_SUNDAY},
                      WeekDayCase{2000, 2, 29, nn::fnd::WEEK_TUESDAY}, WeekDayCase{2024, 3, 1, nn::fnd::WEEK_FRIDAY},
                      WeekDayCase{2100, 3, 1, nn::fnd::WEEK_MONDAY}));

class DateTimeTest : public HostTest {};

TEST_F(DateTimeTest, VirtualTimeStartsAtTheDefaultDate)
{
    const DateTimeParameters now = DateTime::GetNow().GetParameters();
    EXPECT_EQ(now.year, 2000);
    EXPECT_EQ(now.month, 1);
    EXPECT_EQ(now.day, 1);
    EXPECT_EQ(now.week, nn::fnd::WEEK_SATURDAY);
    EXPECT_EQ(now.hour, 0);
    EXPECT_EQ(now.milliSecond, 0);
}

TEST_F(DateTimeTest, ElapsedClockTimeMovesTheDateOn)
{
    host::Config().date = "2011-12-31T23:59:59";
    // One and a half seconds after 23:59:59 is half a second into the next day, so second, day,
    // month and year all carry over and 500 milliseconds remain.
    Clock().AdvanceNs(1500000000);
    const DateTime now = DateTime::GetNow();
    EXPECT_EQ(now.GetYear(), 2012);
    EXPECT_EQ(now.GetMonth(), 1);
    EXPECT_EQ(now.GetDay(), 1);
    EXPECT_EQ(now.GetWeek(), nn::fnd::WEEK_SUNDAY);
    EXPECT_EQ(now.GetHour(), 0);
    EXPECT_EQ(now.GetMinute(), 0);
    EXPECT_EQ(now.GetSecond(), 0);
    EXPECT_EQ(now.GetMilliSecond(), 500);
}

TEST_F(DateTimeTest, RealClockGivesTheLocalDate)
{
    host::Config().clock = host::ClockMode::Real;
    const DateTime now = DateTime::GetNow();
    // A lower bound, since the real date changes; the machine's clock must be set to 2024 or
    // later.
    EXPECT_GE(now.GetYear(), 2024);
    EXPECT_EQ(now.GetWeek(), DateTime::GetWeekDay(now.GetYear(), now.GetMonth(), now.GetDay()));
    EXPECT_LT(now.GetMilliSecond(), 1000);
}

TEST(DateTimeFromParametersTest, ComputesTheWeekDay)
{
    // The week day given here is wrong on purpose: 3 January 2000 was a Monday, and FromParameters
    // must work that out instead of copying Sunday.
    const DateTimeParameters p{2000, 1, 3, nn::fnd::WEEK_SUNDAY, 12, 30, 15, 250};
    const DateTime dateTime = DateTime::FromParameters(p);
    EXPECT_EQ(dateTime.GetWeek(), nn::fnd::WEEK_MONDAY);
    EXPECT_EQ(dateTime.GetMilliSecond(), 250);
}

TEST(ParseDateTest, AcceptsDatesWithOrWithoutTime)
{
    DateTimeParameters p{};
    ASSERT_TRUE(host::ParseDate("2012-02-29", p));
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 0);
    ASSERT_TRUE(host::ParseDate("2001-09-10T08:07:06", p));
    EXPECT_EQ(p.hour, 8);
    EXPECT_EQ(p.minute, 7);
    EXPECT_EQ(p.second, 6);
    // The text holds no week day; the parser fills it in from the date.
    EXPECT_EQ(p.week, nn::fnd::WEEK_MONDAY);
}

TEST(ParseDateTest, RefusesMalformedOrImpossibleDates)
{
    // "+200-01-01" has the right length and dashes, so the parser must also insist on digits.
    for (const char* text :
         {"", "2000-1-01", "2000-01-01T", "2000-01-01 10:00:00", "2001-02-29", "2000-13-01", "2000-01-32",
          "2000-01-01T24:00:00", "2000-01-01T00:60:00", "2000-01-01T00:00:00Z", "+200-01-01"}) {
        DateTimeParameters p{};
        EXPECT_FALSE(host::ParseDate(text, p)) << text;
    }
}

} // namespace

} // namespace DateTimeTest_cpp
