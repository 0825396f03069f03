// BigNumber arithmetic on numbers made from the input, checked by identities
// that need no second implementation: (a + b) - b = a, a * b / b = a,
// q * b + r = a with |r| < |b|, shifts that undo each other, modPow against
// repeated multiplication, and a * modInverse(a) = 1 (mod m).
//
// Input: three numbers, each a header byte (bit 7 the sign, bits 0-5 the limb
// count, at most 63) and that many little-endian limbs, then a byte for the
// shift count and one for the small exponent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "plinth/bignum/big_number.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace plinth;

using plinth::fuzz::require;

struct Reader : fuzz::InputReader {
    uint32_t limb() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(byte()) << (8 * i);
        return value;
    }
    // Builds the number through the public operations only.
    void number(BigNumber* x) {
        uint8_t header = byte();
        int count = header & 0x3F;
        BigNumber part;
        init(&part);
        for (int i = 0; i < count; ++i) {
            uint32_t value = limb();
            require(shiftLeft(x, 32) == 1);
            // Two halves, since setInt takes a signed 32-bit value.
            require(setInt(&part, static_cast<int32_t>(value >> 16)) && shiftLeft(&part, 16) == 1);
            require(add(x, &part) == 1);
            require(setInt(&part, static_cast<int32_t>(value & 0xFFFF)) && add(x, &part) == 1);
        }
        if (header & 0x80) negate(x);
        release(&part);
    }
};

void requireNormalised(const BigNumber* x) {
    require(x->used >= 0 && x->used <= x->capacity);
    require((x->used == 0) == (x->sign == 0));
    require(x->used == 0 || x->limbs[x->used - 1] != 0);
}

void checkAddSubtract(const BigNumber* a, const BigNumber* b, BigNumber* t) {
    require(copyFrom(t, a) && add(t, b) && subtract(t, b));
    requireNormalised(t);
    require(equals(t, a));
}

void checkMultiplyDivide(const BigNumber* a, const BigNumber* b, BigNumber* t, BigNumber* r) {
    if (isZero(b)) {
        require(copyFrom(t, a) && divide(t, b, r) == 0);
        return;
    }
    require(copyFrom(t, a) && multiply(t, b) && divide(t, b, r));
    requireNormalised(t);
    require(equals(t, a) && isZero(r));

    // q * b + r = a, |r| < |b|, r zero or with a's sign
    require(copyFrom(t, a) && divide(t, b, r));
    requireNormalised(t);
    requireNormalised(r);
    require(compareMagnitude(r, b) < 0);
    require(r->sign == 0 || r->sign == a->sign);
    require(multiply(t, b) && add(t, r));
    require(equals(t, a));
}

void checkShifts(const BigNumber* a, int32_t count, BigNumber* t) {
    require(copyFrom(t, a) && shiftLeft(t, count) && shiftRight(t, count));
    require(equals(t, a));
    require(copyFrom(t, a) && shiftRight(t, -count) && shiftLeft(t, -count));
    require(equals(t, a));
}

// modPow against e multiplications, each followed by a reduction.
void checkModPow(const BigNumber* a, int32_t exponent, const BigNumber* m, BigNumber* t, BigNumber* r) {
    if (isZero(m)) return;
    BigNumber e, expected, q;
    init(&e);
    init(&expected);
    init(&q);
    require(setInt(&e, exponent) && setInt(&expected, 1));
    for (int32_t i = 0; i < exponent; ++i) {
        require(multiply(&expected, a) && copyFrom(&q, &expected) && divide(&q, m, r));
        require(copyFrom(&expected, r));
    }
    require(copyFrom(t, a) && modPow(t, &e, m));
    requireNormalised(t);
    // modPow reduces the magnitude and keeps the sign for odd exponents, which
    // is what the truncating remainder above does too.
    require(equals(t, &expected));
    release(&e);
    release(&expected);
    release(&q);
}

void checkModInverse(const BigNumber* a, const BigNumber* m, BigNumber* t, BigNumber* r) {
    require(copyFrom(t, a));
    if (!modInverse(t, m)) {
        require(equals(t, a));
        return;
    }
    require(isPositive(t) && compare(t, m) < 0);
    BigNumber q;
    init(&q);
    require(multiply(t, a) && copyFrom(&q, t) && divide(&q, m, r) && isMagnitudeOne(r));
    release(&q);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader reader{{data, size}};
    BigNumber a, b, m, t, r;
    for (BigNumber* x : {&a, &b, &m, &t, &r}) init(x);
    reader.number(&a);
    reader.number(&b);
    reader.number(&m);
    int32_t count = reader.byte() * 5;
    int32_t exponent = reader.byte() % 24;

    checkAddSubtract(&a, &b, &t);
    checkMultiplyDivide(&a, &b, &t, &r);
    checkShifts(&a, count, &t);
    checkModPow(&a, exponent, &m, &t, &r);
    checkModInverse(&a, &m, &t, &r);

    for (BigNumber* x : {&a, &b, &m, &t, &r}) release(x);
    return 0;
}
