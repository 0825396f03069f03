// HashTable: maps pointer-sized keys to pointer-sized values through three
// callbacks chosen at set-up (hash, equality, dispose). Keys are chained in a
// prime number of buckets taken from hashPrimes, and the table moves to the
// next prime once it is 75 percent full. Chain nodes are recycled through a
// per-thread cache of at most 128 nodes, owned by the module "HASH"; a thread
// has a cache only when it has a ThreadRegistry (threadRegistryAttach).
#pragma once

#include <cstdint>

#include "plinth/containers/iterator.h"
#include "plinth/text/string_buffer.h"

namespace plinth {

struct HashNode {
    uintptr_t key;
    uintptr_t value;
    HashNode* next;  // in the chain, or in the node cache
};

struct HashTable {
    int32_t count;
    int32_t sizeIndex;    // into hashPrimes: the bucket count
    int32_t loadFactor;   // percent; 75
    uintptr_t defaultValue;  // what hashGet answers for a missing key; null after hashInit
    int32_t (*hashFunction)(uintptr_t key);
    // Nonzero when equal; called with the key looked for first, the stored one second.
    int32_t (*compareFunction)(uintptr_t wanted, uintptr_t stored);
    // Disposes of a pair whenever the table lets go of it.
    void (*freeFunction)(uintptr_t key, uintptr_t value);
    HashNode** buckets;
};

// A key and value copied out by the "HashEntry" iterator.
struct HashPair {
    uintptr_t key;
    uintptr_t value;
};

inline constexpr int32_t HASH_PRIME_COUNT = 66;
// The bucket counts, all prime; from index 11 on each is about 1.3 times the
// one before, and the last is INT32_MAX.
inline constexpr int32_t hashPrimes[HASH_PRIME_COUNT] = {
    11,        37,        71,        127,       179,       257,       359,        491,        661,
    887,       1181,      1553,      2053,      2683,      3517,      4591,       6007,       7817,
    10193,     13291,     17291,     22481,     29251,     38053,     49499,      64373,      83701,
    108863,    141511,    184003,    239231,    310997,    404321,    525649,     683377,     888397,
    1154947,   1501447,   1951949,   2537501,   3298807,   4288439,   5575001,    7247533,    9421793,
    12248389,  15922903,  20699753,  26909713,  34982639,  45477503,  59120749,   76856959,   99914123,
    129888349, 168854831, 219511301, 285364721, 370974151, 482266423, 626946367,  815030309,  1059539417,
    1377401287, 1790621681, 2147483647,
};

// Nodes a thread's cache keeps at most; more go back to the allocator.
inline constexpr int32_t HASH_NODE_CACHE_LIMIT = 128;

// The module "HASH": its first start starts "THREAD" and creates the key of the
// node caches (aborting through moduleFatal when it cannot); its last stop
// frees the calling thread's cache, the key, and stops "THREAD".
void hashModuleStart();
void hashModuleStop();

// Starts "HASH" if it is stopped (a start no table operation matches), then
// sets the table up with the bucket count that suits `capacity` entries. Null
// callbacks select pointerEquals, pointerHash and releaseNothing. 0 for a
// null table or when the buckets cannot be allocated (`buckets` is then null
// and the table takes no entries).
int32_t hashInit(HashTable* table, int32_t capacity, int32_t (*compareFunction)(uintptr_t, uintptr_t),
                 int32_t (*hashFunction)(uintptr_t), void (*freeFunction)(uintptr_t, uintptr_t));
// Disposes of every pair and frees the buckets; the record may be set up again.
void hashDestroy(HashTable* table);
// Disposes of every pair; the bucket count stays.
void hashClear(HashTable* table);
// Stores the value under the key. An equal key already present takes the new
// key and value, and its old pair is disposed of unless the value is the very
// same pointer. 0 when no node can be had, with the table unchanged.
int32_t hashPut(HashTable* table, uintptr_t key, uintptr_t value);
// The value under an equal key, or defaultValue. (Inline, below.)
inline uintptr_t hashGet(const HashTable* table, uintptr_t key);
// Disposes of the pair under an equal key: 1, or 0 when there is none.
int32_t hashRemove(HashTable* table, uintptr_t key);
// Moves to the bucket count that suits the larger of count and the hint;
// never by a single step down. Without memory the table stays as it was.
void hashResize(HashTable* table, int32_t sizeHint);
int32_t hashBucketCount(const HashTable* table);

// Iterators of the classes "HashKey" (keys), "Hash" (values) and "HashEntry"
// (a HashPair inside the iterator, overwritten by each next). Their remove
// disposes of the pair just returned; the walk goes on unaffected. Null when
// the iterator object cannot be allocated.
Iterator* hashKeys(HashTable* table);
Iterator* hashValues(HashTable* table);
Iterator* hashEntries(HashTable* table);

// The nodes in the calling thread's cache; 0 when it has none.
int32_t hashCachedNodeCount();

// --- Inline fast path ----------------------------------------------------------
// A lookup in a table with the default identity callbacks runs in the caller,
// with neither a call nor a callback; other tables go through the out-of-line
// code. Every bucket count is one
// of the fixed primes, so the remainder is taken with a precomputed reciprocal
// per prime (two multiplications) instead of a hardware division; for every
// 32-bit dividend it is exactly the remainder the division would give.

namespace detail {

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

uintptr_t getThroughCallbacks(const HashTable* table, uintptr_t key);

}  // namespace detail

inline uintptr_t hashGet(const HashTable* table, uintptr_t key) {
    if (table->count <= 0) return table->defaultValue;
    if (table->hashFunction != pointerHash || table->compareFunction != pointerEquals) {
        return detail::getThroughCallbacks(table, key);
    }
    auto hash = static_cast<int32_t>(static_cast<uint32_t>(key));  // pointerHash
    for (HashNode* node = table->buckets[detail::bucketOf(hash, table->sizeIndex)]; node != nullptr;
         node = node->next) {
        if (node->key == key) return node->value;
    }
    return table->defaultValue;
}

}  // namespace plinth
