/*
 * Checks the growable int32 stack: last-in-first-out order, 0 from pop and peek when empty, growth
 * to capacity + capacity / 2 + 1, reserve, clear, and destroy. It also runs allocation failures
 * and oversized requests under a failing allocator, checking that a refused growth leaves count,
 * capacity and array untouched.
 */
#include "plinth/containers/int_stack.h"

#include <gtest/gtest.h>

#include "tests/support/failing_allocator.h"

namespace plinth {
namespace {

TEST(IntStack, PopsInReverseOrder) {
    IntStack stack;
    ASSERT_EQ(1, intStackInit(&stack, 0));
    for (int32_t value : {1, 2, 3}) ASSERT_EQ(1, intStackPush(&stack, value));
    EXPECT_EQ(3, intStackPeek(&stack));
    EXPECT_EQ(3, stack.count);
    EXPECT_EQ(3, intStackPop(&stack));
    EXPECT_EQ(2, intStackPop(&stack));
    EXPECT_EQ(1, intStackPop(&stack));
    // Pop and peek on an empty stack answer 0 rather than failing, so a stored 0 can only be told
    // apart by count.
    EXPECT_EQ(0, intStackPop(&stack));
    EXPECT_EQ(0, intStackPeek(&stack));
    EXPECT_EQ(0, stack.count);
    intStackDestroy(&stack);
}

TEST(IntStack, OnlyCountTellsAStoredZeroFromEmpty) {
    // A zeroed stack is usable without init; the first push allocates.
    IntStack stack = {};
    ASSERT_EQ(1, intStackPush(&stack, 0));
    EXPECT_EQ(1, stack.count);
    EXPECT_EQ(0, intStackPop(&stack));
    EXPECT_EQ(0, stack.count);
    intStackDestroy(&stack);
}

TEST(IntStack, InitWithoutCapacityAllocatesNothing) {
    test::FailingAllocator allocator;
    for (int32_t capacity : {0, -5}) {
        int32_t requestsBefore = allocator.requests();
        IntStack stack;
        EXPECT_EQ(1, intStackInit(&stack, capacity));
        EXPECT_EQ(0, stack.capacity);
        EXPECT_EQ(nullptr, stack.elements);
        // Destroy resets capacity and elements, so the same stack can be pushed to again
        // afterwards.
        intStackDestroy(&stack);  // frees nothing, leaves it usable
        EXPECT_EQ(requestsBefore, allocator.requests());
        ASSERT_EQ(1, intStackPush(&stack, 9));
        EXPECT_EQ(1, stack.capacity);
        intStackDestroy(&stack);
    }
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST(IntStack, GrowsByHalfAgainPlusOne) {
    IntStack stack = {};
    // Each growth adds half the capacity plus one: 0→1, 1→2, 2→4, 4→7, 7→11, 11→17.
    const int32_t expected[] = {1, 2, 4, 4, 7, 7, 7, 11, 11, 11, 11, 17};
    for (int32_t capacity : expected) {
        ASSERT_EQ(1, intStackPush(&stack, stack.count));
        EXPECT_EQ(capacity, stack.capacity);
    }
    for (int32_t i = stack.count - 1; i >= 0; --i) EXPECT_EQ(i, intStackPop(&stack));
    intStackDestroy(&stack);
}

TEST(IntStack, ReserveTakesTheLargerOfGrowthAndNeed) {
    IntStack stack;
    ASSERT_EQ(1, intStackInit(&stack, 4));
    EXPECT_EQ(1, intStackReserve(&stack, 4));
    EXPECT_EQ(4, stack.capacity);
    EXPECT_EQ(1, intStackReserve(&stack, 5));
    // Growth would give 4 + 2 + 1 = 7, which exceeds the need of 5, so 7 is taken; for 100, the
    // need wins.
    EXPECT_EQ(7, stack.capacity);
    EXPECT_EQ(1, intStackReserve(&stack, 100));
    EXPECT_EQ(100, stack.capacity);
    intStackDestroy(&stack);
    EXPECT_EQ(0, stack.capacity);
    EXPECT_EQ(nullptr, stack.elements);
}

TEST(IntStack, ClearKeepsTheArray) {
    IntStack stack;
    ASSERT_EQ(1, intStackInit(&stack, 3));
    intStackPush(&stack, 1);
    intStackPush(&stack, 2);
    int32_t* array = stack.elements;
    intStackClear(&stack);
    EXPECT_EQ(0, stack.count);
    test::FailingAllocator allocator;
    // Every request would fail, so the push can only succeed by reusing the array that clear kept.
    allocator.failAt(1, true);
    EXPECT_EQ(1, intStackPush(&stack, 5));
    EXPECT_EQ(array, stack.elements);
    EXPECT_EQ(0, allocator.requests());
    EXPECT_EQ(5, intStackPeek(&stack));
    intStackDestroy(&stack);
}

TEST(IntStack, FailedGrowthLeavesTheStackAsItWas) {
    test::FailingAllocator allocator;
    IntStack stack;
    allocator.failAt(1);
    // A failed init leaves the stack empty and still usable, as the pushes below show.
    EXPECT_EQ(0, intStackInit(&stack, 8));
    EXPECT_EQ(0, stack.capacity);
    EXPECT_EQ(nullptr, stack.elements);

    ASSERT_EQ(1, intStackPush(&stack, 1));
    ASSERT_EQ(1, intStackPush(&stack, 2));
    allocator.failAt(1);
    // Growing from 2 to 4 is refused, and the stack keeps its two values and capacity.
    EXPECT_EQ(0, intStackPush(&stack, 3));
    EXPECT_EQ(2, stack.count);
    EXPECT_EQ(2, stack.capacity);
    EXPECT_EQ(2, intStackPeek(&stack));
    allocator.failAt(1);
    EXPECT_EQ(0, intStackReserve(&stack, 50));
    EXPECT_EQ(2, stack.capacity);
    intStackDestroy(&stack);
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST(IntStack, SizesBeyondTheAllocatorFailCleanly) {
    test::FailingAllocator allocator;
    IntStack stack;
    // Both sizes are rejected before the allocator is asked, as the zero request count shows.
    EXPECT_EQ(0, intStackInit(&stack, INT32_MAX));
    EXPECT_EQ(0, intStackReserve(&stack, INT32_MAX / 2));
    EXPECT_EQ(0, stack.capacity);
    EXPECT_EQ(0, allocator.requests());
}

}  // namespace
}  // namespace plinth
