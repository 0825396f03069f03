// BigNumber division with remainder, modular powers and modular inverses: the
// documented examples (including the quotient estimates that skip the
// correction and that need the add-back) and the failure guarantees.
#include <gtest/gtest.h>

#include "plinth/bignum/big_number.h"
#include "tests/bignum/number.h"
#include "tests/support/failing_allocator.h"

namespace plinth::test {
namespace {

// dividend = quotient * divisor + remainder, |remainder| < |divisor|, and the
// remainder is zero or has the dividend's sign.
void expectDivisionIdentity(const char* dividendText, const BigNumber* divisor, const BigNumber* quotient,
                            const BigNumber* remainder) {
    // The dividend is rebuilt as quotient * divisor + remainder in a separate number, so the
    // identity is checked through multiply and add, not through divide.
    Number dividend(dividendText), rebuilt;
    ASSERT_EQ(1, copyFrom(&rebuilt, quotient));
    ASSERT_EQ(1, multiply(&rebuilt, divisor));
    ASSERT_EQ(1, add(&rebuilt, remainder));
    EXPECT_EQ(1, equals(&rebuilt, &dividend)) << dividendText;
    EXPECT_LT(compareMagnitude(remainder, divisor), 0) << dividendText;
    EXPECT_TRUE(remainder->sign == 0 || remainder->sign == dividend.sign) << dividendText;
}

// The quotient rounds toward zero and the remainder takes the dividend's sign. -7 / 2 gives -3
// remainder -1, since -3 * 2 - 1 = -7, and 7 / -2 gives -3 remainder 1. x receives the quotient,
// and r starts at 99 to show that it is overwritten.
TEST(Division, Examples) {
    struct Case {
        const char* x;
        const char* y;
        const char* quotient;
        const char* remainder;
    } cases[] = {
        {"7", "2", "0x3", "0x1"},
        {"-7", "2", "-0x3", "-0x1"},
        {"7", "-2", "-0x3", "0x1"},
        {"-7", "-2", "0x3", "-0x1"},
        {"123456789", "1", "0x75bcd15", "0x0"},
        {"123456789", "-1", "-0x75bcd15", "0x0"},
        {"-123456789", "-1", "0x75bcd15", "0x0"},
        {"0", "5", "0x0", "0x0"},
        {"0", "-0x123456789", "0x0", "0x0"},
        {"-0x123456789", "0x123456789", "-0x1", "0x0"},
        {"0x123456789", "-0x123456789", "-0x1", "0x0"},
        {"5", "0x123456789", "0x0", "0x5"},
        {"-5", "7", "0x0", "-0x5"},
        {"0x100000000", "0x10", "0x10000000", "0x0"},
        {"-0xffffffffffffffffffffffff", "0xfffffffb", "-0x10000000500000019", "-0x7c"},
        // The estimate is 2^32 - 1 and nh + nm wraps: the correction is skipped.
        {"0x800000008000000000000000", "0x80000000c0000000", "0xffffffff", "0x40000000c0000000"},
        // The estimate is one too large and the add-back repairs it.
        {"0x80000000000000000000000000000000", "0x800000000000000000000001", "0xffffffff",
         "0x7fffffffffffffff00000001"},
        {"0x1fffffffffffffffffffffffffffffffd", "0x1fffffffffffffffffffffffe", "0x100000000",
         "0x1fffffffd"},
        {"-0x3b9aca00000000000000000000000000000000000000001", "0x100000000000000000000000000000001",
         "-0x3b9ac9fffffffff", "-0xfffffffffffffffffc46536000000002"},
    };
    for (const auto& c : cases) {
        Number x(c.x), y(c.y), r("99");
        ASSERT_EQ(1, divide(&x, &y, &r)) << c.x << " / " << c.y;
        EXPECT_EQ(c.quotient, hexOf(&x)) << c.x << " / " << c.y;
        EXPECT_EQ(c.remainder, hexOf(&r)) << c.x << " / " << c.y;
        expectValid(&x);
        expectValid(&r);
        expectDivisionIdentity(c.x, &y, &x, &r);
    }
}

// Division by zero returns 0 and leaves both the dividend and the remainder as they were; 0x2a is
// the 42 that r started with.
TEST(Division, ByZeroFailsAndChangesNothing) {
    Number x("0x123456789abcdef"), zero, r("42");
    EXPECT_EQ(0, divide(&x, &zero, &r));
    EXPECT_EQ("0x123456789abcdef", hexOf(&x));
    EXPECT_EQ("0x2a", hexOf(&r));
}

// Each pair drives the divide path its comment names, with the remainder starting at zero. Both
// sticky modes must report at least one failure.
TEST(Division, FailedAllocationKeepsTheDividend) {
    const char* const cases[][2] = {
        {"0x1234567890abcdef1234567890abcdef", "0x1234567890abcdef"},  // Algorithm D, shifted divisor
        {"0x1234567890abcdef1234567890abcdef", "0x8234567890abcdef"},  // Algorithm D, no shift
        {"-0x1234567890abcdef1234567890abcdef", "0x12345"},            // one-limb divisor
        {"0x12345", "0x1234567890abcdef"},                             // remainder is the dividend
    };
    for (const auto& c : cases) {
        for (bool sticky : {false, true}) {
            int32_t failures = failEachRequest<3>({c[0], c[1], "0"}, {0, 1}, sticky,
                                                  [](Number* n) { return divide(&n[0], &n[1], &n[2]); });
            EXPECT_GT(failures, 0) << c[0] << " / " << c[1];
        }
    }
}

// modPow replaces b with b^e mod m, for example 4^13 mod 497 = 445 = 0x1bd. A negative base with
// an odd exponent gives a negative result, since (-2)^3 = -8 and 8 mod 5 = 3, so -3. An even
// exponent gives 4, and a modulus of -5 gives the same -3 as 5. e = 0 gives 1 even for m = 1,
// whereas 5^3 mod 1 is 0.
TEST(ModPow, Examples) {
    struct Case {
        const char* b;
        const char* e;
        const char* m;
        const char* expected;
    } cases[] = {
        {"4", "13", "497", "0x1bd"},  // 445
        {"4", "0", "497", "0x1"},
        {"0", "0", "7", "0x1"},
        {"123", "0", "1", "0x1"},     // e = 0 gives 1 for every non-zero m
        {"10", "1", "7", "0x3"},
        {"2", "3", "8", "0x0"},
        {"-2", "3", "5", "-0x3"},
        {"-2", "2", "5", "0x4"},
        {"-2", "3", "-5", "-0x3"},
        {"0", "5", "7", "0x0"},
        {"5", "3", "1", "0x0"},
        {"0x1234567890abcdef1234567890abcdef", "0xfedcba987654321", "0xffffffffffffffffffffffffffffff61",
         "0xdcc1a28a98a0a30797f0b82ff77e3e24"},
    };
    for (const auto& c : cases) {
        Number b(c.b), e(c.e), m(c.m);
        ASSERT_EQ(1, modPow(&b, &e, &m)) << c.b << "^" << c.e << " mod " << c.m;
        EXPECT_EQ(c.expected, hexOf(&b)) << c.b << "^" << c.e << " mod " << c.m;
        expectValid(&b);
    }
}

// A zero modulus fails, and the exponent must still read 2.
TEST(ModPow, ZeroModulusFails) {
    Number b("3"), e("2"), m;
    EXPECT_EQ(0, modPow(&b, &e, &m));
    EXPECT_EQ("0x2", hexOf(&e));
}

// The base is negative and spans four limbs, so the run reaches the negative-base path; at least
// one injected failure is required in each mode.
TEST(ModPow, FailedAllocationKeepsExponentAndModulusAndLeaksNothing) {
    for (bool sticky : {false, true}) {
        int32_t failures = failEachRequest<3>(
            {"-0x1234567890abcdef1234567890abcdef", "0x1234567", "0xfedcba9876543210fedcba98765"}, {1, 2}, sticky,
            [](Number* n) { return modPow(&n[0], &n[1], &n[2]); });
        EXPECT_GT(failures, 0);
    }
}

// modInverse replaces a with the x for which a * x leaves 1 modulo m: 3 * 5 = 15 = 2 * 7 + 1, and
// 10 is reduced to 3 first, so it gives 5 too. An even m works for an odd a, since 3 * 3 = 9
// leaves 1 modulo 8. In the last case 3 * 0x5555…5 = 2^128 - 1 = 2(2^127 - 1) + 1.
TEST(ModInverse, Examples) {
    struct Case {
        const char* a;
        const char* m;
        const char* expected;
    } cases[] = {
        {"3", "7", "0x5"},
        {"10", "7", "0x5"},  // 10 is reduced first
        {"1", "2", "0x1"},
        {"3", "8", "0x3"},
        {"3", "0x7fffffffffffffffffffffffffffffff", "0x55555555555555555555555555555555"},
    };
    for (const auto& c : cases) {
        Number a(c.a), m(c.m);
        ASSERT_EQ(1, modInverse(&a, &m)) << c.a << " mod " << c.m;
        EXPECT_EQ(c.expected, hexOf(&a)) << c.a << " mod " << c.m;
        expectValid(&a);
    }
}

// Every rejection returns 0. The cases cover a shared factor with m, a modulus that is below 2 or
// negative, and an a that is not positive.
TEST(ModInverse, RejectionsLeaveTheNumberUnchanged) {
    struct Case {
        const char* a;
        const char* m;
    } cases[] = {
        {"4", "8"},   // both even
        {"3", "9"},   // gcd 3
        {"7", "7"},   // a multiple of m
        {"5", "1"},   // m < 2
        {"5", "0"},
        {"5", "-7"},
        {"0", "7"},   // a not positive
        {"-3", "7"},
    };
    for (const auto& c : cases) {
        Number a(c.a), m(c.m);
        EXPECT_EQ(0, modInverse(&a, &m)) << c.a << " mod " << c.m;
        // The number is compared with a fresh parse of its own text, so any change to a, even a
        // normalisation, shows up.
        Number original(c.a);
        EXPECT_EQ(1, equals(&a, &original)) << c.a << " mod " << c.m;
    }
}

// Both inputs are 128-bit values; injected failures must be met in each sticky mode.
TEST(ModInverse, FailedAllocationLeavesTheNumberUnchanged) {
    for (bool sticky : {false, true}) {
        int32_t failures = failEachRequest<2>({"0x1234567890abcdef1234567890abcdef", "0xffffffffffffffffffffffffffffff61"},
                                              {0, 1}, sticky, [](Number* n) { return modInverse(&n[0], &n[1]); });
        EXPECT_GT(failures, 0);
    }
}

}  // namespace
}  // namespace plinth::test
