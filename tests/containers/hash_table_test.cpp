/*
 * Exercises the chained hash table of the HASH module: sizing from its prime table with a 75
 * percent load factor, growth and resize, replace and remove with a dispose callback, the default
 * value for a miss, and the key, value and entry iterators, including removal while walking. It
 * also covers allocation failures under a counting, failing allocator and the per-thread cache of
 * freed nodes. That cache is tied to the thread registry and to module start and stop. Fixture
 * tests bracket each body with hashModuleStart and hashModuleStop, and the global disposed map
 * records every pair the table hands to recordDisposal.
 */
#include "plinth/containers/hash_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "plinth/containers/hash_bucket.h"
#include "plinth/core/thread_key.h"
#include "plinth/platform/platform.h"
#include "plinth/text/string_buffer.h"
#include "tests/support/failing_allocator.h"

namespace plinth {
namespace {

// Pairs handed to the dispose callback, counted per pair.
std::map<std::pair<uintptr_t, uintptr_t>, int> disposed;

// Counting rather than setting lets a test catch a pair disposed of twice as well as one never
// disposed of.
void recordDisposal(uintptr_t key, uintptr_t value) { ++disposed[{key, value}]; }

// Every key of the table by walking it.
std::multiset<uintptr_t> keysOf(HashTable* table) {
    std::multiset<uintptr_t> keys;
    Iterator* it = hashKeys(table);
    while (iteratorHasNext(it)) keys.insert(iteratorNext(it));
    iteratorFree(it);
    return keys;
}

// Each test starts "HASH" itself, before any allocator of its own is in
// place, and stops it again: the module's key is no block of the test's.
class HashTableTest : public testing::Test {
protected:
    void SetUp() override {
        disposed.clear();
        hashModuleStart();
    }
    void TearDown() override {
        // The table is destroyed before the module stops, so nodes a test left in it are released
        // while the module is still running; tests that already destroyed it rely on a second
        // destroy doing nothing.
        hashDestroy(&table);
        hashModuleStop();
    }

    // Keys 1..n with values 1000 + key.
    void fill(int32_t n) {
        // Keys already present are put again with the same value, so fill(8) after fill(7) adds
        // only key 8 and leaves the count at 8.
        for (uintptr_t key = 1; key <= static_cast<uintptr_t>(n); ++key) ASSERT_EQ(1, hashPut(&table, key, 1000 + key));
    }

    void expectAllFound(int32_t n) {
        for (uintptr_t key = 1; key <= static_cast<uintptr_t>(n); ++key) EXPECT_EQ(1000 + key, hashGet(&table, key));
    }

