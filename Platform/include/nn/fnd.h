// Interlocked operations on the caller's words (each returns the new value)
// and the current date and time.
#pragma once

#include <cstdint>

namespace nn::fnd {

struct Interlocked {
    static int32_t Increment(int32_t* word);
    static int32_t Decrement(int32_t* word);
    static int32_t Add(int32_t* word, int32_t value);
    static int32_t BitwiseOr(int32_t* word, int32_t bits);
    static int32_t BitwiseAnd(int32_t* word, int32_t bits);
    static uint32_t BitwiseOr(uint32_t* word, uint32_t bits);
    static uint32_t BitwiseAnd(uint32_t* word, uint32_t bits);
    // Stores desired when the word equals expected; returns the old value.
    static int32_t CompareAndSwap(int32_t* word, int32_t expected, int32_t desired);
};

enum Week : int32_t {
    WEEK_SUNDAY = 0,
    WEEK_MONDAY,
    WEEK_TUESDAY,
    WEEK_WEDNESDAY,
    WEEK_THURSDAY,
    WEEK_FRIDAY,
    WEEK_SATURDAY
};

struct DateTimeParameters {
    int32_t year;
    int32_t month;
    int32_t day;
    Week week;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t milliSecond;
};

class DateTime {
public:
    DateTime() = default;
    static DateTime GetNow();
    static DateTime FromParameters(const DateTimeParameters& p);
    // Day of the week from the date alone (1 January 2000 was a Saturday).
    static Week GetWeekDay(int32_t year, int32_t month, int32_t day);

    DateTimeParameters GetParameters() const { return mParams; }
    int32_t GetYear() const { return mParams.year; }
    int32_t GetMonth() const { return mParams.month; }
    int32_t GetDay() const { return mParams.day; }
    Week GetWeek() const { return mParams.week; }
    int32_t GetHour() const { return mParams.hour; }
    int32_t GetMinute() const { return mParams.minute; }
    int32_t GetSecond() const { return mParams.second; }
    int32_t GetMilliSecond() const { return mParams.milliSecond; }

private:
    DateTimeParameters mParams{2000, 1, 1, WEEK_SATURDAY, 0, 0, 0, 0};
};

} // namespace nn::fnd
