// Test helpers for BigNumber: a record that releases itself, numbers written
// as decimal or hex text, and a check of the representation's invariants.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "plinth/bignum/big_number.h"
#include "tests/support/failing_allocator.h"
#include "tools/plinth/bignum_text.h"

namespace plinth::test {

// A BigNumber owned by the test, usable wherever a BigNumber* is expected:
// Number x("-0x1f"); add(&x, &y);
struct Number : BigNumber {
    Number() { init(this); }
    explicit Number(const char* text) {
        init(this);
        EXPECT_EQ(tool::ParseResult::ok, tool::parseBigNumber(this, text)) << text;
    }
    ~Number() { release(this); }
    Number(const Number&) = delete;
    Number& operator=(const Number&) = delete;
};

inline std::string hexOf(const BigNumber* x) { return tool::formatHex(x); }

inline std::string decimalOf(const BigNumber* x) {
    std::string text;
    EXPECT_TRUE(tool::formatDecimal(x, &text));
    return text;
}

// What every public operation must leave behind: a normalised number whose
// sign agrees with its length and whose bit-length cache is unset or right.
inline void expectValid(const BigNumber* x) {
    ASSERT_GE(x->used, 0);
    ASSERT_LE(x->used, x->capacity);
    ASSERT_TRUE(x->sign == -1 || x->sign == 0 || x->sign == 1);
    ASSERT_EQ(x->used == 0, x->sign == 0);
    if (x->used > 0) {
        ASSERT_NE(0u, x->limbs[x->used - 1]) << "top limb is zero";
    }
    if (x->bitLengthCache >= 0) {
        BigNumber copy = *x;
        copy.bitLengthCache = -1;
        ASSERT_EQ(bitLength(&copy), x->bitLengthCache);
    }
}

// Runs `operation` on N fresh numbers parsed from `texts` with the 1st, 2nd,
// ... request failing (and every later one when `sticky`), until it succeeds.
// A failed run must return 0 and leave the numbers at the indices `kept`
// exactly as they were; no run may leak. Returns the number of failed runs.
template <size_t N, typename Operation>
int32_t failEachRequest(const char* const (&texts)[N], std::initializer_list<size_t> kept, bool sticky,
                        Operation operation) {
    for (int32_t n = 1;; ++n) {
        FailingAllocator allocator;
        bool failed;
        {
            Number numbers[N];
            BigNumber before[N];
            std::string valueBefore[N];
            for (size_t i = 0; i < N; ++i) {
                EXPECT_EQ(tool::ParseResult::ok, tool::parseBigNumber(&numbers[i], texts[i]));
                before[i] = numbers[i];
                valueBefore[i] = hexOf(&numbers[i]);
            }
            allocator.failAt(n, sticky);
            int32_t result = operation(numbers);
            failed = allocator.failed();
            allocator.failAt(0);
            if (failed) {
                EXPECT_EQ(0, result) << "request " << n;
                for (size_t i : kept) {
                    EXPECT_EQ(valueBefore[i], hexOf(&numbers[i])) << "request " << n;
                    EXPECT_EQ(before[i].limbs, numbers[i].limbs) << "request " << n;
                    EXPECT_EQ(before[i].capacity, numbers[i].capacity) << "request " << n;
                    expectValid(&numbers[i]);
                }
            } else {
                EXPECT_EQ(1, result);
            }
        }
        EXPECT_EQ(0, allocator.liveBlocks()) << "request " << n;
        if (!failed) return n - 1;
    }
}

}  // namespace plinth::test
