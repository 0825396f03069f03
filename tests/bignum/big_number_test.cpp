// BigNumber representation, queries, shifts, addition, subtraction and
// multiplication: the documented examples, the growth steps and the failure
// guarantees.
#include "plinth/bignum/big_number.h"

#include <gtest/gtest.h>

#include <climits>

#include "plinth/bignum/limbs.h"
#include "tests/bignum/number.h"
#include "tests/support/failing_allocator.h"

namespace plinth::test {
namespace {

// init gives a record with no array, no limbs in use, sign 0 and a bit-length cache of -1, which
// here stands for no cached length. setInt then stores 42, binary 101010, so bitLength reports 6.
// release must restore every one of init's five fields, so the second release meets the same state
// as a fresh record.
TEST(BigNumber, InitAndReleaseLeaveAZeroWithoutStorage) {
    BigNumber x;
    init(&x);
    EXPECT_EQ(nullptr, x.limbs);
    EXPECT_EQ(0, x.used);
    EXPECT_EQ(0, x.capacity);
    EXPECT_EQ(0, x.sign);
    EXPECT_EQ(-1, x.bitLengthCache);
    ASSERT_EQ(1, setInt(&x, 42));
    EXPECT_EQ(6, bitLength(&x));
    release(&x);
    EXPECT_EQ(nullptr, x.limbs);
    EXPECT_EQ(0, x.used);
    EXPECT_EQ(0, x.capacity);
    EXPECT_EQ(0, x.sign);
    EXPECT_EQ(-1, x.bitLengthCache);
    release(&x);  // a released record is a valid zero again
}

// Each case starts from 0x123456789, a two-limb value, so setInt must overwrite the old magnitude
// rather than extend it. Zero leaves no limb in use and sign 0. INT32_MIN must come out as the
// magnitude 0x80000000 with sign -1.
TEST(BigNumber, SetIntStoresTheMagnitudeAndSign) {
    struct Case {
        int32_t v;
        int32_t used, sign;
        uint32_t limb;
    } cases[] = {
        {0, 0, 0, 0},
        {1, 1, 1, 1},
        {-1, 1, -1, 1},
        {INT32_MAX, 1, 1, 0x7FFFFFFFu},
        {INT32_MIN, 1, -1, 0x80000000u},
    };
    for (const Case& c : cases) {
        Number x("0x123456789");
        ASSERT_EQ(1, setInt(&x, c.v));
        EXPECT_EQ(c.used, x.used) << c.v;
        EXPECT_EQ(c.sign, x.sign) << c.v;
        // Zero has no limb in use, so limbs[0] is read only when a limb exists.
        if (c.used > 0) {
            EXPECT_EQ(c.limb, x.limbs[0]) << c.v;
        }
        expectValid(&x);
    }
}

// The source has 20 hex digits with a leading 1, so 1 + 19 * 4 = 77 bits. The bitLength call fills
// the source's cache, and copyFrom must carry that 77 over into the target while giving the target
// its own array. Copying a record without storage must then give a valid zero.
TEST(BigNumber, CopyFromCopiesValueAndCache) {
    Number source("-0x1234567890abcdef1234"), target("7");
    EXPECT_EQ(77, bitLength(&source));
    ASSERT_EQ(1, copyFrom(&target, &source));
    EXPECT_EQ(1, equals(&target, &source));
    EXPECT_EQ(77, target.bitLengthCache);
    EXPECT_NE(source.limbs, target.limbs);
    Number zero;
    ASSERT_EQ(1, copyFrom(&target, &zero));
    EXPECT_EQ(1, isZero(&target));
    expectValid(&target);
}

// 0x1234567890 needs 37 bits, two limbs, and lives in an 8-limb array. setZero clears sign and
// used but keeps the array and its capacity for reuse.
TEST(BigNumber, SetZeroKeepsTheStorage) {
    Number x("0x1234567890");
    uint32_t* limbs = x.limbs;
    setZero(&x);
    EXPECT_EQ(0, x.sign);
    EXPECT_EQ(0, x.used);
    EXPECT_EQ(limbs, x.limbs);
    EXPECT_EQ(8, x.capacity);
}

// bitLength measures the magnitude, so -6 (110) has 3 bits. 0x80000000 fills one limb with 32 bits
// and 0x100000000 needs 33. isPositive is 0 for zero as well as negatives, zero counts as even,
// and each bitLength call must leave its result in bitLengthCache.
TEST(BigNumber, Queries) {
    struct Case {
        const char* x;
        int32_t isZero, isPositive, isOdd, isEven, isMagnitudeOne, bitLength;
    } cases[] = {
        {"0", 1, 0, 0, 1, 0, 0},
        {"1", 0, 1, 1, 0, 1, 1},
        {"-1", 0, 0, 1, 0, 1, 1},
        {"2", 0, 1, 0, 1, 0, 2},
        {"-6", 0, 0, 0, 1, 0, 3},
        {"0x80000000", 0, 1, 0, 1, 0, 32},
        {"0x100000000", 0, 1, 0, 1, 0, 33},
        {"0x100000001", 0, 1, 1, 0, 0, 33},
        {"-0x10000000000000000", 0, 0, 0, 1, 0, 65},
    };
    for (const Case& c : cases) {
        Number x(c.x);
        EXPECT_EQ(c.isZero, isZero(&x)) << c.x;
        EXPECT_EQ(c.isPositive, isPositive(&x)) << c.x;
        EXPECT_EQ(c.isOdd, isOdd(&x)) << c.x;
        EXPECT_EQ(c.isEven, isEven(&x)) << c.x;
        EXPECT_EQ(c.isMagnitudeOne, isMagnitudeOne(&x)) << c.x;
        EXPECT_EQ(c.bitLength, bitLength(&x)) << c.x;
        EXPECT_EQ(c.bitLength, x.bitLengthCache) << c.x;
    }
}

// testBit reads the magnitude, not a two's complement form. -5 has magnitude 101, so bits 0 and 2
// are 1 and bit 1 is 0. Bits past the limbs in use, such as bit 32 of -5 or bit 1000 of
// 0x80000000, read as 0.
TEST(BigNumber, TestBitReadsTheMagnitude) {
    struct Case {
        const char* x;
        int32_t bit, expected;
    } cases[] = {
        {"0", 0, 0},           {"-5", 0, 1},           {"-5", 1, 0},
        {"-5", 2, 1},          {"-5", 32, 0},          {"0x100000000", 32, 1},
        {"0x100000000", 31, 0}, {"0x80000000", 31, 1}, {"0x80000000", 1000, 0},
    };
    for (const Case& c : cases) {
        Number x(c.x);
        EXPECT_EQ(c.expected, testBit(&x, c.bit)) << c.x << " bit " << c.bit;
    }
}

// After add the cache is -1 again, and the next bitLength recomputes it: 0xff + 1 = 0x100 has 9
// bits. Shifting right by one gives 0x80, 8 bits, and setInt(3) gives 2.
TEST(BigNumber, BitLengthCacheFollowsEveryChange) {
    Number x("0xff"), one("1");
    EXPECT_EQ(8, bitLength(&x));
    ASSERT_EQ(1, add(&x, &one));
    EXPECT_EQ(-1, x.bitLengthCache);
    EXPECT_EQ(9, bitLength(&x));
    ASSERT_EQ(1, shiftRight(&x, 1));
    EXPECT_EQ(8, bitLength(&x));
    negate(&x);
    EXPECT_EQ(8, bitLength(&x));  // the magnitude's length, whatever the sign
    ASSERT_EQ(1, setInt(&x, 3));
    EXPECT_EQ(2, bitLength(&x));
}

// compareMagnitude ignores signs. For -2 against -1, compare gives -1 but compareMagnitude gives
// 1, and 5 against -5 is equal in magnitude but not equal. The last case has two limbs on each
// side and is settled by the top limbs (2 > 1), though the low limbs order the other way (1 < 2).
TEST(BigNumber, ComparisonAndEquality) {
    struct Case {
        const char* x;
        const char* y;
        int32_t compare, compareMagnitude, equals;
    } cases[] = {
        {"-2", "-1", -1, 1, 0},
        {"0", "1", -1, -1, 0},
        {"-1", "0", -1, 1, 0},
        {"1", "0", 1, 1, 0},
        {"0", "0", 0, 0, 1},
        {"5", "5", 0, 0, 1},
        {"5", "-5", 1, 0, 0},
        {"-0x100000000", "-5", -1, 1, 0},
        {"0x100000000", "5", 1, 1, 0},
        {"5", "-0x100000000", 1, -1, 0},
        {"0x200000001", "0x100000002", 1, 1, 0},
    };
    for (const Case& c : cases) {
        Number x(c.x), y(c.y);
        EXPECT_EQ(c.compare, compare(&x, &y)) << c.x << " vs " << c.y;
        EXPECT_EQ(c.compareMagnitude, compareMagnitude(&x, &y)) << c.x << " vs " << c.y;
        EXPECT_EQ(c.equals, equals(&x, &y)) << c.x << " vs " << c.y;
    }
}

enum class Op { add, subtract, multiply, shiftLeft, shiftRight };

struct ArithmeticCase {
    Op op;
    const char* x;
    const char* y;  // the operand, or the shift count in decimal
    const char* expected;
};

// y is the operand, or for shifts the count (a one-limb number).
int32_t apply(Op op, BigNumber* x, const BigNumber* y) {
    // The shift count is the first limb with y's sign applied. For the text "-3", sign -1 and limb
    // 3 give -3, and a zero y with no limb in use gives 0.
    int32_t count = y->sign * static_cast<int32_t>(y->used > 0 ? y->limbs[0] : 0);
    switch (op) {
    case Op::add: return add(x, y);
    case Op::subtract: return subtract(x, y);
    case Op::multiply: return multiply(x, y);
    case Op::shiftLeft: return shiftLeft(x, count);
    case Op::shiftRight: return shiftRight(x, count);
    }
    // Reached only for an Op outside the five listed, reported as failure.
    return 0;
}

// Expected texts are hexOf's form: "0x" digits, with "-" in front for a negative and "0x0" for
// zero. shiftRight truncates the magnitude: -5 >> 1 takes 101 to 10, giving -0x2 rather than -3,
// and -5 >> 3 yields zero with its sign dropped. A negative count shifts the other way: 0x40
// shifted left by -3 gives 8, and -0x80000000 shifted right by -1 gives -0x100000000.
TEST(BigNumber, ArithmeticExamples) {
    const ArithmeticCase cases[] = {
        {Op::add, "1", "1", "0x2"},
        {Op::add, "5", "-5", "0x0"},  // equal magnitudes: zero with sign 0
        {Op::add, "-5", "5", "0x0"},
        {Op::add, "0xffffffff", "1", "0x100000000"},  // the carry appends a limb
        {Op::add, "5", "-0x100000007", "-0x100000002"},
        {Op::add, "0", "-7", "-0x7"},
        {Op::add, "-7", "0", "-0x7"},
        {Op::add, "-3", "-4", "-0x7"},
        {Op::add, "-10", "3", "-0x7"},
        {Op::add, "10", "-3", "0x7"},
        {Op::add, "0xffffffffffffffff", "0xffffffffffffffff", "0x1fffffffffffffffe"},
        {Op::subtract, "5", "0x100000007", "-0x100000002"},  // the long operand's top limb
        {Op::subtract, "0", "5", "-0x5"},
        {Op::subtract, "0", "-5", "0x5"},
        {Op::subtract, "5", "5", "0x0"},
        {Op::subtract, "-5", "-5", "0x0"},
        {Op::subtract, "5", "-5", "0xa"},
        {Op::subtract, "-5", "5", "-0xa"},
        {Op::subtract, "0x100000000", "1", "0xffffffff"},
        {Op::subtract, "0x10000000000000000", "1", "0xffffffffffffffff"},
        {Op::subtract, "3", "10", "-0x7"},
        {Op::multiply, "12345", "1", "0x3039"},
        {Op::multiply, "12345", "-1", "-0x3039"},
        {Op::multiply, "0", "5", "0x0"},
        {Op::multiply, "5", "0", "0x0"},
        {Op::multiply, "-1", "0x123456789", "-0x123456789"},
        {Op::multiply, "-3", "-4", "0xc"},
        {Op::multiply, "0xffffffff", "0xffffffff", "0xfffffffe00000001"},
        {Op::multiply, "-0xffffffffffffffff", "0xffffffffffffffff",
         "-0xfffffffffffffffe0000000000000001"},
        {Op::shiftLeft, "1", "32", "0x100000000"},
        {Op::shiftLeft, "5", "0", "0x5"},
        {Op::shiftLeft, "0x40", "-3", "0x8"},
        {Op::shiftLeft, "-1", "31", "-0x80000000"},
        {Op::shiftLeft, "0x80000000", "1", "0x100000000"},
        {Op::shiftLeft, "0xffffffff", "36", "0xffffffff000000000"},
        {Op::shiftLeft, "3", "63", "0x18000000000000000"},
        {Op::shiftLeft, "0", "100", "0x0"},
        {Op::shiftRight, "0x100000001", "1", "0x80000000"},
        {Op::shiftRight, "-5", "1", "-0x2"},
        {Op::shiftRight, "-5", "3", "0x0"},
        {Op::shiftRight, "0x1ffffffff", "33", "0x0"},
        {Op::shiftRight, "0x1ffffffff", "32", "0x1"},
        {Op::shiftRight, "0x100000000ffffffff", "34", "0x40000000"},
        {Op::shiftRight, "0x123456789abcdef0123", "40", "0x123456789"},
        {Op::shiftRight, "0x10000000000000000", "64", "0x1"},
        {Op::shiftRight, "-0x80000000", "-1", "-0x100000000"},
        {Op::shiftRight, "7", "0", "0x7"},
    };
    for (const ArithmeticCase& c : cases) {
        Number x(c.x), y(c.y);
        ASSERT_EQ(1, apply(c.op, &x, &y)) << c.x << " op " << static_cast<int>(c.op) << " " << c.y;
        EXPECT_EQ(c.expected, hexOf(&x)) << c.x << " op " << static_cast<int>(c.op) << " " << c.y;
        // expectValid checks the representation after each operation, for example that a zero
        // result such as 5 + -5 has sign 0.
        expectValid(&x);
    }
}

// -0x123456789 has 33 bits, so shifting it right by 33 clears every bit. The result must be a true
// zero with sign 0 and no limbs in use, not a negative zero.
TEST(BigNumber, ShiftRightOfANegativeNumberToNothingGivesZero) {
    Number x("-0x123456789");
    ASSERT_EQ(1, shiftRight(&x, bitLength(&x)));
    EXPECT_EQ(0, x.sign);
    EXPECT_EQ(0, x.used);
}

// x is both target and operand. Doubling 2^64 - 1 carries into a third limb while the operand is
// the same array, giving 0x1fffffffffffffffe, and subtracting x from itself then gives zero.
TEST(BigNumber, AddAndSubtractAcceptTheTargetAsOperand) {
    Number x("0xffffffffffffffff");
    ASSERT_EQ(1, add(&x, &x));
    EXPECT_EQ("0x1fffffffffffffffe", hexOf(&x));
    ASSERT_EQ(1, subtract(&x, &x));
    EXPECT_EQ("0x0", hexOf(&x));
    expectValid(&x);
}

// The limbs {0, 1} hold 2^32, and the results show the record's value is -2^32. 5 - (-2^32) =
// 0x100000005, and that times -2^32 is -0x10000000500000000. The operand is only read, so its
// static array must keep its limbs and bitLength still reports 33.
TEST(BigNumber, ReadOnlyOperandMayUseConstantLimbs) {
    static const uint32_t LIMBS[] = {0, 1};  // 2^32
    BigNumber constant = {const_cast<uint32_t*>(LIMBS), 2, 2, -1, -1};
    Number x("5");
    ASSERT_EQ(1, subtract(&x, &constant));
    EXPECT_EQ("0x100000005", hexOf(&x));
    ASSERT_EQ(1, multiply(&x, &constant));
    EXPECT_EQ("-0x10000000500000000", hexOf(&x));
    EXPECT_EQ(33, bitLength(&constant));
    EXPECT_EQ(0u, LIMBS[0]);
}

// --- Limb routines -------------------------------------------------------------

TEST(BigNumberLimbs, BitLengthOfWord) {
    // The result is the position of the highest set bit plus one, and 0 for 0; for example 5 = 101
    // gives 3.
    const struct {
        uint32_t word;
        int32_t bits;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 3}, {0x7FFFFFFFu, 31}, {0x80000000u, 32}, {0xFFFFFFFFu, 32}};
    for (const auto& c : cases) EXPECT_EQ(c.bits, bitLengthOfWord(c.word)) << c.word;
}

// compareLimbs compares the first n limbs starting from the highest. With n = 2 the top limbs 1 <
// 2 decide, and with n = 0 nothing is compared and the result is 0.
TEST(BigNumberLimbs, CompareLimbsFromTheTop) {
    const uint32_t low[] = {5, 1};
    const uint32_t high[] = {0, 2};
    EXPECT_EQ(0, compareLimbs(low, high, 0));
    EXPECT_EQ(1, compareLimbs(low, high, 1));  // only the low limbs: 5 > 0
    EXPECT_EQ(-1, compareLimbs(low, high, 2));
    EXPECT_EQ(0, compareLimbs(high, high, 2));
}

// Both routines shift bits within the limbs in use without changing used, and a count of 0 or -1
// leaves the value as it was. 0x180000001 << 3 = 0xc00000008 still fits two limbs, and then >> 4
// gives 0xc0000000 with a zero top limb.
TEST(BigNumberLimbs, ShiftLimbsKeepTheLengthAndIgnoreNonPositiveCounts) {
    Number x("0x180000001");
    shiftLimbsLeft(&x, 0);
    shiftLimbsRight(&x, -1);
    EXPECT_EQ("0x180000001", hexOf(&x));
    shiftLimbsLeft(&x, 3);
    EXPECT_EQ(2, x.used);
    EXPECT_EQ("0xc00000008", hexOf(&x));
    shiftLimbsRight(&x, 4);
    EXPECT_EQ(2, x.used);
    EXPECT_EQ(0u, x.limbs[1]);  // left unnormalised for the caller
}

// divideByLimb divides the magnitude in place by one limb and returns the remainder. 2^32 / 6
// leaves the quotient's zero top limb in use, and on the one-limb number 7 / 2 = 3 remainder 1,
// then 3 / 5 = 0 remainder 3.
TEST(BigNumberLimbs, DivideByLimbReturnsTheRemainder) {
    Number x("0x100000000"), small("7");
    EXPECT_EQ(4u, divideByLimb(&x, 6));  // 2^32 = 6 * 715827882 + 4
    EXPECT_EQ(2, x.used);
    EXPECT_EQ(0u, x.limbs[1]);
    EXPECT_EQ(715827882u, x.limbs[0]);
    EXPECT_EQ(1u, divideByLimb(&small, 2));
    EXPECT_EQ(3u, small.limbs[0]);
    EXPECT_EQ(3u, divideByLimb(&small, 5));
    EXPECT_EQ(0, small.used);  // a one-limb quotient of 0 leaves no limb in use
    EXPECT_EQ(1, small.sign);  // the sign is the caller's to fix
}

// --- Storage growth ----------------------------------------------------------

TEST(BigNumber, EnsureCapacityGrowsInStepsOfEight) {
    // Requests round up to a multiple of eight limbs and never shrink the array. 9 gives 16 and 17
    // gives 24, while 3, 8, 16 or 0 after a larger request keep the capacity.
    struct Step {
        int32_t request, capacity;
    } steps[] = {{1, 8}, {8, 8}, {3, 8}, {9, 16}, {16, 16}, {17, 24}, {0, 24}};
    Number x;
    for (const Step& step : steps) {
        ASSERT_EQ(1, ensureCapacity(&x, step.request));
        EXPECT_EQ(step.capacity, x.capacity) << "request " << step.request;
    }
    // Growing to 40 limbs must keep the limbs already in use.
    Number kept("0x123456789abcdef");
    ASSERT_EQ(1, ensureCapacity(&kept, 40));
    EXPECT_EQ("0x123456789abcdef", hexOf(&kept));
}

// Every x starts at capacity 8. 1 << 256 adds 8 limbs to 1, and 1 + 8 + 1 = 10 rounds up to 16; 1
// << 480 gives 1 + 15 + 1 = 17, which rounds to 24. 1 << 224 has 225 bits, which fit eight limbs,
// and is expected to stay at 8. 2^224 * 3 also fits eight limbs by value, yet 8 + 1 = 9 limbs is
// expected, not rounded up, while 2^64 * 3 needs 3 + 1 = 4 and stays at 8.
TEST(BigNumber, OperationsGrowByTheirOwnRules) {
    struct Case {
        Op op;
        const char* x;
        const char* y;
        int32_t capacity;
    } cases[] = {
        // A carry out of a full 8-limb array moves it to 16 limbs.
        {Op::add, "0xffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", "1", 16},
        // The longer operand sets the size of a fresh array: up8(11).
        {Op::add, "1", "0x100000000000000000000000000000000000000000000000000000000000000000000000000000000", 16},
        {Op::subtract, "1", "0x100000000000000000000000000000000000000000000000000000000000000000000000000000000", 16},
        // A left shift past the capacity: up8(used + added + 1).
        {Op::shiftLeft, "1", "256", 16},
        {Op::shiftLeft, "1", "480", 24},
        {Op::shiftLeft, "1", "224", 8},
        // A product that does not fit takes exactly used(x) + used(y) limbs.
        {Op::multiply, "0x100000000000000000000000000000000000000000000000000000000", "3", 9},
        {Op::multiply, "0x10000000000000000", "3", 8},
    };
    for (const Case& c : cases) {
        Number x(c.x), y(c.y);
        ASSERT_EQ(8, x.capacity);
        ASSERT_EQ(1, apply(c.op, &x, &y));
        EXPECT_EQ(c.capacity, x.capacity) << c.x << " op " << static_cast<int>(c.op) << " " << c.y;
        expectValid(&x);
    }
}

// Requests of INT32_MAX or MAX_LIMBS + 1 limbs fail. A left shift by INT32_MAX and a right shift
// by INT32_MIN, which turns into a left shift, fail as well. None of these failures may change the
// value, the array pointer or the capacity. A right shift by INT32_MAX succeeds and gives zero.
TEST(BigNumber, GrowthBeyondTheLimitFailsCleanly) {
    Number x("0x1234");
    uint32_t* limbs = x.limbs;
    EXPECT_EQ(0, ensureCapacity(&x, INT32_MAX));
    EXPECT_EQ(0, ensureCapacity(&x, MAX_LIMBS + 1));
    EXPECT_EQ(0, shiftLeft(&x, INT32_MAX));
    EXPECT_EQ(0, shiftRight(&x, INT32_MIN));
    EXPECT_EQ("0x1234", hexOf(&x));
    EXPECT_EQ(limbs, x.limbs);
    EXPECT_EQ(8, x.capacity);
    ASSERT_EQ(1, shiftRight(&x, INT32_MAX));
    EXPECT_EQ(1, isZero(&x));
}

// --- Failure guarantees ------------------------------------------------------

TEST(BigNumber, FailedAllocationsLeaveTheTargetUnchanged) {
    // Each case names, in its comment, the storage request it reaches. The expected texts are
    // empty because only the failure behaviour is examined here.
    const char* const wide = "0x100000000000000000000000000000000000000000000000000000000000000000000000000000000";
    const ArithmeticCase cases[] = {
        {Op::add, "0", "0x123456789", ""},   // copyFrom into a record without storage
        {Op::add, "1", wide, ""},            // fresh array for the longer operand
        {Op::add, "-1", wide, ""},           // fresh array for the larger magnitude
        {Op::subtract, "1", wide, ""},
        {Op::subtract, "0", "-0x123456789", ""},
        {Op::multiply, "0x100000000000000000000000000000000000000000000000000000000", "3", ""},
        {Op::multiply, "0x10000000000000000", "0x10000000000000000", ""},
        {Op::multiply, "1", wide, ""},
        {Op::shiftLeft, "0x12345678", "300", ""},
        {Op::shiftRight, "0x12345678", "-300", ""},
    };
    for (const ArithmeticCase& c : cases) {
        // Each case runs with sticky false and true, and the count failEachRequest returns must be
        // positive, so that the case really meets an allocation.
        for (bool sticky : {false, true}) {
            int32_t failures = failEachRequest<2>({c.x, c.y}, {0}, sticky,
                                              [&](Number* n) { return apply(c.op, &n[0], &n[1]); });
            EXPECT_GT(failures, 0) << c.x << " op " << static_cast<int>(c.op) << " " << c.y;
        }
    }
}

// Setting zero to -9, copying the wide value into 3's 8-limb array, and ensureCapacity(100) are
// each expected to report exactly one failure.
TEST(BigNumber, FailedSetIntAndCopyLeaveTheTargetUnchanged) {
    int32_t failures = failEachRequest<1>({"0"}, {0}, false, [](Number* n) { return setInt(&n[0], -9); });
    EXPECT_EQ(1, failures);
    failures = failEachRequest<2>({"3", "0x100000000000000000000000000000000000000000000000000000000000000000000000000000000"}, {0},
                                  false, [](Number* n) { return copyFrom(&n[0], &n[1]); });
    EXPECT_EQ(1, failures);
    failures = failEachRequest<1>({"3"}, {0}, false,
                                  [](Number* n) { return ensureCapacity(&n[0], 100); });
    EXPECT_EQ(1, failures);
}

// x fills all eight limbs with ones, so x + 1 carries out of the top limb and needs a larger
// array, and the first allocation request is made to fail. After x and one leave the inner scope,
// the allocator must count no live blocks.
TEST(BigNumber, FailedFinalCarryInOwnStorageLeaksNothing) {
    FailingAllocator allocator;
    {
        Number x("0xffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"), one("1");
        ASSERT_EQ(8, x.capacity);
        allocator.failAt(1);
        EXPECT_EQ(0, add(&x, &one));  // x's value is undefined now
    }
    EXPECT_EQ(0, allocator.liveBlocks());
}

}  // namespace
}  // namespace plinth::test
