// The iterator protocol: every collection is walked through an Iterator whose
// first word points at a constant IteratorClass holding the class name and its
// operations. Drive it as: while (iteratorHasNext(it)) { x = iteratorNext(it);
// optionally iteratorRemove(it) once; } then iteratorFree(it) exactly once.
#pragma once

#include <cstdint>

namespace plinth {

struct Iterator;

struct IteratorClass {
    const char* name;
    int32_t (*hasNext)(Iterator* iterator);
    uintptr_t (*next)(Iterator* iterator);
    // Deletes the element the last next returned; 0 when there is none.
    // Null in read-only ("Const...") classes.
    int32_t (*remove)(Iterator* iterator);
    void (*reserved)(Iterator* iterator);
    // Releases the iterator and what it owns, never the collection's elements.
    void (*free)(Iterator* iterator);
};

// The header every iterator starts with; the class state follows it.
struct Iterator {
    const IteratorClass* iteratorClass;
    uintptr_t reserved[2];
};

// The free operation of every container iterator: memFree of the object.
void iteratorDefaultFree(Iterator* iterator);

// The one shared iterator of the class "Empty": yields nothing, survives any
// number of frees.
extern Iterator emptyIterator;

// Dispatch through the class record. A null iterator or a null slot answers 0
// (remove on a read-only class fails with 0); iteratorFree ignores null.
int32_t iteratorHasNext(Iterator* iterator);
uintptr_t iteratorNext(Iterator* iterator);
int32_t iteratorRemove(Iterator* iterator);
void iteratorFree(Iterator* iterator);

}  // namespace plinth
