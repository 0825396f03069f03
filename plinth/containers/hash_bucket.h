// Internal to the hash table and the library's own users of it: the bucket of
// a hash, and lookups with a hash already at hand. Every bucket count is one
// of the fixed primes, so the remainder is taken with a precomputed reciprocal
// per prime (two multiplications) instead of a hardware division; for every
// 32-bit dividend it is exactly the remainder the division would give.
#pragma once

#include <cstdint>

#include "plinth/containers/hash_table.h"

namespace plinth::hash_detail {

// ceil(2^64 / d) for each prime d: the remainder of n is the high 64 bits of
// ((reciprocal * n) mod 2^64) * d.
struct Reciprocals {
    uint64_t of[HASH_PRIME_COUNT];
};

constexpr Reciprocals makeReciprocals() {
    Reciprocals table{};
    for (int32_t i = 0; i < HASH_PRIME_COUNT; ++i) {
        table.of[i] = UINT64_MAX / static_cast<uint64_t>(hashPrimes[i]) + 1;
    }
    return table;
}

inline constexpr Reciprocals reciprocals = makeReciprocals();

// The high half of the 128-bit product of a 64-bit and a 32-bit value, in
// 64-bit arithmetic so that 32-bit targets need no wider type.
inline uint64_t highProduct(uint64_t a, uint32_t b) {
    uint64_t high = (a >> 32) * b;
    uint64_t low = (a & 0xFFFFFFFFu) * b;
    return (high + (low >> 32)) >> 32;
}

inline uint32_t remainder(uint32_t n, int32_t sizeIndex) {
    uint64_t fraction = reciprocals.of[sizeIndex] * n;
    return static_cast<uint32_t>(highProduct(fraction, static_cast<uint32_t>(hashPrimes[sizeIndex])));
}

// The absolute value of the hash (2^31 for INT32_MIN) modulo the bucket count.
inline uint32_t bucketOf(int32_t hash, int32_t sizeIndex) {
    uint32_t magnitude = static_cast<uint32_t>(hash);
    if (hash < 0) magnitude = 0u - magnitude;
    return remainder(magnitude, sizeIndex);
}

// hashGet and hashPut for a caller that has already computed the key's hash
// with the table's own hash function (the property set hashes each key once
// for its lookup and its insertion).
uintptr_t getHashed(const HashTable* table, uintptr_t key, int32_t hash);
int32_t putHashed(HashTable* table, uintptr_t key, uintptr_t value, int32_t hash);

}  // namespace plinth::hash_detail
