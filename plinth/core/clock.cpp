/*
 * Reads the platform's system time as a 64-bit count of 100-ns intervals since 1601 and converts
 * it to Unix milliseconds. uniqueTimeSeed raises that value past lastSeed.
 */
#include "plinth/core/clock.h"

#include "plinth/platform/platform.h"

namespace plinth {

namespace {

// Milliseconds from 1601-01-01 to 1970-01-01.
constexpr int64_t MILLIS_FROM_1601_TO_1970 = 11644473600000;

}  // namespace

int64_t lastSeed = 0;

int64_t clockMillis() {
    platform::SystemTime now;
    platform::getSystemTime(&now);
    platform::FileTime fileTime = {0, 0};
    platform::systemTimeToFileTime(&now, &fileTime);
    // The two 32-bit halves are joined unsigned; dividing by 10000 turns 100-ns units into
    // milliseconds.
    auto intervals = static_cast<int64_t>((static_cast<uint64_t>(fileTime.highDateTime) << 32) | fileTime.lowDateTime);
    return intervals / 10000 - MILLIS_FROM_1601_TO_1970;
}

int64_t uniqueTimeSeed() {
    int64_t now = clockMillis();
    if (lastSeed < now)
        lastSeed = now;
    else
        ++lastSeed;
    return lastSeed;
}

}  // namespace plinth
