// Limb-level routines behind BigNumber, shared by the arithmetic and the
// division code. Not part of the public interface: these may leave a record
// unnormalised for a moment, and they trust their callers' counts.
#pragma once

#include <cstdint>

#include "plinth/bignum/big_number.h"

namespace plinth {

// Storage grows in steps of this many limbs.
constexpr int32_t LIMB_STEP = 8;
// The most limbs a number may have: its bit length must fit a signed 32-bit
// count, and so its byte size fits memAlloc's signed 32-bit size.
constexpr int32_t MAX_LIMBS = INT32_MAX / 32 / LIMB_STEP * LIMB_STEP;

// The smallest multiple of LIMB_STEP that is >= count.
inline int64_t roundUpToStep(int64_t count) {
    return (count + LIMB_STEP - 1) / LIMB_STEP * LIMB_STEP;
}

// A fresh array of `count` limbs (uninitialised); null when count exceeds
// MAX_LIMBS or the allocation fails.
uint32_t* allocateLimbs(int64_t count);

// Frees x's array and takes `limbs` with its capacity in its place.
void adoptLimbs(BigNumber* x, uint32_t* limbs, int32_t capacity);

// Swaps every field of two records: how temporaries change places without
// sharing an array.
void exchange(BigNumber* a, BigNumber* b);

// 0 for 0, else floor(log2 w) + 1.
int32_t bitLengthOfWord(uint32_t w);

// Drops zero top limbs; a number left without limbs gets sign 0.
void normalize(BigNumber* x);

void invalidateCache(BigNumber* x);

// Two n-limb magnitudes compared from the top limb down: -1, 0 or +1.
int32_t compareLimbs(const uint32_t* a, const uint32_t* b, int32_t n);

// |x| = |x| + v (count limbs); the sign is left alone. 0 on allocation
// failure; x is then unchanged unless the sum was being written into x's own
// full array when the final carry needed a new one.
int32_t addMagnitude(BigNumber* x, const uint32_t* v, int32_t count);

// |x| = big - small, where big >= small and bigCount >= smallCount; big may
// be x's own limbs. The sign is left alone. 0 with x unchanged on failure.
int32_t subtractMagnitude(BigNumber* x, const uint32_t* big, int32_t bigCount,
                          const uint32_t* small, int32_t smallCount);

// Shift x's `used` limbs by s bits (0 < s < 32) across limb boundaries,
// without changing `used`; s <= 0 does nothing.
void shiftLimbsLeft(BigNumber* x, int32_t s);
void shiftLimbsRight(BigNumber* x, int32_t s);

// Divides x's magnitude in place by d != 0 and returns the remainder. The
// top limb may be left zero (the caller normalises); the sign is untouched.
uint32_t divideByLimb(BigNumber* x, uint32_t d);

}  // namespace plinth
