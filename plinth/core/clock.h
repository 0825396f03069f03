// The wall clock as milliseconds since 1970-01-01 00:00 UTC, and a source of
// strictly increasing time-based values for seeding.
#pragma once

#include <cstdint>

namespace plinth {

// The last value uniqueTimeSeed returned; 0 at load, and it only grows.
extern int64_t lastSeed;

// Milliseconds since 1970-01-01 00:00 UTC, read from the platform's system
// time in 100-ns units since 1601.
int64_t clockMillis();

// The clock in milliseconds, or the previous result plus 1 when the clock
// has not passed it (two calls in one millisecond, or the clock set back):
// every call returns more than all earlier ones. Not locked: threads must
// take turns.
int64_t uniqueTimeSeed();

}  // namespace plinth
