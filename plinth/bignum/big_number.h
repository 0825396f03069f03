// BigNumber: the library's arbitrary-precision signed integer, a sign and a
// magnitude of 32-bit limbs. Records belong to the caller; every operation
// writes its first argument and only reads the others (add(x, y) is x += y).
// Operations that may allocate return 1, or 0 when an allocation fails.
//
// There is no text form here: callers build numbers from setInt, shiftLeft and
// add. Nothing checks for null records.
#pragma once

#include <cstdint>

namespace plinth {

struct BigNumber {
    uint32_t* limbs;         // magnitude, least significant limb first; owned
    int32_t used;            // limbs in the magnitude; 0 for zero, else the top one is non-zero
    int32_t capacity;        // limbs allocated at `limbs`
    int32_t sign;            // -1, 0 or +1
    int32_t bitLengthCache;  // the last bitLength, or -1 since the last change
};

// A number read only (a divisor, a modulus) may be a static record whose limbs
// point at a constant array; only its bitLengthCache is ever written.

// --- Life cycle and assignment -------------------------------------------

// Zero, owning no storage. Must precede any other use.
BigNumber* init(BigNumber* x);
// Frees the limbs; x is zero again and may be reused.
void release(BigNumber* x);
// Room for at least n limbs, grown in steps of 8; 0 with x unchanged on failure.
int32_t ensureCapacity(BigNumber* x, int32_t n);
// 0 with x unchanged when the limb cannot be allocated.
int32_t setInt(BigNumber* x, int32_t v);
// Copies value and bit-length cache; 0 with dst unchanged on failure.
int32_t copyFrom(BigNumber* dst, const BigNumber* src);
// Keeps the storage.
void setZero(BigNumber* x);
void negate(BigNumber* x);

// --- Queries (none allocates) --------------------------------------------

int32_t isZero(const BigNumber* x);
int32_t isPositive(const BigNumber* x);
int32_t isOdd(const BigNumber* x);
// Zero is even.
int32_t isEven(const BigNumber* x);
// True for +1 and -1.
int32_t isMagnitudeOne(const BigNumber* x);
// Bit n (n >= 0) of the magnitude, also for negative x.
int32_t testBit(const BigNumber* x, int32_t n);
// Bits in the magnitude, 0 for zero; remembered in bitLengthCache.
int32_t bitLength(BigNumber* x);
// -1, 0 or +1 by signed value.
int32_t compare(const BigNumber* x, const BigNumber* y);
// -1, 0 or +1 by magnitude.
int32_t compareMagnitude(const BigNumber* x, const BigNumber* y);
// 1 when sign and magnitude are the same.
int32_t equals(const BigNumber* x, const BigNumber* y);

// --- Arithmetic -----------------------------------------------------------
// Each returns 1, or 0 when memory runs out (or the result would pass
// 2^31 - 1 bits); the target is then unchanged unless said otherwise.

// Magnitude times 2^n, sign kept; a negative n shifts right.
int32_t shiftLeft(BigNumber* x, int32_t n);
// Magnitude divided by 2^n, truncated toward zero; a negative n shifts left.
// Shifting right never allocates.
int32_t shiftRight(BigNumber* x, int32_t n);
// x = x + y. When the failure comes while appending a final carry limb in
// x's own storage, x's value is undefined and must be discarded.
int32_t add(BigNumber* x, const BigNumber* y);
// x = x - y, with the same exception as add.
int32_t subtract(BigNumber* x, const BigNumber* y);
// x = x * y (schoolbook); x and y must be different records.
int32_t multiply(BigNumber* x, const BigNumber* y);

// --- Division and modular arithmetic -------------------------------------

// x = x / y truncated toward zero, r = the remainder, which takes the sign of
// the dividend. x, y and r must be different records. 0 when y is zero
// (nothing changes) or memory runs out (x kept, r undefined).
int32_t divide(BigNumber* x, const BigNumber* y, BigNumber* r);
// b = b^e mod |m| for e >= 0, by square-and-multiply. The magnitude of the
// result is below |m| (e = 0 gives 1); the sign is b's for odd e, else +1.
// b, e and m must be different records. 0 when m is zero or memory runs out;
// b's value is then undefined, e and m are kept.
int32_t modPow(BigNumber* b, BigNumber* e, const BigNumber* m);
// a = the c with 0 < c < m and a * c = 1 (mod m). 0 with a unchanged when
// a <= 0, m < 2, both are even, they share a factor, or memory runs out.
int32_t modInverse(BigNumber* a, const BigNumber* m);

}  // namespace plinth
