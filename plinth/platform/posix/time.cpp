/*
 * Converts the real-time clock into a calendar date and time of day, and converts such a date into
 * a 64-bit count of 100-nanosecond intervals split into two 32-bit halves. getSystemTime returns a
 * stored override while one is set by setSystemTimeOverride, and reads the clock otherwise.
 * Calendar arithmetic goes through day counts from 1970-01-01, with daysFromCivil and
 * civilFromDays as inverses.
 */
#include <atomic>
#include <ctime>

#include "plinth/platform/platform.h"

namespace plinth::platform {

namespace {

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar,
// counting in 400-year eras that start on March 1st so that the leap day
// ends each year.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    // January and February count as the last months of the previous year. For example, 2000-03-01
    // gives era 5, yearOfEra 0 and dayOfYear 0, so the result is 5 * 146097 - 719468 = 11017.
    year -= month <= 2 ? 1 : 0;
    // Subtracting 399 first makes the division floor for negative years, so yearOfEra stays in
    // 0..399.
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of daysFromCivil.
void civilFromDays(int64_t days, SystemTime* time) {
    days += 719468;
    // Subtracting 146096 first floors the division for days before the era start, so dayOfEra
    // stays in 0..146096.
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    time->year = static_cast<uint16_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    time->month = static_cast<uint16_t>(month);
    time->day = static_cast<uint16_t>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

bool isValid(const SystemTime* time) {
    // Rejects years outside 1601..30827 and impossible dates such as February 29 of a non-leap
    // year, so systemTimeToFileTime returns 0 for them.
    return time->year >= 1601 && time->year <= 30827 && time->month >= 1 && time->month <= 12 && time->day >= 1 &&
           time->day <= daysInMonth(time->year, time->month) && time->hour < 24 && time->minute < 60 &&
           time->second < 60 && time->milliseconds < 1000;
}

constexpr int64_t DAYS_FROM_1601_TO_1970 = 134774;

std::atomic<bool> overridden{false};
SystemTime overrideTime;

}  // namespace

void getSystemTime(SystemTime* time) {
    if (overridden.load(std::memory_order_acquire)) {
        *time = overrideTime;
        return;
    }
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t seconds = now.tv_sec;
    // The division floors for times before 1970, so secondOfDay stays in 0..86399; seconds -1
    // gives days -1 and secondOfDay 86399.
    int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    int64_t secondOfDay = seconds - days * 86400;
    civilFromDays(days, time);
    // Adding 11 keeps the sum positive for negative days; days -1 gives 3.
    time->dayOfWeek = static_cast<uint16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    time->hour = static_cast<uint16_t>(secondOfDay / 3600);
    time->minute = static_cast<uint16_t>(secondOfDay / 60 % 60);
    time->second = static_cast<uint16_t>(secondOfDay % 60);
    time->milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
}

int32_t systemTimeToFileTime(const SystemTime* time, FileTime* fileTime) {
    if (!isValid(time)) return 0;
    int64_t days = daysFromCivil(time->year, time->month, time->day) + DAYS_FROM_1601_TO_1970;
    int64_t seconds = days * 86400 + time->hour * 3600 + time->minute * 60 + time->second;
    // Each millisecond is 10000 intervals; 1601-01-01 00:00:00.000 gives 0.
    auto intervals = static_cast<uint64_t>((seconds * 1000 + time->milliseconds) * 10000);
    fileTime->lowDateTime = static_cast<uint32_t>(intervals);
    fileTime->highDateTime = static_cast<uint32_t>(intervals >> 32);
    return 1;
}

void setSystemTimeOverride(const SystemTime* time) {
    // A null time clears the override, so later calls read the clock again.
    if (time == nullptr) {
        overridden.store(false, std::memory_order_release);
        return;
    }
    overrideTime = *time;
    overridden.store(true, std::memory_order_release);
}

}  // namespace plinth::platform
