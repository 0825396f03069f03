// Every BigNumber operation against GMP on random and structured operands of
// 1 to 70 limbs (all-ones limbs, long runs of ones and zeros, powers of two
// and their neighbours, small values, both signs). Each result is compared in
// value and sign and checked for a normalised representation (zero has sign 0
// and no limbs in use). The decimal and hex text shared with the tool is
// checked against GMP's on the way.
#if PLINTH_HAVE_GMP

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "plinth/bignum/big_number.h"
#include "tests/bignum/number.h"

namespace plinth::test {
namespace {

constexpr int32_t MAX_OPERAND_LIMBS = 70;

// An mpz_t that clears itself.
struct Mpz {
    mpz_t value;
    Mpz() { mpz_init(value); }
    ~Mpz() { mpz_clear(value); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    operator mpz_ptr() { return value; }
    operator mpz_srcptr() const { return value; }
};

void toMpz(mpz_ptr out, const BigNumber* x) {
    mpz_import(out, static_cast<size_t>(x->used), -1, sizeof(uint32_t), 0, 0, x->limbs);
    if (x->sign < 0) mpz_neg(out, out);
}

void fromMpz(BigNumber* x, mpz_srcptr value) {
    size_t count = (mpz_sizeinbase(value, 2) + 31) / 32;
    ASSERT_EQ(1, ensureCapacity(x, static_cast<int32_t>(count)));
    setZero(x);
    if (mpz_sgn(value) == 0) return;
    mpz_export(x->limbs, &count, -1, sizeof(uint32_t), 0, 0, value);
    x->used = static_cast<int32_t>(count);
    x->sign = mpz_sgn(value);
    x->bitLengthCache = -1;
}

std::string describe(mpz_srcptr value) {
    std::unique_ptr<char, decltype(&std::free)> text(mpz_get_str(nullptr, 16, value), &std::free);
    return text.get();
}

// x must be valid and equal `expected` in value and sign.
void expectEqual(mpz_srcptr expected, const BigNumber* x, const std::string& what) {
    expectValid(x);
    Mpz actual;
    toMpz(actual, x);
    EXPECT_EQ(0, mpz_cmp(expected, actual)) << what << ": expected " << describe(expected) << ", got "
                                            << describe(actual);
}

class Operands {
public:
    Operands() {
        gmp_randinit_default(state_);
        gmp_randseed_ui(state_, 20261215);
    }
    ~Operands() { gmp_randclear(state_); }

    unsigned long below(unsigned long n) { return gmp_urandomm_ui(state_, n); }

