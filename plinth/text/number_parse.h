// Number parsing: signed 64-bit integers from text in any base from 2 to 36,
// or with the base taken from a "0x" / "0" prefix when the base is 0. Both
// functions follow the C library's integer conversions (leading white space,
// an optional sign, clamping with errno = ERANGE); parseInt64 also insists
// that the whole text is one number.
#pragma once

#include <cstdint>

namespace plinth {

// Reads the longest number at the start of `text` (not null). `end`, when
// given, receives the first character not consumed, or `text` itself when no
// digit was read or the base is not 0 or 2..36; the result is then 0. A value
// out of range sets errno to ERANGE and gives INT64_MIN or INT64_MAX; errno
// is otherwise left alone.
int64_t scanInt64(const char* text, const char** end, int32_t base);

// 1 when `text`, apart from white space around it, is one number in range,
// with the value stored through `out` when given; 0 otherwise (null text, no
// digits, bad base, out of range, trailing characters), with `out` untouched.
int32_t parseInt64(const char* text, int64_t* out, int32_t base);

}  // namespace plinth
