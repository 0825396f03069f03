// IntStack: a last-in, first-out stack of signed 32-bit values in one array
// that grows by half again plus one and never shrinks until destroyed. A
// record with all fields 0 is a valid empty stack. It has no iterator.
#pragma once

#include <cstdint>

namespace plinth {

struct IntStack {
    int32_t count;      // values on the stack; the top is at count - 1
    int32_t capacity;   // slots allocated
    int32_t* elements;  // null while capacity is 0
};

// Capacity 0 or below allocates nothing. 0 when the array cannot be
// allocated; the stack is then empty with capacity 0.
int32_t intStackInit(IntStack* stack, int32_t initialCapacity);
// count = 0; the array stays for reuse.
void intStackClear(IntStack* stack);
// Frees the array; the record is an empty stack again.
void intStackDestroy(IntStack* stack);
// 0 when growth fails, with the stack unchanged.
int32_t intStackPush(IntStack* stack, int32_t value);
// The top value, removed; 0 when empty (look at count to tell a stored 0).
int32_t intStackPop(IntStack* stack);
// The top value, left in place; 0 when empty.
int32_t intStackPeek(const IntStack* stack);
// Room for at least `needed` values: 1, or 0 with the stack unchanged.
int32_t intStackReserve(IntStack* stack, int32_t needed);

}  // namespace plinth
