/*
 * Tests thread keys built on the platform's TLS slots. The module is reference counted by start
 * and stop and holds two slots, one of its own and one for the per-thread registry, from the first
 * start to the last stop. Bare keys store values directly; keys with a destructor need the calling
 * thread to have attached a registry, which lists each key once, holds a reference to it and
 * destroys the stored value on detach, at thread end, at exit or on the last module stop.
 * SlotHoard exhausts the free slots and FailingAllocator makes allocations fail, to check the
 * failure paths.
 */
#include "plinth/core/thread_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "plinth/core/diagnostics.h"
#include "plinth/core/memory.h"
#include "plinth/platform/platform.h"
#include "tests/support/failing_allocator.h"

namespace plinth {
namespace {

using platform::TLS_OUT_OF_INDEXES;

// Reserves every free OS slot; the destructor gives them back.
class SlotHoard {
public:
    SlotHoard() {
        // Allocates slots until the platform reports none left, so every free slot is held.
        for (uint32_t slot; (slot = platform::tlsAlloc()) != TLS_OUT_OF_INDEXES;) slots_.push_back(slot);
    }
    ~SlotHoard() {
        while (!slots_.empty()) release();
    }
    size_t size() const { return slots_.size(); }
    void release() {
        platform::tlsFree(slots_.back());
        slots_.pop_back();
    }

private:
    std::vector<uint32_t> slots_;
};

// The temporary hoard holds every free slot and gives them all back when it is destroyed, so this
// counts free slots without keeping any.
size_t freeSlotCount() { return SlotHoard().size(); }

// Destructor calls, counted per value: each value is one counter.
void countDestruction(void* value) { static_cast<std::atomic<int32_t>*>(value)->fetch_add(1); }

// The registry's keys vector stores ThreadKey pointers as uintptr_t; without a registry the list
// is empty.
std::vector<ThreadKey*> listedKeys() {
    std::vector<ThreadKey*> keys;
    if (ThreadRegistry* registry = threadRegistry()) {
        for (int32_t i = 0; i < registry->keys.count; ++i) {
            keys.push_back(reinterpret_cast<ThreadKey*>(vectorGet(&registry->keys, i)));
        }
    }
    return keys;
}

TEST(ThreadModule, KeysNeedTheModuleStarted) {
    // With the module not started, creation fails with or without a destructor, attach fails and
    // freeing null is accepted.
    ASSERT_EQ(0, threadModuleStarted());
    EXPECT_EQ(nullptr, threadKeyCreate(nullptr));
    EXPECT_EQ(nullptr, threadKeyCreate(countDestruction));
    EXPECT_EQ(0, threadRegistryAttach());
    threadKeyFree(nullptr);
}

TEST(ThreadModule, SlotsLiveFromFirstStartToLastStop) {
    size_t freeAtLoad = freeSlotCount();
    threadModuleStart();
    // The first start takes two slots, its own and the registry's.
    EXPECT_EQ(freeAtLoad - 2, freeSlotCount());
    threadModuleStart();
    // A nested start and stop only changes the count; the slots stay until the last stop.
    threadModuleStop();
    EXPECT_EQ(1, threadModuleStarted());
    EXPECT_EQ(freeAtLoad - 2, freeSlotCount());
    ThreadKey* key = threadKeyCreate(nullptr);
    EXPECT_NE(nullptr, key);
    threadKeyFree(key);
    threadModuleStop();
    EXPECT_EQ(0, threadModuleStarted());
    EXPECT_EQ(freeAtLoad, freeSlotCount());
    // After the last stop, creation fails again.
    EXPECT_EQ(nullptr, threadKeyCreate(nullptr));
}

TEST(ThreadModule, RunsWithBareKeysOnlyWithoutTheRegistrySlot) {
    SlotHoard hoard;
    hoard.release();  // one slot left: THREAD gets its own, not the registry's
    threadModuleStart();
    // With two slots freed after the start, both keys can get slots even though the registry has
    // none.
    hoard.release();
    hoard.release();
    ThreadKey* bare = threadKeyCreate(nullptr);
    ThreadKey* withDestructor = threadKeyCreate(countDestruction);
    ASSERT_NE(nullptr, bare);
    ASSERT_NE(nullptr, withDestructor);
    // Without a registry slot, attach fails: the bare key still stores values, but the key with a
    // destructor cannot be set.
    EXPECT_EQ(0, threadRegistryAttach());
    EXPECT_EQ(1, threadKeyCanSet(bare));
    EXPECT_EQ(0, threadKeyCanSet(withDestructor));
    int value = 0;
    EXPECT_EQ(1, threadKeySet(bare, &value));
    EXPECT_EQ(&value, threadKeyGet(bare));
    EXPECT_EQ(0, threadKeySet(withDestructor, &value));
    threadKeyFree(bare);
    threadKeyFree(withDestructor);
    threadModuleStop();
}

TEST(ThreadModule, LastStopTearsDownTheCallersRegistry) {
    test::FailingAllocator allocator;
    threadModuleStart();
    ThreadKey* key = threadKeyCreate(countDestruction);
    std::atomic<int32_t> destroyed{0};
    ASSERT_EQ(1, threadRegistryAttach());
    ASSERT_EQ(1, threadKeySet(key, &destroyed));
    // The last stop destroys the values of the calling thread's registry and drops its reference,
    // so the key is back to its creator's single reference.
    threadModuleStop();
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(1, key->references);
    threadModuleStart();
    // The registry went with the module, and a new start does not bring it back.
    EXPECT_EQ(nullptr, threadRegistry());
    threadModuleStop();
    memFree(key);  // its slot went with the module: only the record is left
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST(ThreadModuleDeathTest, AbortsWhenNoSlotIsFree) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SlotHoard hoard;
            threadModuleStart();
        },
        "^Cannot initialize THREAD module, exiting\\.\\.\\.\n$");
}

