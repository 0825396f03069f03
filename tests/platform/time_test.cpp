// The platform's system time and its conversion to a file time.
#include <gtest/gtest.h>

#include <ctime>

#include "plinth/platform/platform.h"

namespace plinth::platform {
namespace {

// Joins the two 32-bit halves of a FileTime into one count, with the high half shifted above the
// low one.
uint64_t intervals(const FileTime& fileTime) {
    return (static_cast<uint64_t>(fileTime.highDateTime) << 32) | fileTime.lowDateTime;
}

TEST(SystemTime, ConvertsToIntervalsSince1601) {
    struct Case {
        SystemTime time;
        uint64_t intervals;
    };
    // Counts are 100-nanosecond steps from 1601-01-01, so one millisecond adds 10000, and
    // 1970-01-01, which is 11644473600 seconds later, gives 11644473600 times 10000000, or
    // 116444736000000000.
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1601, 1, 1, 1, 0, 0, 0, 1}, 10000},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000},
        {{2009, 1, 4, 1, 0, 0, 0, 0}, 128752416000000000},
        {{2000, 2, 2, 29, 23, 59, 59, 999}, 125963423999990000},
        {{30827, 12, 0, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0},
    };
    for (const Case& c : cases) {
        // Starting from {1, 1} makes the 1601 case, whose answer is 0, prove that both halves were
        // written.
        FileTime fileTime = {1, 1};
        ASSERT_EQ(1, systemTimeToFileTime(&c.time, &fileTime)) << c.time.year;
        EXPECT_EQ(c.intervals, intervals(fileTime)) << c.time.year;
    }
}

TEST(SystemTime, RefusesFieldsOutOfRange) {
    // Each entry breaks one rule: year before 1601 or after 30827, month 0 or 13, April 31,
    // February 29 in 2001 or in the century year 1900, day 0, hour 24, minute 60, second 60,
    // millisecond 1000.
    const SystemTime bad[] = {
        {1600, 12, 0, 31, 0, 0, 0, 0}, {30828, 1, 0, 1, 0, 0, 0, 0}, {2001, 0, 0, 1, 0, 0, 0, 0},
        {2001, 13, 0, 1, 0, 0, 0, 0},  {2001, 4, 0, 31, 0, 0, 0, 0},  {2001, 2, 0, 29, 0, 0, 0, 0},
        {1900, 2, 0, 29, 0, 0, 0, 0},  {2001, 1, 0, 0, 0, 0, 0, 0},   {2001, 1, 0, 1, 24, 0, 0, 0},
        {2001, 1, 0, 1, 0, 60, 0, 0},  {2001, 1, 0, 1, 0, 0, 60, 0},  {2001, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const SystemTime& time : bad) {
        // The {7, 7} marker shows that a refused conversion leaves the output untouched.
        FileTime fileTime = {7, 7};
        EXPECT_EQ(0, systemTimeToFileTime(&time, &fileTime)) << time.year << "-" << time.month << "-" << time.day;
        EXPECT_EQ(7u, fileTime.lowDateTime);
        EXPECT_EQ(7u, fileTime.highDateTime);
    }
}

TEST(SystemTime, ReadsTheRealClockInUtc) {
    // The clock is sampled before getSystemTime, so the UTC fields are compared against that
    // second.
    std::time_t before = std::time(nullptr);
    SystemTime now;
    getSystemTime(&now);
    std::tm utc;
    gmtime_r(&before, &utc);
    EXPECT_EQ(utc.tm_year + 1900, now.year);
    EXPECT_EQ(utc.tm_mon + 1, now.month);
    EXPECT_EQ(utc.tm_mday, now.day);
    EXPECT_EQ(utc.tm_wday, now.dayOfWeek);
    EXPECT_EQ(utc.tm_hour, now.hour);
    FileTime fileTime;
    ASSERT_EQ(1, systemTimeToFileTime(&now, &fileTime));
    // Dividing by 10000000 turns steps into seconds, and subtracting 11644473600 moves the origin
    // from 1601 to the 1970 epoch of std::time; the 2-second margin covers the gap between the two
    // reads.
    auto seconds = static_cast<int64_t>(intervals(fileTime) / 10000000) - 11644473600;
    EXPECT_NEAR(static_cast<double>(before), static_cast<double>(seconds), 2.0);
}

TEST(SystemTime, AnOverrideIsReportedUntilCleared) {
    const SystemTime frozen = {2009, 1, 4, 1, 12, 0, 0, 0};
    setSystemTimeOverride(&frozen);
    SystemTime now;
    getSystemTime(&now);
    EXPECT_EQ(2009, now.year);
    EXPECT_EQ(12, now.hour);
    // Passing nullptr clears the override, so the year comes from the real clock again.
    setSystemTimeOverride(nullptr);
    getSystemTime(&now);
    EXPECT_LT(2020, now.year);
}

}  // namespace
}  // namespace plinth::platform
