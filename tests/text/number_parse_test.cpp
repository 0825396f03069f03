/*
 * Checks two parsers of 64-bit signed integers. parseInt64 accepts a text only when all of it,
 * apart from surrounding white space, is one number. scanInt64 reads a leading number the way
 * strtoll does and reports where it stopped. The table tests pin down bases, prefixes, signs,
 * limits and rejections, and show that out is written only on success and errno only on a range
 * error. Two further tests compare scanInt64 with the C library's strtoll, first on fixed texts
 * and then on random ones, skipping the cases strtollDiffers picks out.
 */
#include "plinth/text/number_parse.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>

namespace plinth {
namespace {

constexpr int64_t MIN = INT64_MIN;
constexpr int64_t MAX = INT64_MAX;

// accepted is the expected return value, and value is checked only when it is 1.
struct ParseCase {
    const char* text;
    int32_t base;
    int32_t accepted;
    int64_t value;
};

TEST(ParseInt64, AcceptsWholeNumbersOnly) {
    // Valid bases are 0 and 2 to 36. Base 0 lets a leading 0 select octal, so "017" is 15 and "08"
    // is refused, because 8 is no octal digit. White space may surround the number but not split
    // it, as "12 3" shows. "-101" in base 2 is -5.
    const ParseCase cases[] = {
        {" 42 ", 10, 1, 42},
        {"\t\n\v\f\r42\r\n", 10, 1, 42},
        {"0x1F", 0, 1, 31},
        {"0X1f", 16, 1, 31},
        {"1f", 16, 1, 31},
        {"017", 0, 1, 15},
        {"0", 0, 1, 0},
        {"z", 36, 1, 35},
        {"Z", 36, 1, 35},
        {"-101", 2, 1, -5},
        {"+7", 8, 1, 7},
        {"-0", 10, 1, 0},
        {"-9223372036854775808", 10, 1, MIN},
        {"9223372036854775807", 10, 1, MAX},
        {"0x7fffffffffffffff", 0, 1, MAX},
        {"-0x8000000000000000", 16, 1, MIN},
        {"9223372036854775808", 10, 0, 0},
        {"-9223372036854775809", 10, 0, 0},
        {"99999999999999999999", 10, 0, 0},
        {"08", 0, 0, 0},
        {"12abc", 10, 0, 0},
        {"12 3", 10, 0, 0},
        {"", 10, 0, 0},
        {"   ", 10, 0, 0},
        {"-", 10, 0, 0},
        {"+-1", 10, 0, 0},
        {"0x", 0, 0, 0},
        {"0x", 16, 0, 0},
        {"2", 2, 0, 0},
        {"1", 1, 0, 0},
        {"1", 37, 0, 0},
        {"1", -1, 0, 0},
        {"\xA0" "1", 10, 0, 0},  // bytes from 0x80 up are not white space
        {"1\xA0", 10, 0, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' base " << c.base);
        // 12345 is a sentinel: after a rejection out must still hold it, which shows that out is
        // written only on acceptance.
        int64_t out = 12345;
        // ASSERT ends the test on a wrong result, so the check of out cannot add a misleading
        // second failure.
        ASSERT_EQ(c.accepted, parseInt64(c.text, &out, c.base));
        EXPECT_EQ(c.accepted ? c.value : 12345, out);
    }
}

// A null out still returns 1, so parseInt64 can be used just to check that a text is a number.
TEST(ParseInt64, NullTextAndNullOut) {
    int64_t out = 7;
    EXPECT_EQ(0, parseInt64(nullptr, &out, 10));
    EXPECT_EQ(7, out);
    EXPECT_EQ(1, parseInt64("12", nullptr, 10));
}

// endOffset is the distance from the start of text to the end pointer that scanInt64 returns.
struct ScanCase {
    const char* text;
    int32_t base;
    int64_t value;
    int32_t endOffset;
    bool rangeError;
};

// An offset of 0 means no number was read: end goes back to the very start, before any white space
// or sign, as in "  +" and "  0xg". On overflow every digit is still consumed and the value is
// clamped to MAX or MIN. "18446744073709551615" fits in 64 unsigned bits but still clamps. "1zz"
// in base 36 is 1*1296 + 35*36 + 35 = 2591.
TEST(ScanInt64, StopsAfterTheNumber) {
    const ScanCase cases[] = {
        {"  -12xyz", 10, -12, 5, false},
        {"0x", 0, 0, 0, false},             // no hexadecimal digit after the prefix
        {"  0xg", 16, 0, 0, false},
        {"0x10", 10, 0, 1, false},          // base 10 reads the 0 and stops at x
        {"0x10", 8, 0, 1, false},
        {"0779", 0, 077, 3, false},         // 9 is no octal digit
        {"  +", 10, 0, 0, false},
        {"  7", 37, 0, 0, false},           // bad base: end at the very start
        {"99999999999999999999", 10, MAX, 20, true},
        {"-99999999999999999999", 10, MIN, 21, true},
        {"18446744073709551615", 10, MAX, 20, true},
        {"-18446744073709551616", 10, MIN, 21, true},
        {"ffffffffffffffffff!", 16, MAX, 18, true},
        {"1zz", 36, 1 * 36 * 36 + 35 * 36 + 35, 3, false},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' base " << c.base);
        // scanInt64 sets errno only on a range error, so errno is cleared before each case for the
        // 0 expectation to mean anything.
        errno = 0;
        const char* end = nullptr;
        EXPECT_EQ(c.value, scanInt64(c.text, &end, c.base));
        EXPECT_EQ(c.endOffset, end - c.text);
        EXPECT_EQ(c.rangeError ? ERANGE : 0, errno);
    }
}

// EDOM stands for any earlier error. It must survive a success, a text without digits and the bad
// base 99.
TEST(ScanInt64, LeavesErrnoAloneWithoutRangeError) {
    errno = EDOM;
    EXPECT_EQ(5, scanInt64("5", nullptr, 10));
    EXPECT_EQ(0, scanInt64("x", nullptr, 10));
    EXPECT_EQ(0, scanInt64("5", nullptr, 99));
    EXPECT_EQ(EDOM, errno);
}

// parseInt64 reports overflow through errno as well as by returning 0.
TEST(ParseInt64, RangeErrorSetsErrno) {
    errno = 0;
    EXPECT_EQ(0, parseInt64("9223372036854775808", nullptr, 10));
    EXPECT_EQ(ERANGE, errno);
}

// The C library's strtoll reads the same numbers with two exceptions, which
// the comparison leaves out:
// - a "0x" prefix without a hexadecimal digit after it (base 0 or 16): strtoll
//   reads the "0" and ends before the x; scanInt64 reads no number at all;
// - a bad base: strtoll sets errno to EINVAL; scanInt64 leaves errno alone.
bool strtollDiffers(const std::string& text, int32_t base) {
    // Example: for "  -0x" with base 16, i is 2, then 3 after the sign; "0x" matches at 3, and i +
    // 2 = 5 reaches the size, so the result is true.
    size_t i = text.find_first_not_of(" \t\n\v\f\r");
    // A text that is all white space has no prefix, and both functions read nothing from it.
    if (i == std::string::npos) return false;
    if (text[i] == '+' || text[i] == '-') ++i;
    // With any other base, both functions read "0x" as a 0 and stop at the x, so they agree. Bad
    // bases are kept out by the base lists of the tests, not here.
    if (base != 0 && base != 16) return false;
    if (text.compare(i, 2, "0x") != 0 && text.compare(i, 2, "0X") != 0) return false;
    // The cast to unsigned char keeps bytes from 0x80 up from reaching isxdigit as negative
    // values, which the C library does not accept.
    return i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 2]));
}