    // Zeroed so that TearDown's destroy is harmless even when the test's own hashInit failed.
    HashTable table = {};
};

TEST_F(HashTableTest, InitChoosesTheSmallestSizeAboveTheCapacity) {
    const struct {
        int32_t capacity;
        int32_t buckets;
    } cases[] = {{-5, 11}, {0, 11}, {7, 11}, {8, 37}, {27, 71}, {95, 179}, {100, 179}, {9968, 17291}, {9967, 13291}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        ASSERT_EQ(1, hashInit(&table, c.capacity, nullptr, nullptr, nullptr));
        EXPECT_EQ(c.buckets, hashBucketCount(&table));
        EXPECT_EQ(0, table.count);
        EXPECT_EQ(75, table.loadFactor);
        EXPECT_EQ(0u, table.defaultValue);
        EXPECT_EQ(pointerEquals, table.compareFunction);
        EXPECT_EQ(pointerHash, table.hashFunction);
        EXPECT_EQ(releaseNothing, table.freeFunction);
        hashDestroy(&table);
        EXPECT_EQ(nullptr, table.buckets);
    }
    // A null table is refused with 0 rather than dereferenced.
    EXPECT_EQ(0, hashInit(nullptr, 0, nullptr, nullptr, nullptr));
}

TEST_F(HashTableTest, BucketArraysBeyondTheAllocatorFailCleanly) {
    test::FailingAllocator allocator;
    // Both capacities pick sizes whose bucket arrays are rejected before the allocator is asked,
    // as the zero request count at the end shows. After that, get and remove on the bucketless
    // table answer the default 0.
    for (int32_t capacity : {INT32_MAX / 2, INT32_MAX}) {
        EXPECT_EQ(0, hashInit(&table, capacity, nullptr, nullptr, nullptr));
        EXPECT_EQ(nullptr, table.buckets);
        EXPECT_EQ(0u, hashGet(&table, 5));
        EXPECT_EQ(0, hashRemove(&table, 5));
        hashDestroy(&table);
    }
    // The size search stops at the last prime instead of running past the table.
    EXPECT_EQ(HASH_PRIME_COUNT - 1, table.sizeIndex);
    EXPECT_EQ(0, allocator.requests());
}

TEST_F(HashTableTest, InitFailsCleanlyWithoutMemory) {
    test::FailingAllocator allocator;
    // Sticky from the first request, so no allocation can succeed at all.
    allocator.failAt(1, true);
    EXPECT_EQ(0, hashInit(&table, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, table.buckets);
    hashDestroy(&table);
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST_F(HashTableTest, GrowsOneStepAtTheThreshold) {
    ASSERT_EQ(1, hashInit(&table, 0, nullptr, nullptr, nullptr));
    // Eight buckets' worth is the threshold for 11 (11 * 75 / 100 = 8), so 7 entries stay.
    fill(7);
    EXPECT_EQ(11, hashBucketCount(&table));
    // Reaching the threshold grows by one step in the prime table; it does not jump to the size
    // the new count alone would suggest.
    fill(8);
    EXPECT_EQ(37, hashBucketCount(&table));
    fill(26);
    EXPECT_EQ(37, hashBucketCount(&table));
    // 37 * 75 / 100 = 27, so the 27th entry moves the table on to 71.
    fill(27);
    EXPECT_EQ(71, hashBucketCount(&table));
    EXPECT_EQ(27, table.count);
    expectAllFound(27);
}

TEST_F(HashTableTest, ReplacingAValueDisposesOfTheOldPairOnce) {
    ASSERT_EQ(1, hashInit(&table, 0, nullptr, nullptr, recordDisposal));
    ASSERT_EQ(1, hashPut(&table, 5, 50));
    // Replacing the value disposes of the old pair (5, 50), not the new one, and the count does
    // not change.
    ASSERT_EQ(1, hashPut(&table, 5, 51));
    EXPECT_EQ(1, table.count);
    EXPECT_EQ(51u, hashGet(&table, 5));
    EXPECT_EQ((std::map<std::pair<uintptr_t, uintptr_t>, int>{{{5, 50}, 1}}), disposed);
}

TEST_F(HashTableTest, SameValuePointerTakesTheNewKeyWithoutDisposing) {
    ASSERT_EQ(1, hashInit(&table, 0, stringEquals, stringHash, recordDisposal));
    char first[] = "key", second[] = "key";
    static int value;
    auto v = reinterpret_cast<uintptr_t>(&value);
    ASSERT_EQ(1, hashPut(&table, reinterpret_cast<uintptr_t>(first), v));
    // The two arrays differ in address but match under stringEquals. Since the value is identical,
    // nothing is disposed, yet the stored key becomes the newer pointer.
    ASSERT_EQ(1, hashPut(&table, reinterpret_cast<uintptr_t>(second), v));
    EXPECT_TRUE(disposed.empty());
    EXPECT_EQ(std::multiset<uintptr_t>{reinterpret_cast<uintptr_t>(second)}, keysOf(&table));
}

TEST_F(HashTableTest, StringKeysMatchByContent) {
    ASSERT_EQ(1, hashInit(&table, 0, stringEquals, stringHash, nullptr));
    std::vector<std::string> keys;
    for (int i = 0; i < 100; ++i) keys.push_back("key" + std::to_string(i));
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(1, hashPut(&table, reinterpret_cast<uintptr_t>(keys[i].c_str()), i + 1));
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string copy = keys[i];
        // The lookup uses a separate copy, so a match can only come from content, not address.
        EXPECT_EQ(i + 1, hashGet(&table, reinterpret_cast<uintptr_t>(copy.c_str())));
    }
    EXPECT_EQ(0u, hashGet(&table, reinterpret_cast<uintptr_t>("key100")));
}

TEST_F(HashTableTest, MissingKeysGiveTheDefaultValue) {
    ASSERT_EQ(1, hashInit(&table, 0, nullptr, nullptr, recordDisposal));
    EXPECT_EQ(0u, hashGet(&table, 1));
    // defaultValue is read at each miss, so changing it after init takes effect at once.
    table.defaultValue = 99;
    EXPECT_EQ(99u, hashGet(&table, 1));
    // Misses on remove return 0 and never reach the dispose callback.
    EXPECT_EQ(0, hashRemove(&table, 1));
    fill(3);
    EXPECT_EQ(99u, hashGet(&table, 4));
    EXPECT_EQ(0, hashRemove(&table, 4));
    EXPECT_EQ(3, table.count);
    EXPECT_TRUE(disposed.empty());
}

TEST_F(HashTableTest, RemoveDisposesOfThePairOnce) {
    ASSERT_EQ(1, hashInit(&table, 0, nullptr, nullptr, recordDisposal));
    fill(20);
    EXPECT_EQ(1, hashRemove(&table, 7));
    EXPECT_EQ(0, hashRemove(&table, 7));
    EXPECT_EQ(19, table.count);
    EXPECT_EQ(0u, hashGet(&table, 7));
    EXPECT_EQ((std::map<std::pair<uintptr_t, uintptr_t>, int>{{{7, 1007}, 1}}), disposed);
}

// Every key lands in one bucket, and its hash has no positive int32 counterpart.
int32_t constantHash(uintptr_t) { return INT32_MIN; }
// Every hash is negative, with distinct values spread over the buckets.
int32_t negatedHash(uintptr_t key) { return -static_cast<int32_t>(key); }

TEST_F(HashTableTest, NegativeHashesFallWithinTheBuckets) {
    for (auto hash : {constantHash, negatedHash}) {
        ASSERT_EQ(1, hashInit(&table, 0, nullptr, hash, nullptr));
        fill(40);
        expectAllFound(40);
        EXPECT_EQ(1, hashRemove(&table, 13));
        EXPECT_EQ(39, table.count);
        hashDestroy(&table);
    }
}

int32_t pointerHashCalled(uintptr_t key) { return pointerHash(key); }
int32_t pointerEqualsCalled(uintptr_t a, uintptr_t b) { return pointerEquals(a, b); }

// The default callbacks are compiled into the table's loops; through other
// function pointers the same hash must give the same buckets and walk order.
TEST_F(HashTableTest, DefaultCallbacksBehaveAsCalledOnes) {
    HashTable called;
    ASSERT_EQ(1, hashInit(&table, 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(1, hashInit(&called, 0, pointerEqualsCalled, pointerHashCalled, nullptr));
    std::mt19937_64 random(3);
    // Edge keys around the 32-bit sign bit, plus 300 values from a fixed seed, so every run puts
    // the same keys.
    std::vector<uintptr_t> keys = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x1234567880000000};
    for (int i = 0; i < 300; ++i) keys.push_back(static_cast<uintptr_t>(random()));
    for (uintptr_t key : keys) {
        ASSERT_EQ(1, hashPut(&table, key, key));
        ASSERT_EQ(1, hashPut(&called, key, key));
    }
    std::vector<uintptr_t> order, calledOrder;
    // The same walk is done over both tables, so any difference in bucket placement or chain order
    // shows up as unequal sequences.
    for (auto [source, out] : {std::pair{&table, &order}, std::pair{&called, &calledOrder}}) {
        Iterator* it = hashKeys(source);
        while (iteratorHasNext(it)) out->push_back(iteratorNext(it));
        iteratorFree(it);
    }
    EXPECT_EQ(order, calledOrder);
    for (uintptr_t key : keys) EXPECT_EQ(key, hashGet(&called, key));
    hashDestroy(&called);
}

TEST(HashBucket, ReciprocalRemainderEqualsDivision) {
    std::mt19937 random(7);
    for (int32_t index = 0; index < HASH_PRIME_COUNT; ++index) {
        auto prime = static_cast<uint32_t>(hashPrimes[index]);
        // Values at and around multiples of the prime and the ends of the uint32 range, where a
        // reciprocal-based remainder is most likely to be off by one.
        std::vector<uint32_t> values = {0, 1, prime - 1, prime, prime + 1, 2 * prime - 1, 0x7FFFFFFFu,
                                        0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFFu - prime};
        for (int i = 0; i < 2000; ++i) values.push_back(static_cast<uint32_t>(random()));
        for (uint32_t n : values) ASSERT_EQ(n % prime, detail::remainder(n, index)) << n << " % " << prime;
    }
    // bucketOf reduces the hash's magnitude. INT32_MIN, whose magnitude 2^31 fits only as
    // unsigned, is taken modulo 11, and -5 lands in bucket 5.
    EXPECT_EQ(2147483648u % 11u, detail::bucketOf(INT32_MIN, 0));
    EXPECT_EQ(5u, detail::bucketOf(-5, 0));
}

TEST_F(HashTableTest, ResizeNeverShrinksBySingleStep) {
    ASSERT_EQ(1, hashInit(&table, 100, nullptr, nullptr, nullptr));
    ASSERT_EQ(179, hashBucketCount(&table));
    fill(10);
    hashResize(&table, 100);  // the current size
    EXPECT_EQ(179, hashBucketCount(&table));
    // Resize picks the size the init rule would for the larger of the request and the count. It
    // moves only when that size is not exactly one step below the current one, which spares a
    // table hovering near a boundary from shrinking and regrowing.
    hashResize(&table, 60);  // one step below
    EXPECT_EQ(179, hashBucketCount(&table));
    hashResize(&table, 30);  // two steps below
    // For 30, 37's limit of 27 is too small and 71's limit of 53 is enough, which is two steps
    // below 179, so the table shrinks.
    EXPECT_EQ(71, hashBucketCount(&table));
    expectAllFound(10);
    hashResize(&table, 0);  // the count, 10, suits 37 buckets: one step below
    EXPECT_EQ(71, hashBucketCount(&table));
    hashResize(&table, 1000);
    // Growth is not limited to one step: 1553 * 75 / 100 = 1164 is the first limit above 1000.
    EXPECT_EQ(1553, hashBucketCount(&table));
    expectAllFound(10);
    EXPECT_EQ(10, table.count);
}

TEST_F(HashTableTest, FailedGrowthKeepsTheTableUsable) {
    test::FailingAllocator allocator;
    ASSERT_EQ(1, hashInit(&table, 0, nullptr, nullptr, nullptr));
    fill(7);
    // The put still succeeds, with the table staying at 11 buckets, so a refused bucket array
    // leaves the entry stored in the old buckets. The next put at or over the threshold tries
    // again.
    allocator.failAt(2);  // the node of the 8th entry, not the new buckets
    ASSERT_EQ(1, hashPut(&table, 8, 1008));
    EXPECT_EQ(11, hashBucketCount(&table));
    expectAllFound(8);
    ASSERT_EQ(1, hashPut(&table, 9, 1009));  // at the threshold again: grows now
    EXPECT_EQ(37, hashBucketCount(&table));
    expectAllFound(9);
    hashDestroy(&table);
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST_F(HashTableTest, PutWithoutANodeLeavesTheTableUnchanged) {
    test::FailingAllocator allocator;
    ASSERT_EQ(1, hashInit(&table, 0, nullptr, nullptr, recordDisposal));
    fill(5);
    allocator.failAt(1, true);
    EXPECT_EQ(0, hashPut(&table, 6, 1006));
    // Key 5 already holds 1005, so no node is needed, and the identical value means no dispose
    // either.
    EXPECT_EQ(1, hashPut(&table, 5, 1005));  // an existing key needs no node
    EXPECT_EQ(5, table.count);
    EXPECT_EQ(0u, hashGet(&table, 6));
    EXPECT_TRUE(disposed.empty());
    hashDestroy(&table);
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST_F(HashTableTest, ClearAndDestroyDisposeOfEveryPairOnce) {
    ASSERT_EQ(1, hashInit(&table, 0, nullptr, nullptr, recordDisposal));
    fill(50);
    hashClear(&table);
    EXPECT_EQ(0, table.count);
    // Clear drops the entries but keeps the bucket array at the size the 50 entries grew it to.
    EXPECT_EQ(71, hashBucketCount(&table));
    EXPECT_EQ(50u, disposed.size());
    for (const auto& [pair, times] : disposed) EXPECT_EQ(1, times);
    EXPECT_EQ(0u, hashGet(&table, 1));
    disposed.clear();
    fill(30);
    hashDestroy(&table);
    EXPECT_EQ(nullptr, table.buckets);
    EXPECT_EQ(30u, disposed.size());
    for (const auto& [pair, times] : disposed) EXPECT_EQ(1, times);
    hashDestroy(&table);  // a second destroy does nothing
}

TEST_F(HashTableTest, IteratorsYieldKeysValuesAndPairs) {
    ASSERT_EQ(1, hashInit(&table, 0, nullptr, nullptr, nullptr));
    fill(30);
    std::set<uintptr_t> expectedKeys, expectedValues;
    for (uintptr_t key = 1; key <= 30; ++key) {
        expectedKeys.insert(key);
        expectedValues.insert(1000 + key);
    }

    Iterator* keys = hashKeys(&table);
    // Each iterator kind reports its own class name.
    EXPECT_STREQ("HashKey", keys->iteratorClass->name);
    std::set<uintptr_t> seen;
    while (iteratorHasNext(keys)) EXPECT_TRUE(seen.insert(iteratorNext(keys)).second);
    iteratorFree(keys);
    EXPECT_EQ(expectedKeys, seen);

    Iterator* values = hashValues(&table);
    EXPECT_STREQ("Hash", values->iteratorClass->name);
    seen.clear();
    while (iteratorHasNext(values)) EXPECT_TRUE(seen.insert(iteratorNext(values)).second);
    iteratorFree(values);
    EXPECT_EQ(expectedValues, seen);

    Iterator* entries = hashEntries(&table);
    EXPECT_STREQ("HashEntry", entries->iteratorClass->name);
    std::set<HashPair*> addresses;
    int32_t visited = 0;
    while (iteratorHasNext(entries)) {
        auto* pair = reinterpret_cast<HashPair*>(iteratorNext(entries));
        addresses.insert(pair);
        EXPECT_EQ(1000 + pair->key, pair->value);
        ++visited;
    }
    iteratorFree(entries);
    EXPECT_EQ(30, visited);
    // The entry iterator hands back one HashPair refilled on each call, so the pointer is only
    // meaningful until the next iteratorNext.
    EXPECT_EQ(1u, addresses.size());
}

TEST_F(HashTableTest, WalkOrderIsBucketsAscendingNewestFirst) {
    ASSERT_EQ(1, hashInit(&table, 0, nullptr, nullptr, nullptr));
    for (uintptr_t key : {3, 14, 25, 1}) ASSERT_EQ(1, hashPut(&table, key, key));  // 3, 14, 25 share bucket 3
    std::vector<uintptr_t> order;
    Iterator* it = hashKeys(&table);
    while (iteratorHasNext(it)) order.push_back(iteratorNext(it));
    iteratorFree(it);
    // With 11 buckets, bucket 1 comes first; within bucket 3, the most recently put key, 25, comes
    // first.
    EXPECT_EQ((std::vector<uintptr_t>{1, 25, 14, 3}), order);
}

TEST_F(HashTableTest, RemovingDuringTheWalkVisitsEachEntryOnce) {
    for (auto hash : {pointerHash, constantHash}) {  // spread out, and one long chain
        disposed.clear();
        ASSERT_EQ(1, hashInit(&table, 0, nullptr, hash, recordDisposal));
        fill(60);
        Iterator* it = hashEntries(&table);
        // Remove is refused before any entry has been returned.
        EXPECT_EQ(0, iteratorRemove(it));  // nothing returned yet
        std::set<uintptr_t> seen;
        while (iteratorHasNext(it)) {
            auto* pair = reinterpret_cast<HashPair*>(iteratorNext(it));
            EXPECT_TRUE(seen.insert(pair->key).second);
            EXPECT_EQ(1, iteratorRemove(it));
            // A second remove for the same entry is refused, so one next allows at most one
            // remove.
            EXPECT_EQ(0, iteratorRemove(it));
        }
        iteratorFree(it);
        EXPECT_EQ(60u, seen.size());
        EXPECT_EQ(0, table.count);
        EXPECT_EQ(60u, disposed.size());
        for (const auto& [pair, times] : disposed) EXPECT_EQ(1, times);
        hashDestroy(&table);
    }
}

TEST_F(HashTableTest, RemovingEveryOtherEntryDuringTheWalk) {
    ASSERT_EQ(1, hashInit(&table, 0, nullptr, nullptr, nullptr));
    fill(40);
    Iterator* it = hashKeys(&table);
    while (iteratorHasNext(it)) {
        // Removing the entry just returned must not make the walk skip or repeat its neighbour in
        // the chain.
        if (iteratorNext(it) % 2 == 0) {
            EXPECT_EQ(1, iteratorRemove(it));
        }
    }
    iteratorFree(it);
    EXPECT_EQ(20, table.count);
    for (uintptr_t key = 1; key <= 40; ++key) EXPECT_EQ(key % 2 ? 1000 + key : 0, hashGet(&table, key));
}

TEST_F(HashTableTest, IteratorRemoveOfAnEntryAlreadyGoneFails) {
    ASSERT_EQ(1, hashInit(&table, 0, nullptr, nullptr, nullptr));
    fill(3);
    Iterator* it = hashKeys(&table);
    uintptr_t key = iteratorNext(it);
    ASSERT_EQ(1, hashRemove(&table, key));
    // The entry the iterator last returned is already gone, so its remove fails and the count
    // stays at 2.
    EXPECT_EQ(0, iteratorRemove(it));
    EXPECT_EQ(2, table.count);
    iteratorFree(it);
}

TEST_F(HashTableTest, IteratorOverAnEmptyTableAndFailedAllocation) {
    ASSERT_EQ(1, hashInit(&table, 0, nullptr, nullptr, nullptr));
    Iterator* it = hashValues(&table);
    EXPECT_EQ(0, iteratorHasNext(it));
    iteratorFree(it);
    test::FailingAllocator allocator;
    allocator.failAt(1, true);
    // With every request failing, each constructor returns null and nothing is left allocated.
    EXPECT_EQ(nullptr, hashKeys(&table));
    EXPECT_EQ(nullptr, hashValues(&table));
    EXPECT_EQ(nullptr, hashEntries(&table));
    EXPECT_EQ(0, allocator.liveBlocks());
}

// A thread without a registry has no node cache.
TEST_F(HashTableTest, UnattachedThreadHasNoCache) {
    ASSERT_EQ(1, hashInit(&table, 0, nullptr, nullptr, nullptr));
    fill(10);
    // Removed nodes are freed outright when the thread has no registry, so nothing is cached.
    for (uintptr_t key = 1; key <= 10; ++key) hashRemove(&table, key);
    EXPECT_EQ(0, hashCachedNodeCount());
}

// The calling thread attached, with its cache made under a counting allocator.
class HashNodeCacheTest : public HashTableTest {
protected:
    void SetUp() override {
        HashTableTest::SetUp();
        // Attaching after the base SetUp means the module is running when the cache is made.
        ASSERT_EQ(1, threadRegistryAttach());
    }
    void TearDown() override {
        // Detaching comes before the base TearDown, and the live-block check comes after it, so
        // every block is counted: the table's nodes and buckets, and whatever the cache held.
        threadRegistryDetach();
        HashTableTest::TearDown();
        EXPECT_EQ(0, allocator.liveBlocks());
    }
    test::FailingAllocator allocator;
};

TEST_F(HashNodeCacheTest, KeepsAtMost128RemovedNodes) {
    // Capacity 400 means fill(200) never grows the table, so the live-block count reflects only
    // nodes.
    ASSERT_EQ(1, hashInit(&table, 400, nullptr, nullptr, nullptr));
    ASSERT_EQ(0, hashCachedNodeCount());
    fill(200);
    int32_t blocksFilled = allocator.liveBlocks();
    for (uintptr_t key = 1; key <= 200; ++key) ASSERT_EQ(1, hashRemove(&table, key));
    EXPECT_EQ(HASH_NODE_CACHE_LIMIT, hashCachedNodeCount());
    // Of 200 removed nodes, 128 are kept and the other 72 are freed.
    EXPECT_EQ(blocksFilled - 72, allocator.liveBlocks());

    int32_t requestsBefore = allocator.requests();
    fill(128);
    // All 128 puts take cached nodes without asking the allocator; the 129th needs one new
    // request.
    EXPECT_EQ(requestsBefore, allocator.requests());
    EXPECT_EQ(0, hashCachedNodeCount());
    ASSERT_EQ(1, hashPut(&table, 129, 0));
    EXPECT_EQ(requestsBefore + 1, allocator.requests());
}

TEST_F(HashNodeCacheTest, ClearFillsTheCache) {
    ASSERT_EQ(1, hashInit(&table, 0, nullptr, nullptr, nullptr));
    fill(20);
    hashClear(&table);
    EXPECT_EQ(20, hashCachedNodeCount());
    // Every request now fails, so the 20 puts below can only succeed with the cleared nodes from
    // the cache.
    allocator.failAt(1, true);
    fill(20);  // nodes all come from the cache
    EXPECT_EQ(20, table.count);
}

TEST_F(HashNodeCacheTest, NodesGoToTheReleasingThreadsCache) {
    ASSERT_EQ(1, hashInit(&table, 100, nullptr, nullptr, nullptr));
    fill(50);
    int32_t workerCache = -1;
    std::thread([&] {
        threadRegistryAttach();
        // The nodes were allocated by the main thread but are cached by the worker that removes
        // them.
        for (uintptr_t key = 1; key <= 50; ++key) hashRemove(&table, key);
        workerCache = hashCachedNodeCount();
    }).join();  // the worker's end frees its cache
    EXPECT_EQ(50, workerCache);
    EXPECT_EQ(0, hashCachedNodeCount());
    EXPECT_EQ(0, table.count);
}

// Threads that attach, churn their own tables and end leave nothing behind.
TEST_F(HashNodeCacheTest, EndingThreadsReleaseTheirCaches) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            threadRegistryAttach();
            HashTable own;
            ASSERT_EQ(1, hashInit(&own, 0, nullptr, nullptr, nullptr));
            for (int round = 0; round < 3; ++round) {
                // Each round grows the table and clears 300 nodes, far beyond the cache limit, so
                // the cache ends full. The TearDown check then shows the ending threads freed what
                // they cached.
                for (uintptr_t key = 1; key <= 300; ++key) hashPut(&own, key, key);
                hashClear(&own);
            }
            EXPECT_EQ(HASH_NODE_CACHE_LIMIT, hashCachedNodeCount());
            hashDestroy(&own);
        });
    }
    for (auto& thread : threads) thread.join();
}

TEST(HashModule, LastStopReleasesTheCallersCacheAndKey) {
    // The threadsafe style runs the body in a freshly started child, so its hashModuleStart is the
    // process's first. Exit code 3 reports that every check passed, and 4 that one failed.
    // Starting HASH must also start THREAD, and the last stop must end both and free the 10 cached
    // nodes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process, so that this start is the first and the stop the last.
    EXPECT_EXIT(
        {
            test::FailingAllocator allocator;
            hashModuleStart();
            bool ok = threadModuleStarted() == 1 && threadRegistryAttach() == 1;
            HashTable table;
            ok = ok && hashInit(&table, 0, nullptr, nullptr, nullptr) == 1;
            for (uintptr_t key = 1; key <= 10; ++key) hashPut(&table, key, key);
            hashDestroy(&table);
            ok = ok && hashCachedNodeCount() == 10;
            hashModuleStop();
            ok = ok && threadModuleStarted() == 0 && threadRegistry() == nullptr && allocator.liveBlocks() == 0;
            std::exit(ok ? 3 : 4);
        },
        testing::ExitedWithCode(3), "");
}

TEST(HashModuleDeathTest, AbortsWhenTheCacheKeyCannotBeCreated) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // All TLS slots are taken and then two freed, which leaves THREAD its two and none for the
    // cache key. hashInit, with the module never started in this test, must then print the message
    // and end the process.
    EXPECT_DEATH(
        {
            std::vector<uint32_t> slots;
            for (uint32_t slot; (slot = platform::tlsAlloc()) != platform::TLS_OUT_OF_INDEXES;) slots.push_back(slot);
            platform::tlsFree(slots.back());  // enough for THREAD's two, none for the key
            slots.pop_back();
            platform::tlsFree(slots.back());
            HashTable table;
            hashInit(&table, 0, nullptr, nullptr, nullptr);
        },
        "^Cannot initialize HASH module, exiting\\.\\.\\.\n$");
}

}  // namespace
}  // namespace plinth
