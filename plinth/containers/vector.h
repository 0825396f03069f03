// Vector: a growable array of pointer-sized values with positional insert and
// remove, binary search over a sorted vector, and an optional callback that
// disposes of removed elements. A zeroed record is a valid empty vector.
#pragma once

#include <cstdint>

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
int32_t vectorSearch(const Vector* vector, uintptr_t key, VectorCompare compare);

// 0 when the position is outside 0..count or growth fails; nothing changes then.
int32_t vectorInsert(Vector* vector, int32_t position, uintptr_t element);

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

}  // namespace plinth
