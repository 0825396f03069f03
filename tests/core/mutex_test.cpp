// Mutex over the platform's OS mutexes: recursion, waiting threads, and a
// mutex abandoned by a thread that ended while holding it.
#include "plinth/core/mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace plinth {
namespace {

using platform::waitForMutex;

// A fresh OS mutex per test, closed at the end unless the test closed it.
class MutexTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(nullptr, mutex.handle = platform::createMutex()); }
    void TearDown() override {
        if (mutex.handle != nullptr) {
            EXPECT_NE(0, mutexClose(&mutex));
        }
    }
    // The outcome of a wait of `millis` by another thread, which releases
    // whatever the wait gave it before it ends.
    uint32_t waitElsewhere(uint32_t millis) {
        uint32_t outcome = 0;
        std::thread([&] {
            outcome = waitForMutex(mutex.handle, millis);
            if (outcome == platform::MUTEX_SIGNALED || outcome == platform::MUTEX_ABANDONED)
                platform::releaseMutex(mutex.handle);
        }).join();
        return outcome;
    }
    // Runs a thread that locks the mutex `times` times and ends holding it.
    void abandonAfterLocking(int times) {
        std::thread([&] {
            for (int i = 0; i < times; ++i) ASSERT_EQ(1, mutexLock(&mutex));
        }).join();
    }
    Mutex mutex = {nullptr};
};

TEST_F(MutexTest, LockAndUnlock) {
    EXPECT_EQ(1, mutexLock(&mutex));
    EXPECT_EQ(platform::MUTEX_TIMEOUT, waitElsewhere(0));
    EXPECT_NE(0, mutexUnlock(&mutex));
    EXPECT_EQ(platform::MUTEX_SIGNALED, waitElsewhere(0));
}

TEST_F(MutexTest, TheOwnerMayLockAgainAndUnlocksAsOften) {
    EXPECT_EQ(1, mutexLock(&mutex));
    EXPECT_EQ(1, mutexLock(&mutex));
    EXPECT_NE(0, mutexUnlock(&mutex));
    EXPECT_EQ(platform::MUTEX_TIMEOUT, waitElsewhere(0));
    EXPECT_NE(0, mutexUnlock(&mutex));
    EXPECT_EQ(0, mutexUnlock(&mutex));
    EXPECT_EQ(platform::MUTEX_SIGNALED, waitElsewhere(0));
}

TEST_F(MutexTest, OnlyTheOwnerMayUnlock) {
    EXPECT_EQ(0, mutexUnlock(&mutex));
    std::thread([&] { ASSERT_EQ(1, mutexLock(&mutex)); }).join();  // ends holding it
    EXPECT_EQ(0, mutexUnlock(&mutex));
}

TEST_F(MutexTest, AWaiterGetsTheMutexWhenItIsReleased) {
    ASSERT_EQ(1, mutexLock(&mutex));
    std::atomic<int32_t> locked{-1};
    std::thread waiter([&] {
        locked = mutexLock(&mutex);
        mutexUnlock(&mutex);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(-1, locked);
    EXPECT_NE(0, mutexUnlock(&mutex));
    waiter.join();
    EXPECT_EQ(1, locked);
}

TEST_F(MutexTest, ATimedWaitEndsWithATimeout) {
    ASSERT_EQ(1, mutexLock(&mutex));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::MUTEX_TIMEOUT, waitElsewhere(30));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_NE(0, mutexUnlock(&mutex));
}

TEST_F(MutexTest, AnAbandonedMutexIsOwnedByTheNextLocker) {
    abandonAfterLocking(1);
    EXPECT_EQ(1, mutexLock(&mutex));
    EXPECT_EQ(platform::MUTEX_TIMEOUT, waitElsewhere(0));
    EXPECT_NE(0, mutexUnlock(&mutex));
    // It stays usable, and later waits are ordinary ones.
    EXPECT_EQ(platform::MUTEX_SIGNALED, waitElsewhere(0));
    EXPECT_EQ(1, mutexLock(&mutex));
    EXPECT_NE(0, mutexUnlock(&mutex));
}

TEST_F(MutexTest, AbandonmentIsReportedOnceWithOneLevelOfOwnership) {
    abandonAfterLocking(3);
    EXPECT_EQ(platform::MUTEX_ABANDONED, waitForMutex(mutex.handle, platform::MUTEX_WAIT_FOREVER));
    EXPECT_NE(0, mutexUnlock(&mutex));
    EXPECT_EQ(0, mutexUnlock(&mutex));
    EXPECT_EQ(platform::MUTEX_SIGNALED, waitForMutex(mutex.handle, platform::MUTEX_WAIT_FOREVER));
    EXPECT_NE(0, mutexUnlock(&mutex));
}

TEST_F(MutexTest, CloseRefusesWhileAnotherThreadOwnsIt) {
    std::atomic<bool> locked{false}, done{false};
    std::thread holder([&] {
        mutexLock(&mutex);
        locked = true;
        while (!done) std::this_thread::yield();
        mutexUnlock(&mutex);
    });
    while (!locked) std::this_thread::yield();
    EXPECT_EQ(0, mutexClose(&mutex));
    done = true;
    holder.join();
    EXPECT_EQ(1, mutexLock(&mutex));
    EXPECT_EQ(1, mutexLock(&mutex));
    EXPECT_NE(0, mutexClose(&mutex));  // closing also ends the caller's own ownership
    mutex.handle = nullptr;
}

TEST(Mutex, ANullHandleFailsEveryOperation) {
    Mutex mutex = {nullptr};
    EXPECT_EQ(0, mutexLock(&mutex));
    EXPECT_EQ(0, mutexUnlock(&mutex));
    EXPECT_EQ(0, mutexClose(&mutex));
    EXPECT_EQ(platform::MUTEX_WAIT_FAILED, waitForMutex(nullptr, 0));
}

}  // namespace
}  // namespace plinth