class ThreadKeyTest : public testing::Test {
protected:
    void SetUp() override { threadModuleStart(); }
    void TearDown() override {
        threadRegistryDetach();
        threadModuleStop();
    }
};

TEST_F(ThreadKeyTest, NullKey) {
    EXPECT_EQ(nullptr, threadKeyGet(nullptr));
    // A null key reads as null and refuses every set.
    EXPECT_EQ(0, threadKeyCanSet(nullptr));
    EXPECT_EQ(0, threadKeySet(nullptr, this));
    threadKeyFree(nullptr);
}

TEST_F(ThreadKeyTest, BareKeyValueBelongsToOneThread) {
    ThreadKey* key = threadKeyCreate(nullptr);
    ASSERT_NE(nullptr, key);
    // The creator holds the key's only reference until a registry lists it.
    EXPECT_EQ(1, key->references);
    EXPECT_EQ(nullptr, threadKeyGet(key));
    int value = 0;
    EXPECT_EQ(1, threadKeyCanSet(key));
    EXPECT_EQ(1, threadKeySet(key, &value));
    EXPECT_EQ(&value, threadKeyGet(key));
    void* seenElsewhere = &value;
    std::thread([&] { seenElsewhere = threadKeyGet(key); }).join();
    // A value set on one thread is not visible on another thread.
    EXPECT_EQ(nullptr, seenElsewhere);
    EXPECT_EQ(1, key->references);  // bare keys are never listed
    threadKeyFree(key);
}

TEST_F(ThreadKeyTest, KeyWithDestructorNeedsARegistry) {
    ThreadKey* key = threadKeyCreate(countDestruction);
    std::atomic<int32_t> destroyed{0};
    // Without an attached registry the key cannot be set, nothing is stored and the destructor
    // never runs.
    EXPECT_EQ(0, threadKeyCanSet(key));
    EXPECT_EQ(0, threadKeySet(key, &destroyed));
    EXPECT_EQ(nullptr, threadKeyGet(key));
    EXPECT_EQ(1, key->references);
    threadKeyFree(key);
    EXPECT_EQ(0, destroyed);
}

