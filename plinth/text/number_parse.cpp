#include "plinth/text/number_parse.h"

#include <cerrno>

#include "plinth/text/string_buffer.h"

namespace plinth {

namespace {

// What a byte is worth as a digit: 0-9, then 10-35 for letters of either
// case; NOT_A_DIGIT for everything else, which no base accepts.
constexpr uint8_t NOT_A_DIGIT = 0xFF;

struct DigitTable {
    uint8_t value[256];
};

constexpr DigitTable makeDigitTable() {
    DigitTable table{};
    for (int32_t byte = 0; byte < 256; ++byte) table.value[byte] = NOT_A_DIGIT;
    for (int32_t digit = 0; digit < 10; ++digit) table.value['0' + digit] = static_cast<uint8_t>(digit);
    for (int32_t letter = 0; letter < 26; ++letter) {
        table.value['A' + letter] = static_cast<uint8_t>(10 + letter);
        table.value['a' + letter] = static_cast<uint8_t>(10 + letter);
    }
    return table;
}

constexpr DigitTable digits = makeDigitTable();

// Per base, the largest accumulator that may still take a digit, and the
// largest digit it may take at that point: (2^64 - 1) / base and
// (2^64 - 1) % base, computed once rather than divided on every call.
struct OverflowLimit {
    uint64_t quotient;
    uint64_t remainder;
};

struct OverflowTable {
    OverflowLimit limit[37];
};

constexpr OverflowTable makeOverflowTable() {
    OverflowTable table{};
    for (uint64_t base = 2; base <= 36; ++base) table.limit[base] = {UINT64_MAX / base, UINT64_MAX % base};
    return table;
}

constexpr OverflowTable limits = makeOverflowTable();

inline const char* skipSpace(const char* p) {
    while (isWhiteSpace(*p)) ++p;
    return p;
}

inline uint32_t digitOf(char c) { return digits.value[static_cast<unsigned char>(c)]; }

inline bool hasHexPrefix(const char* p) { return p[0] == '0' && (p[1] == 'x' || p[1] == 'X'); }

struct Scan {
    int64_t value;
    const char* end;  // the text itself when no number was read
    bool outOfRange;
};

Scan scan(const char* text, int32_t base) {
    const char* p = skipSpace(text);
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (base < 0 || base == 1 || base > 36) return {0, text, false};
    if (base == 0) {
        if (hasHexPrefix(p)) {
            base = 16;
            p += 2;
        } else {
            base = *p == '0' ? 8 : 10;
        }
    } else if (base == 16 && hasHexPrefix(p)) {
        p += 2;
    }

    const uint64_t radix = static_cast<uint64_t>(base);
    const OverflowLimit limit = limits.limit[base];
    const char* firstDigit = p;
    uint64_t accumulator = 0;
    bool overflowed = false;
    for (uint32_t digit; (digit = digitOf(*p)) < radix; ++p) {
        if (accumulator < limit.quotient || (accumulator == limit.quotient && digit <= limit.remainder)) {
            accumulator = accumulator * radix + digit;
        } else {
            overflowed = true;  // keep consuming digits so the end lands after the number
        }
    }
    if (p == firstDigit) return {0, text, false};

    constexpr uint64_t MAGNITUDE_OF_MIN = uint64_t{1} << 63;
    if (overflowed || accumulator > (negative ? MAGNITUDE_OF_MIN : MAGNITUDE_OF_MIN - 1)) {
        return {negative ? INT64_MIN : INT64_MAX, p, true};
    }
    // Negating in unsigned arithmetic keeps 2^63 itself well defined.
    return {static_cast<int64_t>(negative ? 0 - accumulator : accumulator), p, false};
}

}  // namespace

int64_t scanInt64(const char* text, const char** end, int32_t base) {
    Scan result = scan(text, base);
    if (end != nullptr) *end = result.end;
    if (result.outOfRange) errno = ERANGE;
    return result.value;
}

int32_t parseInt64(const char* text, int64_t* out, int32_t base) {
    if (text == nullptr) return 0;
    Scan result = scan(text, base);
    if (result.end == text) return 0;
    if (result.outOfRange) {
        errno = ERANGE;
        return 0;
    }
    if (*skipSpace(result.end) != '\0') return 0;
    if (out != nullptr) *out = result.value;
    return 1;
}

}  // namespace plinth
