/*
 * Implements a chained hash table whose bucket counts come from the fixed primes in hashPrimes.
 * Chain nodes come from, and go back to, a per-thread node cache that is stored under a thread
 * key; the first start of the HASH module creates that key and the last stop frees it. Before each
 * operation, withKeys looks at the table's callbacks and picks either compiled-in identity or
 * string key handling or calls through the callbacks. putHashed pushes new nodes onto the head of
 * a chain and calls hashResize once the load threshold is reached; hashResize moves every node
 * into a fresh bucket array without allocating. Iterators walk the buckets in order and keep the
 * following node ahead, so removing the node just returned leaves the walk intact.
 */
#include "plinth/containers/hash_table.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "plinth/containers/hash_bucket.h"
#include "plinth/core/diagnostics.h"
#include "plinth/core/memory.h"
#include "plinth/core/thread_key.h"
#include "plinth/text/string_buffer.h"

namespace plinth {

namespace {

using detail::bucketOf;

// A percentage used with integer division: 11 buckets give a threshold of 11 * 75 / 100 = 8
// entries.
constexpr int32_t LOAD_FACTOR = 75;
// The most buckets whose array still fits the allocator's signed 32-bit
// size argument; larger tables cannot be had.
constexpr int32_t MAX_BUCKETS = INT32_MAX / static_cast<int32_t>(sizeof(HashNode*));

// --- The module "HASH" and the node caches -----------------------------------

struct HashNodeCache {
    // Nodes on the list; releaseNode keeps this at or below HASH_NODE_CACHE_LIMIT.
    int32_t count;
    // Singly linked through HashNode::next.
    HashNode* head;
};

// Counts nested starts and stops; while it is 0 or less, cacheKey is not valid and every cache
// access returns early.
int32_t hashModuleCount = 0;
// Created with destroyNodeCache as its destructor by the first start, and freed by the last stop.
ThreadKey* cacheKey = nullptr;

// Frees each cached node and then the cache record; a null value is accepted because a thread may
// never have built a cache.
void destroyNodeCache(void* value) {
    auto* cache = static_cast<HashNodeCache*>(value);
    if (cache == nullptr) return;
    for (HashNode* node = cache->head; node != nullptr;) {
        HashNode* following = node->next;
        memFree(node);
        node = following;
    }
    memFree(cache);
}

// The calling thread's cache, created on first use; null while HASH is
// stopped or when the thread cannot hold one.
HashNodeCache* nodeCache() {
    // cacheKey exists only while the module is running.
    if (hashModuleCount <= 0) return nullptr;
    auto* cache = static_cast<HashNodeCache*>(threadKeyGet(cacheKey));
    // A thread that cannot set the key gets null, and its callers fall back to memAlloc and
    // memFree.
    if (cache != nullptr || threadKeyCanSet(cacheKey) == 0) return cache;
    cache = static_cast<HashNodeCache*>(memAlloc(sizeof(HashNodeCache)));
    if (cache == nullptr) return nullptr;
    *cache = {.count = 0, .head = nullptr};
    // If the record cannot be stored under the key, it is freed here rather than leaked.
    if (threadKeySet(cacheKey, cache) == 0) {
        memFree(cache);
        return nullptr;
    }
    return cache;
}

HashNode* takeNode() {
    HashNodeCache* cache = nodeCache();
    if (cache != nullptr && cache->count > 0 && cache->head != nullptr) {
        HashNode* node = cache->head;
        cache->head = node->next;
        --cache->count;
        // The node leaves the cache detached from the cached list.
        node->next = nullptr;
        return node;
    }
    return static_cast<HashNode*>(memAlloc(sizeof(HashNode)));
}

void releaseNode(HashNode* node) {
    if (node == nullptr) return;
    HashNodeCache* cache = nodeCache();
    // When the cache already holds 128 nodes, the node goes back to the allocator.
    if (cache != nullptr && cache->count < HASH_NODE_CACHE_LIMIT) {
        node->next = cache->head;
        cache->head = node;
        ++cache->count;
        return;
    }
    memFree(node);
}

// --- Sizes ----------------------------------------------------------------------

int64_t threshold(int32_t sizeIndex, int32_t loadFactor) {
    // The product is formed in 64 bits because 2147483647 * 75 does not fit in int32_t.
    return int64_t{hashPrimes[sizeIndex]} * loadFactor / 100;
}

// The smallest index whose threshold lies above n entries.
int32_t sizeIndexFor(int32_t n, int32_t loadFactor) {
    // Example: n = 8 skips index 0 (threshold 8 is not above 8) and stops at index 1 (37 * 75 /
    // 100 = 27).
    if (n >= INT32_MAX) return HASH_PRIME_COUNT - 1;
    for (int32_t i = 0; i < HASH_PRIME_COUNT; ++i) {
        if (threshold(i, loadFactor) > n) return i;
    }
    // Reached when n is at or above the last threshold, 1610612735.
    return HASH_PRIME_COUNT - 1;
}

// A bucket array of the index's size, all heads null; null when it cannot be had.
HashNode** allocateBuckets(int32_t sizeIndex) {
    int32_t size = hashPrimes[sizeIndex];
    // With 8-byte pointers, MAX_BUCKETS is 268435455, so the primes from 285364721 up yield null.
    // This check also keeps the size multiplication on the next line within int32_t.
    if (size > MAX_BUCKETS) return nullptr;
    auto** buckets = static_cast<HashNode**>(memAlloc(size * static_cast<int32_t>(sizeof(HashNode*))));
    if (buckets == nullptr) return nullptr;
    for (int32_t i = 0; i < size; ++i) buckets[i] = nullptr;
    return buckets;
}

// How a table hashes and compares keys: through its callbacks, or, for the
// default identity pair, compiled in so that the hot loops need no call.
struct CallbackKeys {
    const HashTable* table;
    // A nonzero hash callback result is used as given; bucketOf folds negative hashes to their
    // magnitude.
    int32_t hash(uintptr_t key) const { return table->hashFunction(key); }
    bool equal(uintptr_t wanted, uintptr_t stored) const { return table->compareFunction(wanted, stored) != 0; }
};

// Exactly pointerHash and pointerEquals.
struct IdentityKeys {
    // Keeps only the low 32 bits of the key, the same cast that the inline hashGet uses.
    static int32_t hash(uintptr_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key)); }
    static bool equal(uintptr_t wanted, uintptr_t stored) { return wanted == stored; }
};