TEST_F(ThreadKeyTest, RegistryListsKeyOnceAndDestroysTheLastValue) {
    ASSERT_EQ(1, threadRegistryAttach());
    EXPECT_EQ(1, threadRegistryAttach());  // already attached
    ThreadKey* key = threadKeyCreate(countDestruction);
    std::atomic<int32_t> first{0}, second{0};
    EXPECT_EQ(1, threadKeyCanSet(key));
    ASSERT_EQ(1, threadKeySet(key, &first));
    // The first set lists the key in the registry, which takes a second reference.
    EXPECT_EQ(2, key->references);
    ASSERT_EQ(1, threadKeySet(key, &second));  // replacing: the caller's business
    EXPECT_EQ(&second, threadKeyGet(key));
    ASSERT_EQ(1, threadKeySet(key, nullptr));
    EXPECT_EQ(std::vector<ThreadKey*>{key}, listedKeys());  // null never unlists
    ASSERT_EQ(1, threadKeySet(key, &second));
    // Setting again does not list the key a second time, so the count stays at 2.
    EXPECT_EQ(2, key->references);
    EXPECT_EQ(std::vector<ThreadKey*>{key}, listedKeys());

    threadRegistryDetach();
    EXPECT_EQ(0, first);
    // Detach destroys only the value stored at that moment, clears it, drops the registry's
    // reference and removes the registry.
    EXPECT_EQ(1, second);
    EXPECT_EQ(nullptr, threadKeyGet(key));
    EXPECT_EQ(1, key->references);
    EXPECT_EQ(nullptr, threadRegistry());
    threadRegistryDetach();  // nothing left to do
    EXPECT_EQ(1, second);
    threadKeyFree(key);
}

TEST_F(ThreadKeyTest, RegistryKeepsKeysInAddressOrder) {
    ASSERT_EQ(1, threadRegistryAttach());
    std::vector<ThreadKey*> keys;
    for (int i = 0; i < 6; ++i) keys.push_back(threadKeyCreate(countDestruction));
    std::vector<std::atomic<int32_t>> counters(keys.size());
    // Keys are set in a scrambled order, yet the listing comes out sorted by key address and holds
    // all six.
    for (size_t i : {3, 0, 5, 1, 4, 2}) ASSERT_EQ(1, threadKeySet(keys[i], &counters[i]));
    std::vector<ThreadKey*> listed = listedKeys();
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    EXPECT_EQ(keys.size(), listed.size());
    threadRegistryDetach();
    for (auto& counter : counters) EXPECT_EQ(1, counter);
    for (ThreadKey* key : keys) threadKeyFree(key);
}