void expectSameAsStrtoll(const std::string& text, int32_t base) {
    SCOPED_TRACE(testing::Message() << "'" << text << "' base " << base);
    errno = 0;
    char* strtollEnd = nullptr;
    long long expected = std::strtoll(text.c_str(), &strtollEnd, base);
    // strtoll's errno is saved and then cleared, so scanInt64 is judged on what it sets by itself.
    int expectedErrno = errno;
    errno = 0;
    const char* end = nullptr;
    EXPECT_EQ(expected, scanInt64(text.c_str(), &end, base));
    // The ends are compared as offsets into the same text, because strtoll returns a char pointer
    // and scanInt64 a const one.
    EXPECT_EQ(strtollEnd - text.c_str(), end - text.c_str());
    EXPECT_EQ(expectedErrno, errno);
}

TEST(ScanInt64, AgreesWithStrtoll) {
    // "\xA0" "5" is split into two literals because a single "\xA05" would read the 5 as a further
    // hex digit of the escape.
    const char* texts[] = {
        "0", "-0", "+0", "42", "  -42", "\t+42x", "0x1F", "0X1f", "-0x10", "017", "019", "08",
        "z", "Zz", "101", "-101", "1e5", "12 34",
        "9223372036854775807", "9223372036854775808", "-9223372036854775808",
        "-9223372036854775809", "18446744073709551615", "18446744073709551616",
        "123456789012345678901234567890", "7fffffffffffffff", "8000000000000000",
        "-8000000000000000", "ffffffffffffffff", "1y2p0ij32e8e7", "1y2p0ij32e8e8",
        "", " ", "-", "+", "x", "\xA0" "5",
    };
    // Every base here is valid, so the bad-base difference never arises.
    const int32_t bases[] = {0, 2, 8, 10, 16, 36};
    for (const char* text : texts) {
        for (int32_t base : bases) {
            if (!strtollDiffers(text, base)) expectSameAsStrtoll(text, base);
        }
    }
}

TEST(ScanInt64, AgreesWithStrtollOnRandomTexts) {
    const char alphabet[] = " \t+-0019az8xXZ7f";
    const int32_t bases[] = {0, 2, 3, 8, 10, 16, 35, 36};
    // A fixed seed repeats the same texts on every run, so a failure can be reproduced.
    std::mt19937 random(2024);
    for (int32_t round = 0; round < 20000; ++round) {
        std::string text;
        // Lengths run from 0 to 23, so the empty text is among them.
        auto length = random() % 24;
        // sizeof alphabet - 1 leaves out the literal's terminating zero byte.
        for (size_t i = 0; i < length; ++i) text += alphabet[random() % (sizeof alphabet - 1)];
        // Bases 3 and 35 test the edges of the digit range, where letters turn valid or invalid
        // one at a time.
        int32_t base = bases[random() % std::size(bases)];
        if (!strtollDiffers(text, base)) expectSameAsStrtoll(text, base);
        // Stops at the first failure instead of repeating it over thousands of rounds.
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace plinth
