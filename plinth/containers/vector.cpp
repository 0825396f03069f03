/*
 * Implements the Vector: a contiguous array of uintptr_t slots that grows by half again plus one
 * through vectorReserve, with inserts and removals shifting the tail by memmove. Searches assume
 * the vector is sorted under the chosen order. They return either a match or -1 minus the
 * insertion point. Iterators hold a vector pointer and a position rather than a copy, so they read
 * the live array. The Vector class's remove steps the position back, so the walk continues at the
 * element that slid into the gap.
 */
#include "plinth/containers/vector.h"

#include <cstddef>
#include <cstring>

#include "plinth/core/memory.h"

namespace plinth {

namespace {

// The largest capacity whose slot array still fits the allocator's signed
// 32-bit size argument.
constexpr int32_t MAX_CAPACITY = INT32_MAX / static_cast<int32_t>(sizeof(uintptr_t));

struct VectorIterator {
    Iterator header;
    int32_t position;  // of the element the next call of next returns
    Vector* vector;
};
static_assert(offsetof(VectorIterator, header) == 0, "the header must come first");

int32_t vectorIteratorHasNext(Iterator* iterator) {
    auto* self = reinterpret_cast<VectorIterator*>(iterator);
    return self->position < vectorCount(self->vector);
}

uintptr_t vectorIteratorNext(Iterator* iterator) {
    auto* self = reinterpret_cast<VectorIterator*>(iterator);
    return vectorGet(self->vector, self->position++);
}

// Removes the element before the position, so after one next it is the
// element just returned, and a second call removes the one before it.
int32_t vectorIteratorRemove(Iterator* iterator) {
    auto* self = reinterpret_cast<VectorIterator*>(iterator);
    if (self->position <= 0) return 0;
    // Example: over [a, b, c], next returns a and leaves position at 1. Remove takes out index 0
    // and sets position to 0, so the next call returns b.
    vectorRemoveAt(self->vector, --self->position);
    return 1;
}

constexpr IteratorClass vectorClass = {
    .name = "Vector",
    .hasNext = vectorIteratorHasNext,
    .next = vectorIteratorNext,
    .remove = vectorIteratorRemove,
    .reserved = nullptr,
    .free = iteratorDefaultFree,
};

constexpr IteratorClass constVectorClass = {
    .name = "ConstVector",
    .hasNext = vectorIteratorHasNext,
    .next = vectorIteratorNext,
    .remove = nullptr,
    .reserved = nullptr,
    .free = iteratorDefaultFree,
};

// The halving search of the default order with the comparison done in place
// instead of through a call per probe.
int32_t searchSigned(const Vector* vector, intptr_t key) {
    const auto* elements = reinterpret_cast<const intptr_t*>(vector->elements);
    int32_t low = 0;
    int32_t high = vector->count - 1;
    while (low <= high) {
        // low + (high - low) / 2 cannot overflow as low + high could. Example: [10, 20, 30] with
        // key 25 probes 20, then 30, and ends with low 2, returning -3.
        int32_t middle = low + (high - low) / 2;
        if (elements[middle] < key)
            low = middle + 1;
        else if (elements[middle] > key)
            high = middle - 1;
        else
            return middle;
    }
    return -1 - low;
}

Iterator* makeIterator(Vector* vector, const IteratorClass* iteratorClass) {
    auto* iterator = static_cast<VectorIterator*>(memAlloc(sizeof(VectorIterator)));
    if (iterator == nullptr) return nullptr;
    iterator->header = {.iteratorClass = iteratorClass, .reserved = {0, 0}};
    iterator->position = 0;
    iterator->vector = vector;
    return &iterator->header;
}

}  // namespace

int32_t vectorCompareInt(uintptr_t a, uintptr_t b) {
    auto signedA = static_cast<intptr_t>(a);
    auto signedB = static_cast<intptr_t>(b);
    // Compared as signed, so a value with the top bit set orders below 0.
    return signedA < signedB ? -1 : signedA > signedB ? 1 : 0;
}

int32_t vectorCount(const Vector* vector) { return vector->count; }

int32_t vectorReserve(Vector* vector, int32_t needed) {
    if (vector->capacity >= needed) return 1;
    if (needed > MAX_CAPACITY) return 0;
    // Example: capacity 10 grows to 16, and 0 grows to 1. The result is raised to needed and then
    // capped. The cap never drops it below needed, because needed was already checked against
    // MAX_CAPACITY.
    int64_t grown = static_cast<int64_t>(vector->capacity) * 3 / 2 + 1;
    if (grown < needed) grown = needed;
    if (grown > MAX_CAPACITY) grown = MAX_CAPACITY;
    auto capacity = static_cast<int32_t>(grown);
    void* elements = memRealloc(vector->elements,
                                capacity * static_cast<int32_t>(sizeof(uintptr_t)));
    if (elements == nullptr) return 0;
    vector->elements = static_cast<uintptr_t*>(elements);
    vector->capacity = capacity;
    return 1;
}

int32_t vectorSearch(const Vector* vector, uintptr_t key, VectorCompare compare) {
    // A null compare takes the signed search, whose results match a search with vectorCompareInt.
    if (compare == nullptr) return searchSigned(vector, static_cast<intptr_t>(key));
    int32_t low = 0;
    int32_t high = vector->count - 1;
    while (low <= high) {
        int32_t middle = low + (high - low) / 2;
        int32_t order = compare(vector->elements[middle], key);
        if (order < 0)
            low = middle + 1;
        else if (order > 0)
            high = middle - 1;
        else
            return middle;
    }
    return -1 - low;
}

int32_t vectorInsert(Vector* vector, int32_t position, uintptr_t element) {
    if (position < 0 || position > vector->count) return 0;
    // The INT32_MAX test keeps count + 1 from overflowing before vectorReserve is called.
    if (vector->count == INT32_MAX || !vectorReserve(vector, vector->count + 1)) return 0;
    uintptr_t* slot = vector->elements + position;
    // Example: with count 3 and position 1, slots 1 and 2 move up to 2 and 3, which frees slot 1.
    std::memmove(slot + 1, slot, static_cast<size_t>(vector->count - position) * sizeof *slot);
    *slot = element;
    ++vector->count;
    return 1;
}

uintptr_t vectorGet(const Vector* vector, int32_t position) {
    if (position < 0 || position >= vector->count) return 0;
    return vector->elements[position];
}

uintptr_t vectorRemoveAt(Vector* vector, int32_t position) {
    if (position < 0 || position >= vector->count) return 0;
    uintptr_t* slot = vector->elements + position;
    uintptr_t element = *slot;
    // freeElement runs before the slot is closed, and the same value is still returned to the
    // caller.
    if (vector->freeElement != nullptr) vector->freeElement(element);
    --vector->count;
    // count is lowered first, so count - position is the number of slots after the removed one.
    // With count 5 at position 1, this moves 3 slots.
    std::memmove(slot, slot + 1, static_cast<size_t>(vector->count - position) * sizeof *slot);
    return element;
}

void vectorClear(Vector* vector) {
    // From the last element down, as repeated vectorRemoveAt of the last
    // position would hand them out.
    if (vector->freeElement != nullptr) {
        for (int32_t position = vector->count - 1; position >= 0; --position)
            vector->freeElement(vector->elements[position]);
    }
    vector->count = 0;
}

void vectorRelease(Vector* vector) {
    vectorClear(vector);
    memFree(vector->elements);
    vector->elements = nullptr;
    vector->capacity = 0;
}

Iterator* vectorIterator(Vector* vector) { return makeIterator(vector, &vectorClass); }

Iterator* vectorConstIterator(Vector* vector) { return makeIterator(vector, &constVectorClass); }

}  // namespace plinth