TEST_F(ThreadKeyTest, FreedKeyLivesOnWhileARegistryListsIt) {
    test::FailingAllocator allocator;
    ASSERT_EQ(1, threadRegistryAttach());
    ThreadKey* key = threadKeyCreate(countDestruction);
    std::atomic<int32_t> destroyed{0};
    ASSERT_EQ(1, threadKeySet(key, &destroyed));
    threadKeyFree(key);
    // Freeing marks the key's slot as gone and drops the creator's reference; the registry's
    // reference keeps the record, and reads now give null.
    EXPECT_EQ(TLS_OUT_OF_INDEXES, key->index);
    EXPECT_EQ(1, key->references);
    EXPECT_EQ(nullptr, threadKeyGet(key));
    threadRegistryDetach();  // drops the last reference: the record goes
    // The destructor does not run for a key already freed, but the record is released with the
    // last reference.
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST_F(ThreadKeyTest, CreateFailsCleanly) {
    size_t freeBefore = freeSlotCount();
    {
        test::FailingAllocator allocator;
        allocator.failAt(1);
        EXPECT_EQ(nullptr, threadKeyCreate(countDestruction));
        // The failed allocation leaves no block, and the slot count below shows no slot is kept
        // either.
        EXPECT_EQ(0, allocator.liveBlocks());
    }
    EXPECT_EQ(freeBefore, freeSlotCount());
    SlotHoard hoard;
    // With every slot taken, creation fails even for a bare key.
    EXPECT_EQ(nullptr, threadKeyCreate(nullptr));
}

TEST_F(ThreadKeyTest, SetFailsCleanlyWhenTheKeyCannotBeListed) {
    test::FailingAllocator allocator;
    ASSERT_EQ(1, threadRegistryAttach());
    ThreadKey* key = threadKeyCreate(countDestruction);
    std::atomic<int32_t> destroyed{0};
    // The allocation needed to list the key fails, so the set stores nothing, takes no reference
    // and lists nothing.
    allocator.failAt(1);
    EXPECT_EQ(0, threadKeySet(key, &destroyed));
    EXPECT_EQ(nullptr, threadKeyGet(key));
    EXPECT_EQ(1, key->references);
    EXPECT_TRUE(listedKeys().empty());
    threadRegistryDetach();
    EXPECT_EQ(0, destroyed);
    threadKeyFree(key);
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST_F(ThreadKeyTest, AttachFailsCleanly) {
    test::FailingAllocator allocator;
    allocator.failAt(1);
    // When the registry cannot be allocated, attach fails and leaves no registry and no block.
    EXPECT_EQ(0, threadRegistryAttach());
    EXPECT_EQ(nullptr, threadRegistry());
    EXPECT_EQ(0, allocator.liveBlocks());
}

// Several threads attach, store values for two keys with destructors and end:
// every value is destroyed exactly once, on its own thread, and the keys'
// references come back to the creator's one.
TEST_F(ThreadKeyTest, EndingThreadsDestroyEachValueOnce) {
    test::FailingAllocator allocator;
    ThreadKey* keys[2] = {threadKeyCreate(countDestruction), threadKeyCreate(countDestruction)};
    constexpr int THREADS = 8;
    std::vector<std::atomic<int32_t>> counters(THREADS * 2);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            ASSERT_EQ(1, threadRegistryAttach());
            // Each thread and key gets its own counter at t * 2 + k, so any double destruction
            // shows as a 2.
            for (int k = 0; k < 2; ++k) ASSERT_EQ(1, threadKeySet(keys[k], &counters[t * 2 + k]));
            if (t % 2 == 0) {
                // Even-numbered threads detach explicitly and odd-numbered ones rely on the
                // thread's end; both paths must destroy each value once.
                threadRegistryDetach();  // an early detach, then the thread ends
                EXPECT_EQ(nullptr, threadKeyGet(keys[0]));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (auto& counter : counters) EXPECT_EQ(1, counter);
    for (ThreadKey* key : keys) {
        EXPECT_EQ(1, key->references);
        threadKeyFree(key);
    }
    EXPECT_EQ(0, allocator.liveBlocks());
}

// A key may get a lower slot than the registry's (slots are reused): its value
// must still be there for the tear-down when the thread ends.
TEST(ThreadModule, ThreadEndDestroysValuesOfKeysWithLowerSlots) {
    // A slot taken before the start pushes the module's slots above it; freeing it afterwards lets
    // the key take the lower slot.
    uint32_t early = platform::tlsAlloc();
    threadModuleStart();
    platform::tlsFree(early);
    ThreadKey* key = threadKeyCreate(countDestruction);
    ASSERT_NE(nullptr, key);
    std::atomic<int32_t> destroyed{0};
    std::thread([&] {
        ASSERT_EQ(1, threadRegistryAttach());
        ASSERT_EQ(1, threadKeySet(key, &destroyed));
    }).join();
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(1, key->references);
    threadKeyFree(key);
    threadModuleStop();
}

// Writes to standard error so the parent can match the destructor's run in the child's output.
void announceDestruction(void*) { std::fputs("destroyed at exit\n", stderr); }

// The main thread never ends as such: its registry goes when it calls exit.
TEST(ThreadModule, ExitTearsDownTheExitingThreadsRegistry) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            threadModuleStart();
            ThreadKey* key = threadKeyCreate(announceDestruction);
            threadRegistryAttach();
            threadKeySet(key, key);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^destroyed at exit\n$");
}

// The key is freed while a thread still lists it: the thread's end destroys
// nothing and releases the record.
TEST_F(ThreadKeyTest, ThreadEndingAfterTheKeyWasFreedReleasesTheRecord) {
    test::FailingAllocator allocator;
    ThreadKey* key = threadKeyCreate(countDestruction);
    std::atomic<int32_t> destroyed{0};
    std::mutex mutex;
    std::condition_variable changed;
    bool stored = false, freed = false;
    std::thread thread([&] {
        threadRegistryAttach();
        threadKeySet(key, &destroyed);
        std::unique_lock lock(mutex);
        stored = true;
        changed.notify_all();
        changed.wait(lock, [&] { return freed; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stored; });
        // Two references: the creator's and that of the other thread's registry.
        EXPECT_EQ(2, key->references);
        // The key is freed while the other thread is still waiting, so its thread end finds a
        // freed key.
        threadKeyFree(key);
        freed = true;
        changed.notify_all();
    }
    thread.join();
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(0, allocator.liveBlocks());
}

}  // namespace
}  // namespace plinth
