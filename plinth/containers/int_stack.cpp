/*
 * Implements the IntStack operations. Init sizes the array once, and push grows it through
 * intStackReserve. Pop and peek read at count - 1; clear keeps the array and destroy frees it.
 * Every requested size is checked against MAX_CAPACITY first, so byteSize never multiplies past
 * INT32_MAX.
 */
#include "plinth/containers/int_stack.h"

#include "plinth/core/memory.h"

namespace plinth {

namespace {

// The largest capacity whose array still fits the allocator's signed 32-bit
// size argument.
constexpr int32_t MAX_CAPACITY = INT32_MAX / static_cast<int32_t>(sizeof(int32_t));

int32_t byteSize(int32_t capacity) { return capacity * static_cast<int32_t>(sizeof(int32_t)); }

}  // namespace

int32_t intStackInit(IntStack* stack, int32_t initialCapacity) {
    stack->count = 0;
    stack->capacity = 0;
    stack->elements = nullptr;
    // A non-positive capacity still succeeds: the stack stays empty, and the first push allocates
    // through intStackReserve.
    if (initialCapacity <= 0) return 1;
    if (initialCapacity > MAX_CAPACITY) return 0;
    auto* elements = static_cast<int32_t*>(memAlloc(byteSize(initialCapacity)));
    if (elements == nullptr) return 0;
    stack->elements = elements;
    stack->capacity = initialCapacity;
    return 1;
}

void intStackClear(IntStack* stack) { stack->count = 0; }

void intStackDestroy(IntStack* stack) {
    stack->count = 0;
    stack->capacity = 0;
    if (stack->elements != nullptr) memFree(stack->elements);
    stack->elements = nullptr;
}

int32_t intStackReserve(IntStack* stack, int32_t needed) {
    if (stack->capacity >= needed) return 1;
    if (needed > MAX_CAPACITY) return 0;
    // Grown in 64 bits so that capacity * 3 cannot overflow. From 0 this gives 1 and from 10 it
    // gives 16. The result is then capped at MAX_CAPACITY and raised to needed.
    int64_t grown = int64_t{stack->capacity} * 3 / 2 + 1;
    auto capacity = static_cast<int32_t>(grown < MAX_CAPACITY ? grown : MAX_CAPACITY);
    if (capacity < needed) capacity = needed;
    auto* elements = static_cast<int32_t*>(memRealloc(stack->elements, byteSize(capacity)));
    if (elements == nullptr) return 0;
    stack->elements = elements;
    stack->capacity = capacity;
    return 1;
}

int32_t intStackPush(IntStack* stack, int32_t value) {
    // The INT32_MAX check comes first, so count + 1 is never computed past the int32_t range.
    if (stack->count == INT32_MAX || intStackReserve(stack, stack->count + 1) == 0) return 0;
    stack->elements[stack->count++] = value;
    return 1;
}

int32_t intStackPop(IntStack* stack) {
    if (stack->count == 0) return 0;
    return stack->elements[--stack->count];
}

int32_t intStackPeek(const IntStack* stack) {
    if (stack->count == 0) return 0;
    return stack->elements[stack->count - 1];
}

}  // namespace plinth