// Exactly stringHash and stringEquals. Keys that differ mostly differ in their
// first byte, which is tested before strcmp is called.
struct StringKeys {
    static int32_t hash(uintptr_t key) { return hashString(reinterpret_cast<const char*>(key)); }
    static bool equal(uintptr_t wanted, uintptr_t stored) {
        const auto* a = reinterpret_cast<const char*>(wanted);
        const auto* b = reinterpret_cast<const char*>(stored);
        // Identical pointers match without reading any bytes.
        return a == b || (a[0] == b[0] && std::strcmp(a, b) == 0);
    }
};

// Runs `body` with the table's key handling.
template <typename Body>
decltype(auto) withKeys(const HashTable* table, Body body) {
    // Function pointers are compared, so only the library's own pointerHash/pointerEquals and
    // stringHash/stringEquals pairs get the fast paths. Each body is instantiated three times and
    // must deduce the same return type in all three.
    if (table->hashFunction == pointerHash && table->compareFunction == pointerEquals) {
        return body(IdentityKeys{});
    }
    if (table->hashFunction == stringHash && table->compareFunction == stringEquals) {
        return body(StringKeys{});
    }
    return body(CallbackKeys{table});
}

template <typename Keys>
HashNode** bucketFor(const HashTable* table, const Keys& keys, uintptr_t key) {
    // Returns the address of the head pointer, so callers can insert or unlink through it.
    return &table->buckets[bucketOf(keys.hash(key), table->sizeIndex)];
}

template <typename Keys>
uintptr_t findValue(const HashTable* table, const Keys& keys, uintptr_t key, int32_t hash) {
    // Uses the hash it is given rather than keys.hash, so getHashed can reuse a hash the caller
    // already computed.
    for (HashNode* node = table->buckets[bucketOf(hash, table->sizeIndex)]; node != nullptr; node = node->next) {
        if (keys.equal(key, node->key)) return node->value;
    }
    return table->defaultValue;
}

// A rebuild walks the old buckets in order but touches each node, and through
// a hash callback each key, at a random place: fetching the head nodes some
// buckets ahead, and the keys behind them, lets those misses overlap.
constexpr int32_t NODE_PREFETCH_DISTANCE = 16;
constexpr int32_t KEY_PREFETCH_DISTANCE = 8;

