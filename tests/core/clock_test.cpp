// The millisecond clock and the time seeds, on a system time the platform
// layer is told to report, and on the real one.
#include "plinth/core/clock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "plinth/platform/platform.h"

namespace plinth {
namespace {

using platform::SystemTime;

// Freezes the system time for one test; the real clock comes back after it.
class FrozenClock : public ::testing::Test {
protected:
    void TearDown() override { platform::setSystemTimeOverride(nullptr); }
    void freeze(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0, uint16_t minute = 0,
                uint16_t second = 0, uint16_t milliseconds = 0) {
        SystemTime time = {year, month, 0, day, hour, minute, second, milliseconds};
        platform::setSystemTimeOverride(&time);
    }
};

TEST_F(FrozenClock, MillisecondsSince1970) {
    struct Case {
        SystemTime time;
        int64_t millis;
    };
    const Case cases[] = {
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 0},
        {{2009, 1, 4, 1, 0, 0, 0, 0}, 1230768000000},
        {{1969, 12, 3, 31, 23, 59, 59, 999}, -1},
        {{1601, 1, 1, 1, 0, 0, 0, 0}, -11644473600000},
        {{2000, 2, 2, 29, 12, 34, 56, 789}, 951827696789},
        {{2038, 1, 2, 19, 3, 14, 8, 0}, 2147483648000},
    };
    for (const Case& c : cases) {
        platform::setSystemTimeOverride(&c.time);
        EXPECT_EQ(c.millis, clockMillis()) << c.time.year << "-" << c.time.month << "-" << c.time.day;
    }
}

TEST_F(FrozenClock, SeedsWithinOneMillisecondCountUp) {
    // A time far enough ahead that no earlier seed of this process passed it.
    freeze(2200, 1, 1);
    int64_t now = clockMillis();
    ASSERT_LT(lastSeed, now);
    EXPECT_EQ(now, uniqueTimeSeed());
    EXPECT_EQ(now + 1, uniqueTimeSeed());
    EXPECT_EQ(now + 2, uniqueTimeSeed());
    EXPECT_EQ(now + 2, lastSeed);
}

TEST_F(FrozenClock, AClockSetBackStillGivesLargerSeeds) {
    freeze(2300, 6, 1);
    int64_t first = uniqueTimeSeed();
    freeze(2009, 1, 1);
    EXPECT_EQ(first + 1, uniqueTimeSeed());
    EXPECT_EQ(first + 2, uniqueTimeSeed());
}

TEST(Clock, FollowsTheRealClock) {
    auto expected = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    EXPECT_NEAR(static_cast<double>(expected), static_cast<double>(clockMillis()), 1000.0);
}

TEST(Clock, SeedsStrictlyIncrease) {
    int64_t previous = uniqueTimeSeed();
    for (int i = 0; i < 10000; ++i) {
        int64_t next = uniqueTimeSeed();
        ASSERT_LT(previous, next);
        previous = next;
    }
    EXPECT_EQ(previous, lastSeed);
}

}  // namespace
}  // namespace plinth
