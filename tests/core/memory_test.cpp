/*
 * Tests allocator records chained by parent: a hook an allocator lacks is taken from its parent
 * and called with the parent's context, while its own hooks get its own context. The remaining
 * tests cover memAlloc, memRealloc and memFree through currentAllocator, including null, failed
 * growth and a check that currentAllocator stays on the default.
 */
#include "plinth/core/memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/failing_allocator.h"

namespace plinth {
namespace {

// An allocator that supplies only the free hook and records the context it
// was called with; allocation and reallocation come from its parent.
struct FreeOnly {
    static void recordFree(void* context, void* block) {
        auto* self = static_cast<FreeOnly*>(context);
        ++self->frees;
        // The block still has to be released, so after counting, the call is passed to the default
        // allocator's free hook.
        defaultAllocator.freeHook(defaultAllocator.context, block);
    }
    int frees = 0;
    // With no alloc or realloc hook of its own, this record takes both from parent.
    MemAllocator record{.allocHook = nullptr,
                        .reallocHook = nullptr,
                        .freeHook = recordFree,
                        .context = this,
                        .parent = &defaultAllocator};
};

// Hooks that remember which context reached them.
void* lastContext = nullptr;
void* contextAlloc(void* context, int32_t size) {
    lastContext = context;
    // Records the context it was given, then allocates through the default hook whatever that
    // context was.
    return defaultAllocator.allocHook(nullptr, size);
}

TEST(MemoryTest, MissingHooksComeFromTheParentWithTheSuppliersContext) {
    int parentTag = 0;
    MemAllocator parent = {.allocHook = contextAlloc,
                           .reallocHook = defaultAllocator.reallocHook,
                           .freeHook = defaultAllocator.freeHook,
                           .context = &parentTag,
                           .parent = nullptr};
    FreeOnly child;
    child.record.parent = &parent;

    void* block = allocatorAlloc(&child.record, 32);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(&parentTag, lastContext);  // the parent's context, not the child's
    // Reallocation is also missing from the child and comes from the parent, which uses the
    // default realloc hook.
    block = allocatorRealloc(&child.record, block, 64);
    ASSERT_NE(nullptr, block);
    allocatorFree(&child.record, block);
    // Freeing uses the child's own hook, so it is counted exactly once.
    EXPECT_EQ(1, child.frees);
}

TEST(MemoryTest, FreeOnlyAllocatorOverTheDefaultAllocatesThroughMalloc) {
    FreeOnly child;
    void* block = allocatorAlloc(&child.record, 16);
    ASSERT_NE(nullptr, block);
    std::memset(block, 1, 16);
    allocatorFree(&child.record, block);
    EXPECT_EQ(1, child.frees);
}

TEST(MemoryTest, ReallocOfNullAllocatesAfresh) {
    auto* block = static_cast<char*>(memRealloc(nullptr, 24));
    ASSERT_NE(nullptr, block);
    std::memset(block, 'x', 24);
    memFree(block);
}

TEST(MemoryTest, FailedReallocKeepsTheOldBlock) {
    test::FailingAllocator allocator;
    auto* block = static_cast<char*>(memAlloc(8));
    ASSERT_NE(nullptr, block);
    std::memcpy(block, "content", 8);
    allocator.failAt(1);
    // The failing 1 MiB request returns null and leaves the old block and its content in place, so
    // it must still be freed.
    EXPECT_EQ(nullptr, memRealloc(block, 1 << 20));
    EXPECT_STREQ("content", block);
    memFree(block);
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST(MemoryTest, FreeOfNullDoesNothing) {
    memFree(nullptr);
    // Freeing null leaves currentAllocator on the default allocator.
    EXPECT_EQ(&defaultAllocator, currentAllocator);
}

TEST(MemoryTest, TheLibraryNeverChangesTheCurrentAllocator) {
    for (int i = 0; i < 100; ++i) memFree(memRealloc(memAlloc(i + 1), 2 * i + 2));
    EXPECT_EQ(&defaultAllocator, currentAllocator);
}

}  // namespace
}  // namespace plinth