    // One operand of 1 to maxLimbs limbs (or a small value), either sign.
    void next(mpz_ptr out, int32_t maxLimbs = MAX_OPERAND_LIMBS) {
        unsigned long limbs = 1 + below(static_cast<unsigned long>(maxLimbs));
        unsigned long bits = 1 + below(limbs * 32);
        switch (below(6)) {
        case 0: mpz_urandomb(out, state_, limbs * 32); break;
        case 1: mpz_rrandomb(out, state_, bits); break;  // long runs of ones and zeros
        case 2:                                           // all-ones limbs
            mpz_set_ui(out, 0);
            mpz_setbit(out, limbs * 32);
            mpz_sub_ui(out, out, 1);
            break;
        case 3:  // a power of two or a neighbour
            mpz_set_ui(out, 0);
            mpz_setbit(out, bits - 1);
            if (below(3) == 0) mpz_add_ui(out, out, 1);
            else if (below(2) == 0) mpz_sub_ui(out, out, 1);
            break;
        case 4: mpz_set_ui(out, below(4)); break;
        default: mpz_urandomb(out, state_, bits); break;
        }
        if (below(2) == 0) mpz_neg(out, out);
    }

private:
    gmp_randstate_t state_;
};

TEST(GmpDifferential, QueriesAndText) {
    Operands operands;
    for (int round = 0; round < 2000; ++round) {
        Mpz a, b;
        operands.next(a);
        operands.next(b);
        Number x, y;
        fromMpz(&x, a);
        fromMpz(&y, b);
        std::string what = describe(a) + " vs " + describe(b);
        auto sign = [](int value) { return (value > 0) - (value < 0); };
        EXPECT_EQ(sign(mpz_cmp(a, b)), compare(&x, &y)) << what;
        EXPECT_EQ(sign(mpz_cmpabs(a, b)), compareMagnitude(&x, &y)) << what;
        EXPECT_EQ(mpz_cmp(a, b) == 0, equals(&x, &y) == 1) << what;
        int32_t bits = mpz_sgn(a.value) == 0 ? 0 : static_cast<int32_t>(mpz_sizeinbase(a, 2));
        EXPECT_EQ(bits, bitLength(&x)) << what;
        EXPECT_EQ(mpz_odd_p(a.value) != 0, isOdd(&x) == 1) << what;
        auto bit = static_cast<int32_t>(operands.below(static_cast<unsigned long>(bits) + 40));
        Mpz magnitude;
        mpz_abs(magnitude, a);
        EXPECT_EQ(mpz_tstbit(magnitude, static_cast<mp_bitcnt_t>(bit)), testBit(&x, bit)) << what << " bit " << bit;

        // Text round trips through decimal and hex.
        std::unique_ptr<char, decltype(&std::free)> decimal(mpz_get_str(nullptr, 10, a), &std::free);
        EXPECT_EQ(decimal.get(), decimalOf(&x));
        std::string hex = hexOf(&x);
        EXPECT_EQ(describe(a), (mpz_sgn(a.value) < 0 ? "-" : "") + hex.substr(mpz_sgn(a.value) < 0 ? 3 : 2)) << what;
        Number parsedDecimal(decimal.get()), parsedHex(hex.c_str());
        expectEqual(a, &parsedDecimal, "decimal " + what);
        expectEqual(a, &parsedHex, "hex " + what);
    }
}

TEST(GmpDifferential, AddSubtractMultiply) {
    Operands operands;
    for (int round = 0; round < 2000; ++round) {
        Mpz a, b, expected;
        operands.next(a);
        operands.next(b);
        Number y;
        fromMpz(&y, b);
        std::string what = describe(a) + " and " + describe(b);
        {
            Number x;
            fromMpz(&x, a);
            ASSERT_EQ(1, add(&x, &y));
            mpz_add(expected, a, b);
            expectEqual(expected, &x, "add " + what);
        }
        {
            Number x;
            fromMpz(&x, a);
            ASSERT_EQ(1, subtract(&x, &y));
            mpz_sub(expected, a, b);
            expectEqual(expected, &x, "subtract " + what);
        }
        {
            Number x;
            fromMpz(&x, a);
            ASSERT_EQ(1, multiply(&x, &y));
            mpz_mul(expected, a, b);
            expectEqual(expected, &x, "multiply " + what);
        }
        {
            // The operand is the number itself.
            Number x;
            fromMpz(&x, a);
            ASSERT_EQ(1, add(&x, &x));
            mpz_add(expected, a, a);
            expectEqual(expected, &x, "double " + what);
        }
    }
}

TEST(GmpDifferential, Shifts) {
    Operands operands;
    for (int round = 0; round < 3000; ++round) {
        Mpz a, expected;
        operands.next(a);
        auto count = static_cast<int32_t>(operands.below(MAX_OPERAND_LIMBS * 32 + 100));
        if (operands.below(4) == 0) count = 32 * static_cast<int32_t>(operands.below(MAX_OPERAND_LIMBS + 2));
        bool left = operands.below(2) == 0;
        bool negativeCount = operands.below(4) == 0;
        Number x;
        fromMpz(&x, a);
        int32_t n = negativeCount ? -count : count;
        ASSERT_EQ(1, left ? shiftLeft(&x, n) : shiftRight(&x, n));
        // Shifting right truncates the magnitude toward zero.
        if (left != negativeCount) mpz_mul_2exp(expected, a, static_cast<mp_bitcnt_t>(count));
        else mpz_tdiv_q_2exp(expected, a, static_cast<mp_bitcnt_t>(count));
        expectEqual(expected, &x, describe(a) + (left ? " << " : " >> ") + std::to_string(n));
    }
}

TEST(GmpDifferential, Divide) {
    Operands operands;
    for (int round = 0; round < 3000; ++round) {
        Mpz a, b, q, r;
        operands.next(a);
        operands.next(b);
        if (mpz_sgn(b.value) == 0) mpz_set_si(b, round % 2 == 0 ? 1 : -3);
        // Dividends near a multiple of the divisor bring out the rare
        // estimate corrections.
        if (round % 5 == 0) {
            mpz_mul(a, a, b);
            if (round % 10 == 0) mpz_sub_ui(a, a, 1);
        }
        Number x, y, remainder;
        fromMpz(&x, a);
        fromMpz(&y, b);
        std::string what = describe(a) + " / " + describe(b);
        ASSERT_EQ(1, divide(&x, &y, &remainder)) << what;
        mpz_tdiv_qr(q, r, a, b);
        expectEqual(q, &x, "quotient of " + what);
        expectEqual(r, &remainder, "remainder of " + what);
        // dividend = quotient * divisor + remainder, |remainder| < |divisor|
        Number rebuilt;
        ASSERT_EQ(1, copyFrom(&rebuilt, &x));
        ASSERT_EQ(1, multiply(&rebuilt, &y));
        ASSERT_EQ(1, add(&rebuilt, &remainder));
        expectEqual(a, &rebuilt, "rebuilt " + what);
        EXPECT_LT(compareMagnitude(&remainder, &y), 0) << what;
    }
}

// modPow's signs: |b|^e mod |m|, negative for negative b and odd e; e = 0
// gives 1 whatever the modulus.
void expectedPower(mpz_ptr out, mpz_srcptr b, mpz_srcptr e, mpz_srcptr m) {
    if (mpz_sgn(e) == 0) {
        mpz_set_ui(out, 1);
        return;
    }
    Mpz base, modulus;
    mpz_abs(base, b);
    mpz_abs(modulus, m);
    mpz_powm(out, base, e, modulus);
    if (mpz_sgn(b) < 0 && mpz_odd_p(e)) mpz_neg(out, out);
}

TEST(GmpDifferential, ModPow) {
    Operands operands;
    for (int round = 0; round < 600; ++round) {
        Mpz b, e, m, expected;
        operands.next(b);
        operands.next(m);
        // Mostly short exponents, so that many moduli fit the time; every
        // tenth is as long as the modulus may be.
        operands.next(e, round % 10 == 0 ? 8 : 1);
        mpz_abs(e, e);
        if (round % 10 != 0 && operands.below(2) == 0) mpz_tdiv_q_2exp(e, e, 16);
        Number x, exponent, modulus;
        fromMpz(&x, b);
        fromMpz(&exponent, e);
        fromMpz(&modulus, m);
        std::string what = describe(b) + " ^ " + describe(e) + " mod " + describe(m);
        if (mpz_sgn(m.value) == 0) {
            EXPECT_EQ(0, modPow(&x, &exponent, &modulus)) << what;
            continue;
        }
        ASSERT_EQ(1, modPow(&x, &exponent, &modulus)) << what;
        expectedPower(expected, b, e, m);
        expectEqual(expected, &x, what);
        expectEqual(e, &exponent, "exponent kept: " + what);
        expectEqual(m, &modulus, "modulus kept: " + what);
    }
}

TEST(GmpDifferential, ModInverse) {
    Operands operands;
    for (int round = 0; round < 400; ++round) {
        Mpz a, m, expected;
        operands.next(a, 24);
        operands.next(m, 24);
        if (round % 2 == 0) mpz_abs(a, a);
        if (round % 4 != 3) mpz_abs(m, m);
        Number x, modulus;
        fromMpz(&x, a);
        fromMpz(&modulus, m);
        std::string what = describe(a) + " mod " + describe(m);
        // The inverse exists for a > 0 and m >= 2 that share no factor.
        bool exists = mpz_sgn(a.value) > 0 && mpz_cmp_ui(m.value, 2) >= 0 && mpz_invert(expected, a, m) != 0;
        EXPECT_EQ(exists ? 1 : 0, modInverse(&x, &modulus)) << what;
        expectEqual(exists ? expected : a, &x, what);
    }
}

}  // namespace
}  // namespace plinth::test

#endif  // PLINTH_HAVE_GMP
