// Modules and thread-local storage. Parts of the library that keep process-wide
// state are modules: a name, a reference count, and a start / stop pair whose
// first start sets the module up and whose last stop tears it down; a first
// start that cannot get its resources ends the process through moduleFatal.
// Starts and stops pair up, come from one thread at a time and never race.
//
// The module "THREAD" offers ThreadKey: a thread-local slot that may carry a
// destructor for its per-thread values. Values of keys with a destructor are
// listed in the storing thread's ThreadRegistry, which a thread gets by
// attaching one and whose tear-down (at detach, when the thread ends, or when
// it calls exit, before static objects go) hands each value to its key's
// destructor. Threads that never attach can use bare keys only.
#pragma once

#include <cstdint>

#include "plinth/containers/vector.h"

namespace plinth {

// --- The module "THREAD" ------------------------------------------------------

// The first start reserves two OS slots and aborts through moduleFatal when
// not even the first can be had.
void threadModuleStart();
// The last stop tears down the calling thread's registry and releases the
// slots. Other threads detach or end first: their registries would be lost.
void threadModuleStop();
// 1 while the count is above 0.
int32_t threadModuleStarted();

// --- Thread keys ------------------------------------------------------------------

struct ThreadKey {
    // The slot of each thread's value; the invalid slot once the key is freed.
    uint32_t index;
    // Releases one thread's value; null makes the key a bare slot that takes
    // no part in registries.
    void (*destructor)(void* value);
    // 1 for the creator plus 1 per registry listing the key; changed only
    // atomically. The record is freed when it falls below 1.
    int32_t references;
};

// Null when THREAD is not started, no OS slot is free or no memory is left.
ThreadKey* threadKeyCreate(void (*destructor)(void* value));
// Releases the slot and the creator's reference; values threads still hold
// are not destroyed here. Nothing happens for null or while THREAD is stopped.
void threadKeyFree(ThreadKey* key);
// The calling thread's value; null for a null key or when none was stored.
void* threadKeyGet(const ThreadKey* key);
// 1 on success; 0 (with value, registry and references as they were) for a
// null key, a key with a destructor on a thread without a registry, or no
// memory to list the key. Storing null never unlists the key.
int32_t threadKeySet(ThreadKey* key, void* value);
// 1 when threadKeySet may be used for the key by the calling thread.
int32_t threadKeyCanSet(const ThreadKey* key);

// --- Thread registries ------------------------------------------------------------

struct ThreadRegistry {
    // The keys this thread stored a non-null value for, ascending by address.
    Vector keys;
};

// Gives the calling thread a registry: 1, also when it has one already; 0
// when THREAD is not started, it could not reserve the registry slot, or
// there is no memory.
int32_t threadRegistryAttach();
// Tears the calling thread's registry down now: each listed key whose slot is
// still valid has the thread's value cleared and handed to its destructor,
// and the thread's reference on every listed key is dropped. Nothing happens
// on a thread without a registry.
void threadRegistryDetach();
// The calling thread's registry, or null.
ThreadRegistry* threadRegistry();

}  // namespace plinth
