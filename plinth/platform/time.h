// Platform layer: the system clock, as a broken-down UTC time and as the
// file-time count of 100-nanosecond intervals since 1601-01-01 00:00 UTC.
// Part of plinth/platform/platform.h; include that header rather than this one.
#pragma once

#include <cstdint>

namespace plinth::platform {

// A calendar time in UTC. dayOfWeek is 0 for Sunday; it is filled in by
// getSystemTime and ignored by systemTimeToFileTime.
struct SystemTime {
    uint16_t year;  // 1601 ... 30827
    uint16_t month;  // 1 ... 12
    uint16_t dayOfWeek;
    uint16_t day;  // 1 ... 31
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
};

// 100-nanosecond intervals since 1601-01-01 00:00 UTC, as high part x 2^32 +
// low part.
struct FileTime {
    uint32_t lowDateTime;
    uint32_t highDateTime;
};

// The current time in UTC, to the millisecond.
void getSystemTime(SystemTime* time);

// 0 when a field is out of range (a 31st of April, a 1600, hour 24, ...) and
// fileTime is left alone.
int32_t systemTimeToFileTime(const SystemTime* time, FileTime* fileTime);

// Set-up: from now on getSystemTime reports `time`, frozen, until this is
// called again; null goes back to the real clock. Not to be called while
// other threads read the clock.
void setSystemTimeOverride(const SystemTime* time);

}  // namespace plinth::platform
