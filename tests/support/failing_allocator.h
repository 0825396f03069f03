// A test allocator that fails on request and counts live blocks. While a
// FailingAllocator exists it is the library's current allocator; the previous
// one comes back when it goes out of scope.
//
//   FailingAllocator allocator;
//   allocator.failAt(1);            // the next allocation or reallocation fails
//   EXPECT_EQ(0, append(&buffer, "x"));
//   EXPECT_EQ(0, allocator.liveBlocks());
#pragma once

#include <atomic>
#include <cstdint>

#include "plinth/core/memory.h"

namespace plinth::test {

class FailingAllocator {
public:
    FailingAllocator();
    ~FailingAllocator();
    FailingAllocator(const FailingAllocator&) = delete;
    FailingAllocator& operator=(const FailingAllocator&) = delete;

    // Fails the n-th allocation or reallocation from now (1 = the next one)
    // and every one after it when `sticky`; 0 fails nothing.
    void failAt(int32_t n, bool sticky = false);
    // Whether a request has been refused since the last failAt.
    bool failed() const { return failures_ > 0; }
    // Allocations and reallocations requested since construction.
    int32_t requests() const { return requests_; }
    // Blocks handed out and not yet freed.
    int32_t liveBlocks() const { return live_; }

private:
    static void* allocate(void* context, int32_t size);
    static void* reallocate(void* context, void* block, int32_t size);
    static void release(void* context, void* block);
    bool shouldFail();

    MemAllocator record_;
    const MemAllocator* previous_;
    std::atomic<int32_t> requests_{0};
    std::atomic<int32_t> live_{0};
    std::atomic<int32_t> failures_{0};
    std::atomic<int32_t> countdown_{0};
    std::atomic<bool> sticky_{false};
};

// Runs `attempt` with the 1st, 2nd, ... request failing until an attempt
// completes without a refused request; `attempt` receives the allocator and
// checks what a failure must leave behind. Returns the number of failing runs.
template <typename Attempt>
int32_t forEachFailurePoint(Attempt attempt) {
    for (int32_t n = 1;; ++n) {
        FailingAllocator allocator;
        allocator.failAt(n);
        attempt(allocator);
        if (!allocator.failed()) return n - 1;
    }
}

}  // namespace plinth::test
