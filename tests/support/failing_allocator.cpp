/*
 * Installs a test allocator as the library's current allocator for the object's lifetime. Every
 * allocation, reallocation and free goes through three static hooks that receive the object as
 * their context. A countdown decides which request is refused, and a live-block count (blocks
 * handed out minus blocks freed) lets tests check for leaks after a failure. The destructor
 * restores the allocator saved at construction, so nested instances must end in reverse order.
 */
#include "tests/support/failing_allocator.h"

#include <cstdlib>
#include <cstring>

namespace plinth::test {

namespace {
// Fresh blocks are filled so that code relying on zeroed memory shows itself.
constexpr unsigned char FRESH_BYTE = 0xA5;
}

FailingAllocator::FailingAllocator()
    : record_{.allocHook = allocate,
              .reallocHook = reallocate,
              .freeHook = release,
              .context = this,
              .parent = nullptr},
      previous_(currentAllocator) {
    currentAllocator = &record_;
}

FailingAllocator::~FailingAllocator() { currentAllocator = previous_; }

void FailingAllocator::failAt(int32_t n, bool sticky) {
    countdown_ = n;
    sticky_ = sticky;
    failures_ = 0;
}

bool FailingAllocator::shouldFail() {
    ++requests_;
    int32_t left = countdown_.load();
    if (left == 0) return false;
    // Example: failAt(3) lets two requests through (3→2→1) and refuses the third; unless sticky,
    // the countdown then drops to 0 and later requests pass.
    if (left == 1) {
        if (!sticky_) countdown_ = 0;
        ++failures_;
        return true;
    }
    --countdown_;
    return false;
}

void* FailingAllocator::allocate(void* context, int32_t size) {
    auto* self = static_cast<FailingAllocator*>(context);
    if (self->shouldFail()) return nullptr;
    void* block = std::malloc(size > 0 ? static_cast<size_t>(size) : 1);
    if (block == nullptr) return nullptr;
    std::memset(block, FRESH_BYTE, static_cast<size_t>(size));
    ++self->live_;
    return block;
}

void* FailingAllocator::reallocate(void* context, void* block, int32_t size) {
    auto* self = static_cast<FailingAllocator*>(context);
    if (self->shouldFail()) return nullptr;
    void* grown = std::realloc(block, size > 0 ? static_cast<size_t>(size) : 1);
    // A realloc of a null block is a fresh allocation, so only then does the live count grow.
    if (grown != nullptr && block == nullptr) ++self->live_;
    return grown;
}

void FailingAllocator::release(void* context, void* block) {
    auto* self = static_cast<FailingAllocator*>(context);
    if (block == nullptr) return;
    --self->live_;
    std::free(block);
}

}  // namespace plinth::test
