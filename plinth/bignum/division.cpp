// BigNumber division with remainder (short division by one limb, Knuth's
// Algorithm D otherwise), modular powers and modular inverses.
#include <cstring>

#include "plinth/bignum/big_number.h"
#include "plinth/bignum/limbs.h"
#include "plinth/core/memory.h"

namespace plinth {

namespace {

constexpr uint64_t WORD_LIMIT = uint64_t{1} << 32;

uint32_t lowWord(uint64_t value) { return static_cast<uint32_t>(value); }

// Two limbs as one 64-bit number.
uint64_t joinWords(uint32_t high, uint32_t low) { return (static_cast<uint64_t>(high) << 32) | low; }

// The divisor's top limb, with bit 31 set, and its reciprocal
// floor((2^64 - 1) / top) - 2^32, which turns each 64-by-32-bit division by
// it into two multiplications (Moller and Granlund, "Improved division by
// invariant integers"): the hardware divide would otherwise cost as much as a
// good part of a row of the multiply-subtract.
struct DivisorTop {
    uint32_t high;
    uint32_t reciprocal;
};

DivisorTop divisorTop(uint32_t high) {
    return {high, lowWord(UINT64_MAX / high - WORD_LIMIT)};
}

// The exact quotient of (nh * 2^32 + nm) / top.high for nh < top.high, with
// the remainder in *remainder.
uint32_t divideTwoByOne(uint32_t nh, uint32_t nm, DivisorTop top, uint32_t* remainder) {
    uint64_t estimate = static_cast<uint64_t>(top.reciprocal) * nh + joinWords(nh, nm);
    uint32_t quotient = static_cast<uint32_t>(estimate >> 32) + 1;
    uint32_t rest = nm - quotient * top.high;
    if (rest > lowWord(estimate)) {
        --quotient;
        rest += top.high;
    }
    if (rest >= top.high) {
        ++quotient;
        rest -= top.high;
    }
    *remainder = rest;
    return quotient;
}

// The estimate of one quotient limb from the window's top limbs nh, nm, nl
// and the divisor's top limbs dh (bit 31 set), dl: at most 2 above the true
// limb, usually exact.
uint32_t estimateQuotientLimb(uint32_t nh, uint32_t nm, uint32_t nl, DivisorTop dh, uint32_t dl) {
    uint64_t qhat;
    uint64_t rhat;
    if (nh == dh.high) {
        qhat = WORD_LIMIT - 1;
        rhat = static_cast<uint64_t>(nh) + nm;
        // A remainder of 2^32 or more makes the correction test pointless.
        if (rhat >= WORD_LIMIT) return lowWord(qhat);
    } else {
        // nh < dh, so the quotient fits one limb.
        uint32_t remainder;
        qhat = divideTwoByOne(nh, nm, dh, &remainder);
        rhat = remainder;
        if (qhat == 0) return 0;
    }
    if (qhat * dl > joinWords(lowWord(rhat), nl)) {
        --qhat;
        rhat += dh.high;
        if (rhat < WORD_LIMIT && qhat * dl > joinWords(lowWord(rhat), nl)) --qhat;
    }
    return lowWord(qhat);
}

// One limb of a multiply-subtract: *limb -= the low word of qhat * divisor
// plus the running carry, keeping the product's carry and the subtraction's
// borrow (0 or 1) apart, as two chains the processor can overlap.
inline void subtractProductLimb(uint32_t* limb, uint32_t divisor, uint32_t qhat, uint64_t* carry,
                                uint64_t* borrow) {
    uint64_t product = static_cast<uint64_t>(qhat) * divisor + *carry;
    *carry = product >> 32;
    uint64_t difference = static_cast<uint64_t>(*limb) - lowWord(product) - *borrow;
    *limb = lowWord(difference);
    *borrow = difference >> 63;
}

// window[0 .. n) -= qhat * d for n >= 2; returns the high word still to be
// taken from the limb above the window (it fits 32 bits).
//
// This loop is where division spends its time, and one carry chain through
// all n limbs is its limit. So the lower and upper halves run side by side,
// each with its own carry and borrow; what the lower half still owes (below
// 2^32) is then taken from the upper half, where its borrow rarely travels
// past the first limb. The result is the same as one pass from the bottom.
uint64_t multiplySubtract(uint32_t* window, const uint32_t* d, int32_t n, uint32_t qhat) {
    int32_t half = n / 2;
    uint32_t* upper = window + half;
    const uint32_t* upperDivisor = d + half;
    uint64_t lowCarry = 0, lowBorrow = 0, highCarry = 0, highBorrow = 0;
    for (int32_t i = 0; i < half; ++i) {
        subtractProductLimb(&window[i], d[i], qhat, &lowCarry, &lowBorrow);
        subtractProductLimb(&upper[i], upperDivisor[i], qhat, &highCarry, &highBorrow);
    }
    int32_t upperCount = n - half;
    if (upperCount > half) subtractProductLimb(&upper[half], upperDivisor[half], qhat, &highCarry, &highBorrow);

    uint64_t difference = static_cast<uint64_t>(upper[0]) - (lowCarry + lowBorrow);
    upper[0] = lowWord(difference);
    uint64_t borrow = difference >> 63;
    for (int32_t i = 1; borrow != 0 && i < upperCount; ++i) {
        difference = static_cast<uint64_t>(upper[i]) - 1;
        upper[i] = lowWord(difference);
        borrow = difference >> 63;
    }
    return highCarry + highBorrow + borrow;
}

// window[0 .. n) += d, dropping the final carry.
void addBack(uint32_t* window, const uint32_t* d, int32_t n) {
    uint64_t carry = 0;
    for (int32_t i = 0; i < n; ++i) {
        uint64_t sum = static_cast<uint64_t>(window[i]) + d[i] + carry;
        window[i] = lowWord(sum);
        carry = sum >> 32;
    }
}

// One step of Algorithm D: divides the n + 1 limbs at `window` by the n limbs
// of d, leaves the remainder in the window's low n limbs (its top limb 0) and
// returns the quotient limb.
uint32_t divideWindow(uint32_t* window, const uint32_t* d, int32_t n, DivisorTop dh) {
    uint32_t nh = window[n];
    uint32_t qhat = estimateQuotientLimb(nh, window[n - 1], window[n - 2], dh, d[n - 2]);
    if (qhat == 0) return 0;
    window[n] = 0;
    uint64_t borrow = multiplySubtract(window, d, n, qhat);
    if (borrow > nh) {
        // The estimate was one too large: the window went negative.
        addBack(window, d, n);
        --qhat;
    }
    return qhat;
}

// Knuth's Algorithm D for |x| > |y| and y of two limbs or more; s is x's sign.
// Allocates everything before x is touched, so that a failure keeps x.
int32_t divideLong(BigNumber* x, const BigNumber* y, BigNumber* r, int32_t s) {
    int32_t n = y->used;
    int32_t quotientLength = x->used - n + 1;
    if (!ensureCapacity(r, x->used + 1)) return 0;
    uint32_t* quotient = allocateLimbs(quotientLength);
    if (quotient == nullptr) return 0;
    std::memset(quotient, 0, static_cast<size_t>(quotientLength) * sizeof(uint32_t));

    // Normalise so that the divisor's top limb has bit 31 set.
    int32_t shift = 32 - bitLengthOfWord(y->limbs[n - 1]);
    BigNumber shifted;
    init(&shifted);
    const uint32_t* d = y->limbs;
    if (shift > 0) {
        if (!copyFrom(&shifted, y)) {
            memFree(quotient);
            return 0;
        }
        shiftLimbsLeft(&shifted, shift);
        d = shifted.limbs;
    }
    std::memcpy(r->limbs, x->limbs, static_cast<size_t>(x->used) * sizeof(uint32_t));
    r->used = x->used;
    r->sign = 1;
    invalidateCache(r);
    shiftLeft(r, shift);  // r has room for the extra limb: this cannot fail
    if (r->used == x->used) r->limbs[r->used++] = 0;

    DivisorTop dh = divisorTop(d[n - 1]);
    for (int32_t j = 0; j < quotientLength; ++j) {
        uint32_t* window = r->limbs + (r->used - j - 1 - n);
        quotient[quotientLength - 1 - j] = divideWindow(window, d, n, dh);
    }
    release(&shifted);

    // Only the low n limbs of r can still be non-zero.
    r->used = n;
    normalize(r);
    invalidateCache(r);
    shiftRight(r, shift);
    if (r->sign != 0) r->sign = s;

    adoptLimbs(x, quotient, quotientLength);
    x->used = quotientLength;
    x->sign = s * y->sign;
    normalize(x);
    invalidateCache(x);
    return 1;
}

// x = x mod |m| through a temporary quotient; x's value is undefined on failure.
int32_t reduce(BigNumber* x, const BigNumber* m, BigNumber* scratch) {
    if (!divide(x, m, scratch)) return 0;
    exchange(x, scratch);
    return 1;
}

// The loop of modPow over the bits of e above bit 0: `square` holds b^(2^i)
// mod |m| and `result` the product of the powers taken so far.
int32_t squareAndMultiply(BigNumber* result, BigNumber* square, BigNumber* e, const BigNumber* m) {
    BigNumber scratch;
    init(&scratch);
    int32_t ok = 1;
    int32_t bits = bitLength(e);
    for (int32_t i = 1; ok && i < bits; ++i) {
        ok = copyFrom(&scratch, square) && multiply(&scratch, square) && divide(&scratch, m, square);
        if (ok && testBit(e, i)) {
            ok = multiply(result, square);
            if (ok && compareMagnitude(result, m) >= 0) ok = reduce(result, m, &scratch);
        }
    }
    release(&scratch);
    return ok;
}

// The extended Euclidean loop of modInverse on u = a mod m and v = m: leaves
// gcd(a, m) in u and in inverse the cofactor of a, up to the sign parity
// it fixes before returning.
int32_t euclid(BigNumber* u, BigNumber* v, BigNumber* inverse, const BigNumber* m) {
    BigNumber quotient, remainder, previous;
    init(&quotient);
    init(&remainder);
    init(&previous);
    // c0 (previous) and c1 (inverse) with the parity p of the passes.
    int32_t ok = setInt(&previous, 1);
    setZero(inverse);
    int32_t parity = 1;
    while (ok) {
        ok = copyFrom(&quotient, u) && divide(&quotient, v, &remainder);
        if (!ok) break;
        exchange(u, v);
        exchange(v, &remainder);
        // t = q * c1 + c0; (c0, c1) = (c1, t)
        ok = multiply(&quotient, inverse) && add(&quotient, &previous);
        if (!ok) break;
        exchange(&previous, inverse);
        exchange(inverse, &quotient);
        parity = -parity;
        if (isZero(v)) break;
    }
    // The cofactor now is c0; with an odd number of passes it counts as -c0.
    if (ok && parity < 0) {
        ok = subtract(&previous, m);
        negate(&previous);
    }
    if (ok) exchange(inverse, &previous);
    release(&quotient);
    release(&remainder);
    release(&previous);
    return ok;
}

}  // namespace

uint32_t divideByLimb(BigNumber* x, uint32_t d) {
    uint32_t remainder;
    if (x->used == 1) {
        uint32_t limb = x->limbs[0];
        uint32_t quotient = limb / d;
        remainder = limb - quotient * d;
        x->limbs[0] = quotient;
        x->used = quotient != 0 ? 1 : 0;
    } else {
        uint64_t rest = 0;
        for (int32_t i = x->used - 1; i >= 0; --i) {
            uint64_t numerator = (rest << 32) | x->limbs[i];
            x->limbs[i] = lowWord(numerator / d);
            rest = numerator % d;
        }
        remainder = lowWord(rest);
    }
    invalidateCache(x);
    return remainder;
}

int32_t divide(BigNumber* x, const BigNumber* y, BigNumber* r) {
    if (y->sign == 0) return 0;
    int32_t s = x->sign;
    if (s == 0 || isMagnitudeOne(y)) {
        setZero(r);
        x->sign = s * y->sign;
        return 1;
    }
    int32_t order = compareMagnitude(x, y);
    if (order < 0) {
        if (!copyFrom(r, x)) return 0;
        setZero(x);
        return 1;
    }
    if (order == 0) {
        setZero(r);
        x->limbs[0] = 1;
        x->used = 1;
        x->sign = s * y->sign;
        invalidateCache(x);
        return 1;
    }
    if (y->used > 1) return divideLong(x, y, r, s);

    if (!ensureCapacity(r, 1)) return 0;
    uint32_t remainder = divideByLimb(x, y->limbs[0]);
    if (remainder != 0) {
        r->limbs[0] = remainder;
        r->used = 1;
        r->sign = s;
        invalidateCache(r);
    } else {
        setZero(r);
    }
    x->sign = s * y->sign;
    normalize(x);
    return 1;
}

int32_t modPow(BigNumber* b, BigNumber* e, const BigNumber* m) {
    int32_t resultSign = isEven(e) ? 1 : b->sign;
    if (b->sign < 0) b->sign = 1;
    BigNumber square, result, scratch;
    init(&square);
    init(&result);
    init(&scratch);
    int32_t ok = 1;
    if (compareMagnitude(b, m) >= 0) ok = reduce(b, m, &scratch);
    ok = ok && copyFrom(&square, b) && (isOdd(e) ? copyFrom(&result, b) : setInt(&result, 1)) &&
         squareAndMultiply(&result, &square, e, m);
    if (ok) {
        exchange(b, &result);
        if (b->sign != 0) b->sign = resultSign;
    }
    release(&square);
    release(&result);
    release(&scratch);
    return ok;
}

int32_t modInverse(BigNumber* a, const BigNumber* m) {
    if (a->sign <= 0 || m->sign <= 0) return 0;
    if (m->used == 1 && m->limbs[0] < 2) return 0;
    if (isEven(a) && isEven(m)) return 0;
    BigNumber u, v, inverse, scratch;
    init(&u);
    init(&v);
    init(&inverse);
    init(&scratch);
    int32_t ok = copyFrom(&u, a) && reduce(&u, m, &scratch) && copyFrom(&v, m) &&
                 euclid(&u, &v, &inverse, m) && isMagnitudeOne(&u) &&
                 reduce(&inverse, m, &scratch);
    if (ok) exchange(a, &inverse);
    release(&u);
    release(&v);
    release(&inverse);
    release(&scratch);
    return ok;
}

}  // namespace plinth
