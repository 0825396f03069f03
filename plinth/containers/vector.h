// Vector: a growable array of pointer-sized values with positional insert and
// remove, binary search over a sorted vector, and an optional callback that
// disposes of removed elements. A zeroed record is a valid empty vector.
#pragma once

#include <cstdint>
#include <cstring>

#include "plinth/containers/iterator.h"

namespace plinth {

struct Vector {
    int32_t count;
    int32_t capacity;
    int32_t reserved;
    // Called on every element that vectorRemoveAt takes out, when set.
    void (*freeElement)(uintptr_t element);
    uintptr_t* elements;
};

// Orders by an element and the key, in that order: negative, zero or positive.
using VectorCompare = int32_t (*)(uintptr_t element, uintptr_t key);

// The default order: the values as signed integers; -1, 0 or 1.
int32_t vectorCompareInt(uintptr_t a, uintptr_t b);

int32_t vectorCount(const Vector* vector);

// Room for at least `needed` elements: 1, or 0 with the vector unchanged.
int32_t vectorReserve(Vector* vector, int32_t needed);

// Position of a matching element of a vector sorted by `compare` (null selects
// vectorCompareInt), or -1 - the insertion point when none matches.
inline int32_t vectorSearch(const Vector* vector, uintptr_t key, VectorCompare compare);

// 0 when the position is outside 0..count or growth fails; nothing changes then.
inline int32_t vectorInsert(Vector* vector, int32_t position, uintptr_t element);

// 0 for a position out of range.
uintptr_t vectorGet(const Vector* vector, int32_t position);

// Takes the element out (handing it to freeElement when set) and returns it;
// 0 and nothing changed for a position out of range.
uintptr_t vectorRemoveAt(Vector* vector, int32_t position);

// Takes every element out, handing each to freeElement when set; keeps the
// array for reuse.
void vectorClear(Vector* vector);

// vectorClear, then frees the array: the record is an empty vector again.
void vectorRelease(Vector* vector);

// Iterators of the classes "Vector" (with remove) and "ConstVector"; null
// when the iterator object cannot be allocated.
Iterator* vectorIterator(Vector* vector);
Iterator* vectorConstIterator(Vector* vector);

// --- Inline fast paths ------------------------------------------------------
// Sorted insertion is search + insert per element, so both are compiled into
// the caller: the default order's search without a call per probe, and an
// insert that needs no growth without any call but the block move.

namespace detail {
int32_t vectorSearchWith(const Vector* vector, uintptr_t key, VectorCompare compare);
int32_t vectorInsertGrowing(Vector* vector, int32_t position, uintptr_t element);
}

inline int32_t vectorSearch(const Vector* vector, uintptr_t key, VectorCompare compare) {
    if (compare != nullptr) return detail::vectorSearchWith(vector, key, compare);
    const auto* elements = reinterpret_cast<const intptr_t*>(vector->elements);
    auto wanted = static_cast<intptr_t>(key);
    int32_t low = 0;
    int32_t high = vector->count - 1;
    while (low <= high) {
        int32_t middle = low + (high - low) / 2;
        if (elements[middle] < wanted)
            low = middle + 1;
        else if (elements[middle] > wanted)
            high = middle - 1;
        else
            return middle;
    }
    return -1 - low;
}

inline int32_t vectorInsert(Vector* vector, int32_t position, uintptr_t element) {
    if (position < 0 || position > vector->count) return 0;
    if (vector->count >= vector->capacity) return detail::vectorInsertGrowing(vector, position, element);
    uintptr_t* slot = vector->elements + position;
    std::memmove(slot + 1, slot, static_cast<size_t>(vector->count - position) * sizeof *slot);
    *slot = element;
    ++vector->count;
    return 1;
}

}  // namespace plinth
