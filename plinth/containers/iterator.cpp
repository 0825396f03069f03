/*
 * Holds the shared Empty iterator and the free functions that route each protocol call through the
 * iterator's class record.
 */
#include "plinth/containers/iterator.h"

#include "plinth/core/memory.h"

namespace plinth {

namespace {

int32_t emptyHasNext(Iterator*) { return 0; }

// The shared Empty iterator is static data: freeing it must not release it.
void emptyFree(Iterator*) {}

// next and remove are null, so iteratorNext and iteratorRemove answer 0 on the Empty iterator
// without reaching a class operation.
constexpr IteratorClass emptyClass = {
    .name = "Empty",
    .hasNext = emptyHasNext,
    .next = nullptr,
    .remove = nullptr,
    .reserved = nullptr,
    .free = emptyFree,
};

}  // namespace

Iterator emptyIterator = {.iteratorClass = &emptyClass, .reserved = {0, 0}};

void iteratorDefaultFree(Iterator* iterator) { memFree(iterator); }

// Only the slot is tested for null, so iterator->iteratorClass must point at a class record.
int32_t iteratorHasNext(Iterator* iterator) {
    if (iterator == nullptr || iterator->iteratorClass->hasNext == nullptr) return 0;
    return iterator->iteratorClass->hasNext(iterator);
}

uintptr_t iteratorNext(Iterator* iterator) {
    if (iterator == nullptr || iterator->iteratorClass->next == nullptr) return 0;
    return iterator->iteratorClass->next(iterator);
}

int32_t iteratorRemove(Iterator* iterator) {
    if (iterator == nullptr || iterator->iteratorClass->remove == nullptr) return 0;
    return iterator->iteratorClass->remove(iterator);
}

void iteratorFree(Iterator* iterator) {
    if (iterator == nullptr || iterator->iteratorClass->free == nullptr) return;
    iterator->iteratorClass->free(iterator);
}

}  // namespace plinth
