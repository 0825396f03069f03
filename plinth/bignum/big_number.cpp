// BigNumber representation, comparison, shifts, addition, subtraction and
// multiplication, with the limb routines they share with division.
#include "plinth/bignum/big_number.h"

#include <bit>
#include <cstring>

#include "plinth/bignum/limbs.h"
#include "plinth/core/memory.h"

namespace plinth {

namespace {

constexpr int32_t LIMB_BITS = 32;

uint32_t lowWord(uint64_t value) { return static_cast<uint32_t>(value); }
uint32_t highWord(uint64_t value) { return static_cast<uint32_t>(value >> 32); }

size_t bytesOf(int64_t limbCount) { return static_cast<size_t>(limbCount) * sizeof(uint32_t); }

// Moves the `used` limbs up by `extra` positions into `out` (which may be x's
// own array) and zeroes the limbs below them.
void moveLimbsUp(const BigNumber* x, uint32_t* out, int32_t extra) {
    std::memmove(out + extra, x->limbs, bytesOf(x->used));
    std::memset(out, 0, bytesOf(extra));
}

// Drops the `count` lowest limbs.
void moveLimbsDown(BigNumber* x, int32_t count) {
    std::memmove(x->limbs, x->limbs + count, bytesOf(x->used - count));
    x->used -= count;
}

// The left shift by n > 0 bits, in 64 bits so that shiftRight(x, INT32_MIN)
// has a count to hand over.
int32_t shiftLeftBits(BigNumber* x, int64_t n) {
    if (x->sign == 0) return 1;
    int32_t freeBits = LIMB_BITS - bitLengthOfWord(x->limbs[x->used - 1]);
    if (n <= freeBits) {
        shiftLimbsLeft(x, static_cast<int32_t>(n));
    } else {
        int64_t wholeLimbs = n / LIMB_BITS;
        auto bits = static_cast<int32_t>(n % LIMB_BITS);
        int64_t extra = bits > freeBits ? wholeLimbs + 1 : wholeLimbs;
        int64_t newUsed = x->used + extra;
        if (newUsed > x->capacity) {
            int64_t capacity = roundUpToStep(newUsed + 1);
            uint32_t* fresh = allocateLimbs(capacity);
            if (fresh == nullptr) return 0;
            moveLimbsUp(x, fresh, static_cast<int32_t>(extra));
            adoptLimbs(x, fresh, static_cast<int32_t>(capacity));
        } else {
            moveLimbsUp(x, x->limbs, static_cast<int32_t>(extra));
        }
        x->used = static_cast<int32_t>(newUsed);
        if (bits > freeBits)
            shiftLimbsRight(x, LIMB_BITS - bits);
        else
            shiftLimbsLeft(x, bits);
    }
    invalidateCache(x);
    return 1;
}

// The right shift by n > 0 bits; it never allocates.
void shiftRightBits(BigNumber* x, int64_t n) {
    if (x->sign == 0) return;
    if (n >= bitLength(x)) {
        setZero(x);
        return;
    }
    int32_t topBits = bitLengthOfWord(x->limbs[x->used - 1]);
    if (n < topBits) {
        shiftLimbsRight(x, static_cast<int32_t>(n));
    } else {
        auto wholeLimbs = static_cast<int32_t>(n / LIMB_BITS);
        auto bits = static_cast<int32_t>(n % LIMB_BITS);
        if (bits < topBits) {
            moveLimbsDown(x, wholeLimbs);
            shiftLimbsRight(x, bits);
        } else {
            // The top limb is too short to give up `bits`: lift it to the top
            // of its limb first and drop one more limb.
            shiftLimbsLeft(x, LIMB_BITS - bits);
            moveLimbsDown(x, wholeLimbs + 1);
        }
    }
    invalidateCache(x);
}

// x = x + y for y of the opposite sign: the smaller magnitude comes off the
// larger, and x takes the sign of the larger.
int32_t addOppositeSigns(BigNumber* x, const BigNumber* y) {
    int32_t order = compareMagnitude(x, y);
    if (order == 0) {
        setZero(x);
        return 1;
    }
    if (order > 0) return subtractMagnitude(x, x->limbs, x->used, y->limbs, y->used);
    if (!subtractMagnitude(x, y->limbs, y->used, x->limbs, x->used)) return 0;
    negate(x);
    return 1;
}

// row[0 .. ub) += b * a, and row[ub] = the carry out.
void addRow(uint32_t* row, const uint32_t* b, int32_t ub, uint64_t a) {
    uint64_t carry = 0;
    // (2^32 - 1)^2 + 2 * (2^32 - 1) = 2^64 - 1: the sum cannot overflow.
    for (int32_t i = 0; i < ub; ++i) {
        uint64_t t = b[i] * a + row[i] + carry;
        row[i] = lowWord(t);
        carry = t >> 32;
    }
    row[ub] = lowWord(carry);
}

// row[0 .. ub + 1) += b * (a0 + a1 * 2^32), and row[ub + 1] = the carry out:
// two rows at once, position by position. Each row keeps its own carry, so
// the two carry chains run side by side instead of one after the other.
void addTwoRows(uint32_t* row, const uint32_t* b, int32_t ub, uint64_t a0, uint64_t a1) {
    uint64_t t0 = b[0] * a0 + row[0];
    row[0] = lowWord(t0);
    uint64_t carry0 = t0 >> 32;
    uint64_t carry1 = 0;
    for (int32_t i = 1; i < ub; ++i) {
        t0 = b[i] * a0 + row[i] + carry0;
        carry0 = t0 >> 32;
        uint64_t t1 = b[i - 1] * a1 + lowWord(t0) + carry1;
        row[i] = lowWord(t1);
        carry1 = t1 >> 32;
    }
    uint64_t t1 = b[ub - 1] * a1 + carry0 + carry1;
    row[ub] = lowWord(t1);
    row[ub + 1] = lowWord(t1 >> 32);
}

// out[0 .. ua + ub) = a * b, schoolbook, one row per limb of a; the rows are
// added in pairs.
void multiplyLimbs(uint32_t* out, const uint32_t* a, int32_t ua, const uint32_t* b, int32_t ub) {
    std::memset(out, 0, bytesOf(ub));
    int32_t j = 0;
    for (; j + 1 < ua; j += 2) addTwoRows(out + j, b, ub, a[j], a[j + 1]);
    if (j < ua) addRow(out + j, b, ub, a[j]);
}

}  // namespace

// --- Limb routines ---------------------------------------------------------

uint32_t* allocateLimbs(int64_t count) {
    if (count > MAX_LIMBS) return nullptr;
    return static_cast<uint32_t*>(memAlloc(static_cast<int32_t>(bytesOf(count))));
}

void adoptLimbs(BigNumber* x, uint32_t* limbs, int32_t capacity) {
    memFree(x->limbs);
    x->limbs = limbs;
    x->capacity = capacity;
}

void exchange(BigNumber* a, BigNumber* b) {
    BigNumber held = *a;
    *a = *b;
    *b = held;
}

int32_t bitLengthOfWord(uint32_t w) { return static_cast<int32_t>(std::bit_width(w)); }

void normalize(BigNumber* x) {
    while (x->used > 0 && x->limbs[x->used - 1] == 0) --x->used;
    if (x->used == 0) x->sign = 0;
}

void invalidateCache(BigNumber* x) { x->bitLengthCache = -1; }

int32_t compareLimbs(const uint32_t* a, const uint32_t* b, int32_t n) {
    for (int32_t i = n - 1; i >= 0; --i)
        if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    return 0;
}

int32_t addMagnitude(BigNumber* x, const uint32_t* v, int32_t count) {
    int32_t n = x->used > count ? x->used : count;
    uint32_t* out = x->limbs;
    int32_t outCapacity = x->capacity;
    if (n > x->capacity) {
        outCapacity = static_cast<int32_t>(roundUpToStep(n));
        out = allocateLimbs(outCapacity);
        if (out == nullptr) return 0;
    }
    // Both operands are read at each position before it is written, so v may
    // be x's own limbs.
    const uint32_t* longer = x->used >= count ? x->limbs : v;
    int32_t common = x->used < count ? x->used : count;
    uint64_t carry = 0;
    for (int32_t i = 0; i < common; ++i) {
        uint64_t sum = static_cast<uint64_t>(x->limbs[i]) + v[i] + carry;
        out[i] = lowWord(sum);
        carry = sum >> 32;
    }
    for (int32_t i = common; i < n; ++i) {
        uint64_t sum = longer[i] + carry;
        out[i] = lowWord(sum);
        carry = sum >> 32;
    }
    if (carry != 0) {
        if (n == outCapacity) {
            int64_t grownCapacity = roundUpToStep(static_cast<int64_t>(n) + 1);
            uint32_t* grown = allocateLimbs(grownCapacity);
            if (grown == nullptr) {
                if (out != x->limbs) memFree(out);
                return 0;
            }
            std::memcpy(grown, out, bytesOf(n));
            if (out != x->limbs) memFree(out);
            out = grown;
            outCapacity = static_cast<int32_t>(grownCapacity);
        }
        out[n++] = 1;
    }
    if (out != x->limbs) adoptLimbs(x, out, outCapacity);
    x->used = n;
    invalidateCache(x);
    return 1;
}

int32_t subtractMagnitude(BigNumber* x, const uint32_t* big, int32_t bigCount,
                          const uint32_t* small, int32_t smallCount) {
    uint32_t* out = x->limbs;
    int32_t outCapacity = x->capacity;
    if (bigCount > x->capacity) {
        outCapacity = static_cast<int32_t>(roundUpToStep(bigCount));
        out = allocateLimbs(outCapacity);
        if (out == nullptr) return 0;
    }
    uint32_t borrow = 0;
    for (int32_t i = 0; i < smallCount; ++i) {
        uint64_t difference = static_cast<uint64_t>(big[i]) - small[i] - borrow;
        out[i] = lowWord(difference);
        borrow = highWord(difference) != 0 ? 1 : 0;
    }
    // The rest of big is copied whether or not a borrow still runs: the
    // result may be a fresh array.
    for (int32_t i = smallCount; i < bigCount; ++i) {
        uint32_t limb = big[i];
        out[i] = limb - borrow;
        borrow = borrow != 0 && limb == 0 ? 1 : 0;
    }
    if (out != x->limbs) adoptLimbs(x, out, outCapacity);
    x->used = bigCount;
    invalidateCache(x);
    normalize(x);
    return 1;
}

void shiftLimbsLeft(BigNumber* x, int32_t s) {
    if (s <= 0 || x->used == 0) return;
    uint32_t* limbs = x->limbs;
    for (int32_t i = x->used - 1; i >= 1; --i)
        limbs[i] = (limbs[i] << s) | (limbs[i - 1] >> (LIMB_BITS - s));
    limbs[0] <<= s;
}

void shiftLimbsRight(BigNumber* x, int32_t s) {
    if (s <= 0 || x->used == 0) return;
    uint32_t* limbs = x->limbs;
    int32_t top = x->used - 1;
    for (int32_t i = 0; i < top; ++i)
        limbs[i] = (limbs[i] >> s) | (limbs[i + 1] << (LIMB_BITS - s));
    limbs[top] >>= s;
}

// --- Life cycle and assignment ---------------------------------------------

BigNumber* init(BigNumber* x) {
    x->limbs = nullptr;
    x->used = 0;
    x->capacity = 0;
    x->sign = 0;
    x->bitLengthCache = -1;
    return x;
}

void release(BigNumber* x) {
    memFree(x->limbs);
    init(x);
}

int32_t ensureCapacity(BigNumber* x, int32_t n) {
    if (n <= x->capacity) return 1;
    int64_t capacity = roundUpToStep(n);
    if (capacity > MAX_LIMBS) return 0;
    void* grown = memRealloc(x->limbs, static_cast<int32_t>(bytesOf(capacity)));
    if (grown == nullptr) return 0;
    x->limbs = static_cast<uint32_t*>(grown);
    x->capacity = static_cast<int32_t>(capacity);
    return 1;
}

int32_t setInt(BigNumber* x, int32_t v) {
    if (v == 0) {
        setZero(x);
        return 1;
    }
    if (!ensureCapacity(x, 1)) return 0;
    // In unsigned arithmetic, so that -2^31 gives the limb 2^31.
    x->limbs[0] = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    x->used = 1;
    x->sign = v < 0 ? -1 : 1;
    invalidateCache(x);
    return 1;
}

int32_t copyFrom(BigNumber* dst, const BigNumber* src) {
    if (dst == src) return 1;
    if (!ensureCapacity(dst, src->used)) return 0;
    if (src->used > 0) std::memcpy(dst->limbs, src->limbs, bytesOf(src->used));
    dst->used = src->used;
    dst->sign = src->sign;
    dst->bitLengthCache = src->bitLengthCache;
    return 1;
}

void setZero(BigNumber* x) {
    if (x->sign == 0 && x->used == 0) return;
    x->sign = 0;
    x->used = 0;
    invalidateCache(x);
}

void negate(BigNumber* x) { x->sign = -x->sign; }

// --- Queries -----------------------------------------------------------------

int32_t isZero(const BigNumber* x) { return x->sign == 0; }

int32_t isPositive(const BigNumber* x) { return x->sign > 0; }

int32_t isOdd(const BigNumber* x) { return x->used > 0 && (x->limbs[0] & 1) != 0; }

int32_t isEven(const BigNumber* x) { return !isOdd(x); }

int32_t isMagnitudeOne(const BigNumber* x) { return x->used == 1 && x->limbs[0] == 1; }

int32_t testBit(const BigNumber* x, int32_t n) {
    int32_t index = n / LIMB_BITS;
    if (x->sign == 0 || index >= x->used) return 0;
    return (x->limbs[index] >> (n % LIMB_BITS)) & 1;
}

// The magnitude's bit length, for negative numbers too, so that negate need
// not touch the cache.
int32_t bitLength(BigNumber* x) {
    if (x->bitLengthCache >= 0) return x->bitLengthCache;
    int32_t bits = 0;
    if (x->sign != 0) bits = (x->used - 1) * LIMB_BITS + bitLengthOfWord(x->limbs[x->used - 1]);
    x->bitLengthCache = bits;
    return bits;
}

int32_t compareMagnitude(const BigNumber* x, const BigNumber* y) {
    if (x->used != y->used) return x->used > y->used ? 1 : -1;
    return compareLimbs(x->limbs, y->limbs, x->used);
}

int32_t compare(const BigNumber* x, const BigNumber* y) {
    if (x->sign != y->sign) return x->sign < y->sign ? -1 : 1;
    return compareMagnitude(x, y) * x->sign;
}

int32_t equals(const BigNumber* x, const BigNumber* y) {
    if (x->sign != y->sign || x->used != y->used) return 0;
    return x->used == 0 || std::memcmp(x->limbs, y->limbs, bytesOf(x->used)) == 0;
}

// --- Arithmetic --------------------------------------------------------------

int32_t shiftLeft(BigNumber* x, int32_t n) {
    if (n > 0) return shiftLeftBits(x, n);
    if (n < 0) shiftRightBits(x, -static_cast<int64_t>(n));
    return 1;
}

int32_t shiftRight(BigNumber* x, int32_t n) {
    if (n > 0) shiftRightBits(x, n);
    if (n < 0) return shiftLeftBits(x, -static_cast<int64_t>(n));
    return 1;
}

int32_t add(BigNumber* x, const BigNumber* y) {
    if (y->sign == 0) return 1;
    if (x->sign == 0) return copyFrom(x, y);
    if (x->sign == y->sign) return addMagnitude(x, y->limbs, y->used);
    return addOppositeSigns(x, y);
}

int32_t subtract(BigNumber* x, const BigNumber* y) {
    if (y->sign == 0) return 1;
    if (x->sign == 0) {
        if (!copyFrom(x, y)) return 0;
        negate(x);
        return 1;
    }
    if (x->sign != y->sign) return addMagnitude(x, y->limbs, y->used);
    return addOppositeSigns(x, y);
}

int32_t multiply(BigNumber* x, const BigNumber* y) {
    if (x->sign == 0) return 1;
    if (y->sign == 0) {
        setZero(x);
        return 1;
    }
    if (isMagnitudeOne(y)) {
        if (y->sign < 0) negate(x);
        return 1;
    }
    int32_t sign = x->sign * y->sign;
    if (isMagnitudeOne(x)) {
        if (!copyFrom(x, y)) return 0;
        x->sign = sign;
        return 1;
    }
    int32_t n = x->used + y->used;
    if (n > MAX_LIMBS) return 0;
    // The product needs a place apart from the multiplicand: either a fresh
    // array of exactly n limbs (the old one is the multiplicand), or x's own
    // array with a temporary copy of the multiplicand.
    if (n > x->capacity) {
        uint32_t* product = allocateLimbs(n);
        if (product == nullptr) return 0;
        multiplyLimbs(product, x->limbs, x->used, y->limbs, y->used);
        adoptLimbs(x, product, n);
    } else {
        uint32_t* multiplicand = allocateLimbs(x->used);
        if (multiplicand == nullptr) return 0;
        std::memcpy(multiplicand, x->limbs, bytesOf(x->used));
        multiplyLimbs(x->limbs, multiplicand, x->used, y->limbs, y->used);
        memFree(multiplicand);
    }
    x->used = n;
    x->sign = sign;
    normalize(x);
    invalidateCache(x);
    return 1;
}

}  // namespace plinth
