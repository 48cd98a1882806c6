// Current date and time: the host's local time under the real clock;
// otherwise the --date start plus the clock's elapsed time, so that runs
// under the virtual or manual clock are reproducible.
#include <algorithm>
#include <ctime>
#include <string>

#include "host/host.h"
#include "nn/fnd.h"

namespace {

using nn::fnd::DateTimeParameters;

// Gives the current date from the host's local time or from a start date plus elapsed clock time.
// The second way goes through one count of milliseconds since 1970: the start is flattened, the
// elapsed time added and the sum split again, so carries across days, months and leap years need
// no code of their own. The weekday is derived from the day count, not carried along. ParseDate
// checks the ranges of a text date before writing it to the caller's structure.
constexpr int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Years are counted from March, so a leap day falls at the end of a year; January and February
    // belong to the year before.
    year -= month <= 2 ? 1 : 0;
    // Subtracting 399 makes the truncating division round down for negative years: -1 gives era
    // -1, not 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0 for March,
    // 31 for April, 61 for May.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 2000-03-01 this is 5 * 146097 + 0 - 719468 = 11017.
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of DaysFromCivil; it sets only year, month and day.
void CivilFromDays(int64_t days, DateTimeParameters& date)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365. The last day of an era, 146096, becomes
    // 146096 - 100 + 4 - 1 = 145999 and so year 399; a plain division would give 400.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February go back to the next calendar year, undoing the shift to March.
    date.year = int32_t(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    date.month = int32_t(month);
    date.day = int32_t(dayOfYear - (153 * mp + 2) / 5 + 1);
}

// Rounds down for a positive divisor, where plain division rounds towards zero: -1 over a day's
// milliseconds gives -1, not 0.
int64_t FloorDiv(int64_t value, int64_t divisor)
{
    const int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

int64_t ToMilliseconds(const DateTimeParameters& p)
{
    const int64_t days = DaysFromCivil(p.year, p.month, p.day);
    return days * kMsPerDay + ((int64_t(p.hour) * 60 + p.minute) * 60 + p.second) * 1000 + p.milliSecond;
}

DateTimeParameters FromMilliseconds(int64_t ms)
{
    DateTimeParameters p{};
    // Rounding down keeps the rest non-negative before 1970: -1 ms is day -1 with 86399999 ms
    // left, which is 23:59:59.999.
    const int64_t days = FloorDiv(ms, kMsPerDay);
    int64_t rest = ms - days * kMsPerDay;
    CivilFromDays(days, p);
    p.milliSecond = int32_t(rest % 1000);
    rest /= 1000;
    p.second = int32_t(rest % 60);
    rest /= 60;
    p.minute = int32_t(rest % 60);
    p.hour = int32_t(rest / 60);
    return p;
}

DateTimeParameters LocalNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    DateTimeParameters p{};
    p.year = local.tm_year + 1900;
    p.month = local.tm_mon + 1;
    p.day = local.tm_mday;
    p.hour = local.tm_hour;
    p.minute = local.tm_min;
    // tm_sec may be 60 in a leap second; the cap keeps seconds within 0 to 59.
    p.second = std::min(local.tm_sec, 59);
    p.milliSecond = int32_t(now.tv_nsec / 1000000);
    return p;
}

// Reads exactly `digits` decimal digits at text[pos].
bool ReadNumber(const std::string& text, size_t& pos, int digits, int32_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i, ++pos) {
        if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') {
            return false;
        }
        value = value * 10 + (text[pos] - '0');
    }
    return true;
}

bool ReadSeparator(const std::string& text, size_t& pos, char separator)
{
    if (pos >= text.size() || text[pos] != separator) {
        return false;
    }
    ++pos;
    return true;
}

// The month must already be within 1 to 12, since it indexes the table. February has 29 days in
// 2000 but 28 in 1900.
int32_t DaysInMonth(int32_t year, int32_t month)
{
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

namespace nn::fnd {

Week DateTime::GetWeekDay(int32_t year, int32_t month, int32_t day)
{
    // 1970-01-01 was a Thursday.
    const int64_t days = DaysFromCivil(year, month, day);
    // Amounts to (days + 4) modulo 7, never negative: day 0 gives 4 for Thursday, day 3 gives 0
    // for Sunday and day -5 gives 6 for Saturday.
    return Week(days - FloorDiv(days + 4, 7) * 7 + 4);
}

DateTime DateTime::FromParameters(const DateTimeParameters& p)
{
    DateTime dateTime;
    dateTime.mParams = p;
    // Overwrites any weekday passed in, so FromMilliseconds and LocalNow can leave it unset.
    dateTime.mParams.week = GetWeekDay(p.year, p.month, p.day);
    return dateTime;
}

DateTime DateTime::GetNow()
{
    const host::HostConfig& config = host::Config();
    if (config.clock == host::ClockMode::Real) {
        return FromParameters(LocalNow());
    }
    DateTimeParameters start{2000, 1, 1, WEEK_SATURDAY, 0, 0, 0, 0};
    // The result is ignored on purpose of the default: ParseDate leaves start alone when it fails,
    // so the clock then begins at 2000-01-01 00:00:00.
    host::ParseDate(config.date, start);
    const int64_t elapsedMs = host::TicksToNs(host::GetClock().Ticks()) / 1000000;
    return FromParameters(FromMilliseconds(ToMilliseconds(start) + elapsedMs));
}

} // namespace nn::fnd

namespace host {

bool ParseDate(const std::string& text, nn::fnd::DateTimeParameters& date)
{
    nn::fnd::DateTimeParameters p{};
    size_t pos = 0;
    if (!ReadNumber(text, pos, 4, p.year) || !ReadSeparator(text, pos, '-') || !ReadNumber(text, pos, 2, p.month) ||
        !ReadSeparator(text, pos, '-') || !ReadNumber(text, pos, 2, p.day)) {
        return false;
    }
    // The time part is optional; a date alone means midnight. Once begun it must be complete, with
    // nothing after the seconds.
    if (pos < text.size()) {
        if (!ReadSeparator(text, pos, 'T') || !ReadNumber(text, pos, 2, p.hour) || !ReadSeparator(text, pos, ':') ||
            !ReadNumber(text, pos, 2, p.minute) || !ReadSeparator(text, pos, ':') ||
            !ReadNumber(text, pos, 2, p.second) || pos != text.size()) {
            return false;
        }
    }
    // The month range is tested before DaysInMonth runs, which relies on it. The time fields need
    // no lower bound because ReadNumber accepts no sign.
    if (p.year < 1 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > DaysInMonth(p.year, p.month) || p.hour > 23 ||
        p.minute > 59 || p.second > 59) {
        return false;
    }
    p.week = nn::fnd::DateTime::GetWeekDay(p.year, p.month, p.day);
    date = p;
    return true;
}

} // namespace host