template <typename Keys>
void prefetchAhead(const Keys&, HashNode* const* buckets, int32_t bucket, int32_t size) {
    // Prefetches the head node 16 buckets ahead of the bucket being moved.
    if (bucket + NODE_PREFETCH_DISTANCE < size) __builtin_prefetch(buckets[bucket + NODE_PREFETCH_DISTANCE]);
    // Identity keys are never dereferenced while rehashing, so their key prefetch is dropped at
    // compile time.
    if (std::is_same_v<Keys, IdentityKeys> || bucket + KEY_PREFETCH_DISTANCE >= size) return;
    // A key need not be an address; prefetching never faults.
    if (const HashNode* node = buckets[bucket + KEY_PREFETCH_DISTANCE]) {
        __builtin_prefetch(reinterpret_cast<const void*>(node->key));
    }
}

// --- Iterators -------------------------------------------------------------------

struct HashIterator {
    // Must come first, because Iterator pointers are cast straight to HashIterator.
    Iterator header;
    HashTable* table;
    HashNode* lastNode;  // whose element the latest next returned; null before it and after a remove
    HashNode* nextNode;  // whose element the following next returns; null at the end
    // The bucket of lastNode; remove starts its search for the node from that chain.
    int32_t lastBucket;
    int32_t nextBucket;  // the bucket count once the walk is over
    // Storage whose address the entry iterator returns.
    HashPair pair;
};
static_assert(offsetof(HashIterator, header) == 0, "the header must come first");

// Points nextNode at the head of the first non-empty bucket from `bucket` on.
void seekFrom(HashIterator* self, int32_t bucket) {
    const HashTable* table = self->table;
    int32_t size = hashBucketCount(table);
    // With an empty table, the scan is skipped and the iterator is positioned at the end at once.
    if (table->count <= 0) bucket = size;
    while (bucket < size && table->buckets[bucket] == nullptr) ++bucket;
    self->nextBucket = bucket;
    self->nextNode = bucket < size ? table->buckets[bucket] : nullptr;
}

// Takes nextNode as the latest node and moves on.
HashNode* advance(HashIterator* self) {
    self->lastNode = self->nextNode;
    self->lastBucket = self->nextBucket;
    // Callers must have checked hasNext, since nextNode is dereferenced here. The successor is
    // found now, so removing lastNode afterwards does not break the walk.
    if (self->lastNode->next != nullptr) {
        self->nextNode = self->lastNode->next;
    } else {
        seekFrom(self, self->nextBucket + 1);
    }
    return self->lastNode;
}

int32_t hashIteratorHasNext(Iterator* iterator) {
    return reinterpret_cast<HashIterator*>(iterator)->nextNode != nullptr;
}

uintptr_t hashKeyIteratorNext(Iterator* iterator) {
    return advance(reinterpret_cast<HashIterator*>(iterator))->key;
}

uintptr_t hashValueIteratorNext(Iterator* iterator) {
    return advance(reinterpret_cast<HashIterator*>(iterator))->value;
}

uintptr_t hashEntryIteratorNext(Iterator* iterator) {
    auto* self = reinterpret_cast<HashIterator*>(iterator);
    HashNode* node = advance(self);
    self->pair = {.key = node->key, .value = node->value};
    // Each call overwrites the same HashPair, so earlier results change.
    return reinterpret_cast<uintptr_t>(&self->pair);
}

int32_t hashIteratorRemove(Iterator* iterator) {
    auto* self = reinterpret_cast<HashIterator*>(iterator);
    HashNode* node = self->lastNode;
    if (node == nullptr) return 0;
    HashTable* table = self->table;
    HashNode** link = &table->buckets[self->lastBucket];
    while (*link != nullptr && *link != node) link = &(*link)->next;
    if (*link == nullptr) return 0;
    *link = node->next;
    table->freeFunction(node->key, node->value);
    --table->count;
    releaseNode(node);
    // Cleared so that a second remove without an intervening next returns 0.
    self->lastNode = nullptr;
    return 1;
}

// The three classes differ only in their name and their next function.
constexpr IteratorClass hashKeyClass = {
    .name = "HashKey",
    .hasNext = hashIteratorHasNext,
    .next = hashKeyIteratorNext,
    .remove = hashIteratorRemove,
    .reserved = nullptr,
    .free = iteratorDefaultFree,
};

