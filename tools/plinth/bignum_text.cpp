/*
 * Converts big integers to and from decimal or hexadecimal text, using only the BigNumber
 * arithmetic. parseBigNumber removes the sign and any "0x" prefix, and parseDigits checks every
 * digit before building the value. It then adds the digits chunk by chunk: it scales the value so
 * far and adds each chunk's value. formatDecimal divides a non-negative copy by 10^9 again and
 * again, turning each remainder into nine digits, least significant first. formatHex reads the
 * limbs directly, four bits per digit.
 */
#include "tools/plinth/bignum_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace plinth::tool {

namespace {

// Digits are taken in chunks that fit a positive int32_t: 9 decimal digits
// (below 10^9) or 7 hexadecimal digits (28 bits).
constexpr int32_t DECIMAL_CHUNK = 9;
constexpr int32_t HEX_CHUNK = 7;
constexpr int32_t CHUNK_BASE = 1000000000;  // 10^9, the base of decimal output

// Gives -1 for a character that is no hex digit and for a digit at or above the radix, so 'a' is
// rejected in radix 10.
int32_t digitValue(char ch, int32_t radix) {
    int32_t value = -1;
    if (ch >= '0' && ch <= '9') value = ch - '0';
    else if (ch >= 'a' && ch <= 'f') value = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') value = ch - 'A' + 10;
    return value < radix ? value : -1;
}

// Scales x by radix^count (as a multiplication or, for hex, a shift) and adds
// the chunk's value.
bool appendChunk(BigNumber* x, int32_t radix, int32_t count, int32_t value) {
    BigNumber term;
    init(&term);
    bool ok;
    // For hex, a chunk of count digits is 4*count bits, so 7 digits shift by 28; for decimal the
    // scale is 10^count, at most 10^9, which fits int32_t.
    if (radix == 16) {
        ok = shiftLeft(x, 4 * count);
    } else {
        int32_t scale = 1;
        for (int32_t i = 0; i < count; ++i) scale *= 10;
        ok = setInt(&term, scale) && multiply(x, &term);
    }
    ok = ok && setInt(&term, value) && add(x, &term);
    release(&term);
    return ok;
}

ParseResult parseDigits(BigNumber* x, const char* digits, int32_t radix) {
    auto length = static_cast<int32_t>(std::strlen(digits));
    if (length == 0) return ParseResult::malformed;
    int32_t chunk = radix == 16 ? HEX_CHUNK : DECIMAL_CHUNK;
    for (int32_t i = 0; i < length; ++i)
        if (digitValue(digits[i], radix) < 0) return ParseResult::malformed;
    // The first chunk takes the odd digits so that the others are full.
    int32_t start = 0;
    // For 20 decimal digits the first chunk takes 20 % 9 = 2 digits, then two chunks of 9 follow.
    int32_t count = length % chunk == 0 ? chunk : length % chunk;
    while (start < length) {
        int32_t value = 0;
        // A chunk's value stays below 10^9 or 2^28, so it cannot overflow int32_t.
        for (int32_t i = start; i < start + count; ++i) value = value * radix + digitValue(digits[i], radix);
        if (!appendChunk(x, radix, count, value)) return ParseResult::outOfMemory;
        start += count;
        count = chunk;
    }
    return ParseResult::ok;
}

}  // namespace

ParseResult parseBigNumber(BigNumber* x, const char* text) {
    bool negative = false;
    // The sign comes before any prefix, so "-0x1f" is accepted; "+" leaves the number positive.
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    int32_t radix = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text += 2;
    }
    BigNumber value;
    init(&value);
    ParseResult result = parseDigits(&value, text, radix);
    if (result == ParseResult::ok) {
        if (negative) negate(&value);
        // x's old storage is released, and the struct copy hands value's storage to x, so value
        // must not be released here.
        release(x);
        *x = value;
    } else {
        release(&value);
    }
    return result;
}

bool formatDecimal(const BigNumber* x, std::string* out) {
    BigNumber rest, base, chunk;
    init(&rest);
    init(&base);
    init(&chunk);
    std::string digits;  // least significant first
    bool ok = copyFrom(&rest, x) && setInt(&base, CHUNK_BASE);
    // Dividing the magnitude keeps every remainder chunk non-negative; the sign comes back from
    // x->sign at the end.
    if (ok) rest.sign = rest.sign != 0 ? 1 : 0;
    while (ok && !isZero(&rest)) {
        ok = divide(&rest, &base, &chunk);
        if (!ok) break;
        // A chunk below 10^9 fits in one limb; a zero chunk may have no limbs, so limbs[0] is not
        // read then.
        uint32_t value = isZero(&chunk) ? 0 : chunk.limbs[0];
        // Each chunk gives nine digits, zeros included, except the most significant one, which
        // stops with its last non-zero digit. For 1000000005 the first chunk gives "500000000" and
        // the next gives "1", which reverse to 1000000005.
        for (int32_t i = 0; i < DECIMAL_CHUNK && (value != 0 || !isZero(&rest)); ++i) {
            digits.push_back(static_cast<char>('0' + value % 10));
            value /= 10;
        }
    }
    release(&rest);
    release(&base);
    release(&chunk);
    if (!ok) return false;
    // Zero produces no digits in the loop.
    if (digits.empty()) digits.push_back('0');
    if (x->sign < 0) digits.push_back('-');
    std::reverse(digits.begin(), digits.end());
    *out = digits;
    return true;
}

std::string formatHex(const BigNumber* x) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string text = x->sign < 0 ? "-0x" : "0x";
    if (x->used == 0) return text + "0";
    bool leading = true;
    // Reads from the most significant limb, eight digits per limb, and skips zero digits until the
    // first non-zero one.
    for (int32_t i = x->used - 1; i >= 0; --i) {
        for (int32_t shift = 28; shift >= 0; shift -= 4) {
            uint32_t digit = (x->limbs[i] >> shift) & 0xF;
            if (leading && digit == 0) continue;
            leading = false;
            text.push_back(DIGITS[digit]);
        }
    }
    return text;
}

}  // namespace plinth::tool