constexpr IteratorClass hashValueClass = {
    .name = "Hash",
    .hasNext = hashIteratorHasNext,
    .next = hashValueIteratorNext,
    .remove = hashIteratorRemove,
    .reserved = nullptr,
    .free = iteratorDefaultFree,
};

constexpr IteratorClass hashEntryClass = {
    .name = "HashEntry",
    .hasNext = hashIteratorHasNext,
    .next = hashEntryIteratorNext,
    .remove = hashIteratorRemove,
    .reserved = nullptr,
    .free = iteratorDefaultFree,
};

Iterator* makeIterator(HashTable* table, const IteratorClass* iteratorClass) {
    auto* iterator = static_cast<HashIterator*>(memAlloc(sizeof(HashIterator)));
    if (iterator == nullptr) return nullptr;
    iterator->header = {.iteratorClass = iteratorClass, .reserved = {0, 0}};
    iterator->table = table;
    iterator->lastNode = nullptr;
    iterator->lastBucket = 0;
    iterator->pair = {.key = 0, .value = 0};
    // Positions nextNode on the first entry, or at the end for an empty table.
    seekFrom(iterator, 0);
    return &iterator->header;
}

}  // namespace

// --- The module ----------------------------------------------------------------------

void hashModuleStart() {
    // Only the first start creates the key; later starts only raise the count.
    if (hashModuleCount++ != 0) return;
    threadModuleStart();
    cacheKey = threadKeyCreate(destroyNodeCache);
    if (cacheKey == nullptr) {
        threadModuleStop();
        // Reached only when the key cannot be created; THREAD has already been stopped again here.
        moduleFatal("HASH");
    }
}

void hashModuleStop() {
    // Only the last stop tears the module down.
    if (--hashModuleCount != 0) return;
    void* cache = threadKeyGet(cacheKey);
    // The key is cleared before the cache is freed, so it never refers to freed memory. Only the
    // calling thread's cache is freed here.
    threadKeySet(cacheKey, nullptr);
    destroyNodeCache(cache);
    threadKeyFree(cacheKey);
    cacheKey = nullptr;
    threadModuleStop();
}

int32_t hashCachedNodeCount() {
    if (hashModuleCount <= 0) return 0;
    auto* cache = static_cast<HashNodeCache*>(threadKeyGet(cacheKey));
    return cache != nullptr ? cache->count : 0;
}

// --- The table ------------------------------------------------------------------------

int32_t hashInit(HashTable* table, int32_t capacity, int32_t (*compareFunction)(uintptr_t, uintptr_t),
                 int32_t (*hashFunction)(uintptr_t), void (*freeFunction)(uintptr_t, uintptr_t)) {
    // This start is not balanced by any stop in the table code.
    if (hashModuleCount == 0) hashModuleStart();
    if (table == nullptr) return 0;
    table->count = 0;
    table->loadFactor = LOAD_FACTOR;
    // Example: capacity 100 passes the thresholds 8, 27, 53 and 95, then stops at index 4 (179
    // buckets, threshold 134).
    table->sizeIndex = sizeIndexFor(capacity, table->loadFactor);
    table->defaultValue = 0;
    table->hashFunction = hashFunction != nullptr ? hashFunction : pointerHash;
    table->compareFunction = compareFunction != nullptr ? compareFunction : pointerEquals;
    table->freeFunction = freeFunction != nullptr ? freeFunction : releaseNothing;
    table->buckets = allocateBuckets(table->sizeIndex);
    return table->buckets != nullptr;
}

void hashDestroy(HashTable* table) {
    // A table whose buckets are already null, such as one already destroyed or never set up, is
    // left alone.
    if (table->buckets == nullptr) return;
    hashClear(table);
    memFree(table->buckets);
    table->buckets = nullptr;
}

void hashClear(HashTable* table) {
    int32_t size = hashBucketCount(table);
    // Once count reaches 0, the loop ends without visiting the remaining buckets.
    for (int32_t bucket = 0; bucket < size && table->count > 0; ++bucket) {
        for (HashNode* node = table->buckets[bucket]; node != nullptr;) {
            HashNode* following = node->next;
            // The pair is disposed of before releaseNode can reuse the node.
            table->freeFunction(node->key, node->value);
            releaseNode(node);
            --table->count;
            node = following;
        }
        table->buckets[bucket] = nullptr;
    }
}

int32_t hashPut(HashTable* table, uintptr_t key, uintptr_t value) {
    // The hash is computed with the same key handling that putHashed will use for comparisons.
    int32_t hash = withKeys(table, [&](const auto& keys) { return keys.hash(key); });
    return detail::putHashed(table, key, value, hash);
}

uintptr_t detail::getThroughCallbacks(const HashTable* table, uintptr_t key) {
    return withKeys(table, [&](const auto& keys) { return findValue(table, keys, key, keys.hash(key)); });
}

uintptr_t detail::getHashed(const HashTable* table, uintptr_t key, int32_t hash) {
    // Checked here because getHashed can be called directly, without going through hashGet.
    if (table->count <= 0) return table->defaultValue;
    return withKeys(table, [&](const auto& keys) { return findValue(table, keys, key, hash); });
}

int32_t detail::putHashed(HashTable* table, uintptr_t key, uintptr_t value, int32_t hash) {
    HashNode** head = &table->buckets[bucketOf(hash, table->sizeIndex)];
    HashNode* found = withKeys(table, [&](const auto& keys) -> HashNode* {
        for (HashNode* node = *head; node != nullptr; node = node->next) {
            if (keys.equal(key, node->key)) return node;
        }
        return nullptr;
    });
    if (found != nullptr) {
        // When the value is the same pointer, nothing is disposed of, yet the stored key is still
        // replaced by the new one.
        if (found->value != value) table->freeFunction(found->key, found->value);
        found->key = key;
        found->value = value;
        return 1;
    }
    HashNode* node = takeNode();
    if (node == nullptr) return 0;
    *node = {.key = key, .value = value, .next = *head};
    *head = node;
    // Example: with 11 buckets, the 8th entry triggers hashResize(table, 8), which moves the table
    // to 37 buckets. If the resize fails, the entry stays and 1 is still returned.
    if (++table->count >= threshold(table->sizeIndex, table->loadFactor)) hashResize(table, table->count);
    return 1;
}

int32_t hashRemove(HashTable* table, uintptr_t key) {
    if (table->count <= 0) return 0;
    HashNode** link = withKeys(table, [&](const auto& keys) {
        HashNode** at = bucketFor(table, keys, key);
        while (*at != nullptr && !keys.equal(key, (*at)->key)) at = &(*at)->next;
        return at;
    });
    HashNode* node = *link;
    if (node == nullptr) return 0;
    // The pair is disposed of before the node is unlinked and recycled.
    table->freeFunction(node->key, node->value);
    *link = node->next;
    --table->count;
    releaseNode(node);
    return 1;
}

void hashResize(HashTable* table, int32_t sizeHint) {
    int32_t target = table->count > sizeHint ? table->count : sizeHint;
    int32_t newIndex = sizeIndexFor(target, table->loadFactor);
    // Returns when the target index is the current one or exactly one step below it. Example: at
    // index 5, a target of 4 keeps the table as it is, while a target of 3 shrinks it.
    if (newIndex <= table->sizeIndex && newIndex >= table->sizeIndex - 1) return;
    HashNode** buckets = allocateBuckets(newIndex);
    // If the new array cannot be had, the table keeps its old array and size.
    if (buckets == nullptr) return;

    HashNode** oldBuckets = table->buckets;
    int32_t oldSize = hashBucketCount(table);
    // The new size is set before relinking, because bucketFor reads table->sizeIndex.
    table->sizeIndex = newIndex;
    table->buckets = buckets;
    withKeys(table, [&](const auto& keys) {
        for (int32_t bucket = 0; bucket < oldSize; ++bucket) {
            prefetchAhead(keys, oldBuckets, bucket, oldSize);
            for (HashNode* node = oldBuckets[bucket]; node != nullptr;) {
                HashNode* following = node->next;
                HashNode** head = bucketFor(table, keys, node->key);
                // Nodes are relinked rather than copied, so a rebuild allocates no nodes and
                // cannot fail partway through.
                node->next = *head;
                *head = node;
                node = following;
            }
        }
    });
    memFree(oldBuckets);
}

int32_t hashBucketCount(const HashTable* table) { return hashPrimes[table->sizeIndex]; }

Iterator* hashKeys(HashTable* table) { return makeIterator(table, &hashKeyClass); }

Iterator* hashValues(HashTable* table) { return makeIterator(table, &hashValueClass); }

Iterator* hashEntries(HashTable* table) { return makeIterator(table, &hashEntryClass); }

}  // namespace plinth
