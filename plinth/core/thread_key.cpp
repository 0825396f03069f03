#include "plinth/core/thread_key.h"

#include <atomic>

#include "plinth/core/diagnostics.h"
#include "plinth/core/memory.h"
#include "plinth/platform/platform.h"

namespace plinth {

namespace {

using platform::TLS_OUT_OF_INDEXES;

// THREAD's state; a plain count because starts and stops never race.
int32_t threadModuleCount = 0;
// Reserved for THREAD's own use; it holds no value.
uint32_t moduleSlot = TLS_OUT_OF_INDEXES;
// Each thread's ThreadRegistry, or null.
uint32_t registrySlot = TLS_OUT_OF_INDEXES;

int32_t addReference(ThreadKey* key) {
    return std::atomic_ref<int32_t>(key->references).fetch_add(1, std::memory_order_relaxed) + 1;
}

// Drops one reference and frees the record when none is left.
void dropReference(ThreadKey* key) {
    int32_t left = std::atomic_ref<int32_t>(key->references).fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left < 1) memFree(key);
}

void tearDown(ThreadRegistry* registry) {
    for (int32_t i = 0; i < registry->keys.count; ++i) {
        auto* key = reinterpret_cast<ThreadKey*>(vectorGet(&registry->keys, i));
        if (key->index != TLS_OUT_OF_INDEXES) {
            void* value = platform::tlsGetValue(key->index);
            if (value != nullptr) {
                // Cleared first, so that nothing finds the value while it goes.
                platform::tlsSetValue(key->index, nullptr);
                key->destructor(value);
            }
        }
        dropReference(key);
    }
    vectorRelease(&registry->keys);
    memFree(registry);
}

// A thread that ends, the one calling exit included: the platform has
// already cleared the slot.
void tearDownAtThreadEnd(void* registry) { tearDown(static_cast<ThreadRegistry*>(registry)); }

}  // namespace

void threadModuleStart() {
    if (threadModuleCount++ != 0) return;
    moduleSlot = platform::tlsAlloc();
    if (moduleSlot == TLS_OUT_OF_INDEXES) moduleFatal("THREAD");
    // Without this slot THREAD still works, but only with bare keys.
    registrySlot = platform::tlsAllocWithCleanup(tearDownAtThreadEnd);
}

void threadModuleStop() {
    if (threadModuleCount != 1) {
        --threadModuleCount;
        return;
    }
    threadRegistryDetach();  // the slot that finds it is about to go
    platform::tlsFree(moduleSlot);
    moduleSlot = TLS_OUT_OF_INDEXES;
    if (registrySlot != TLS_OUT_OF_INDEXES) platform::tlsFree(registrySlot);
    registrySlot = TLS_OUT_OF_INDEXES;
    threadModuleCount = 0;
}

int32_t threadModuleStarted() { return threadModuleCount > 0; }

ThreadKey* threadKeyCreate(void (*destructor)(void* value)) {
    if (threadModuleCount <= 0) return nullptr;
    uint32_t index = platform::tlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) return nullptr;
    auto* key = static_cast<ThreadKey*>(memAlloc(sizeof(ThreadKey)));
    if (key == nullptr) {
        platform::tlsFree(index);
        return nullptr;
    }
    key->index = index;
    key->destructor = destructor;
    key->references = 1;
    return key;
}

void threadKeyFree(ThreadKey* key) {
    if (threadModuleCount <= 0 || key == nullptr) return;
    platform::tlsFree(key->index);
    key->index = TLS_OUT_OF_INDEXES;
    dropReference(key);
}

void* threadKeyGet(const ThreadKey* key) {
    if (key == nullptr) return nullptr;
    return platform::tlsGetValue(key->index);
}

ThreadRegistry* threadRegistry() {
    if (registrySlot == TLS_OUT_OF_INDEXES) return nullptr;
    return static_cast<ThreadRegistry*>(platform::tlsGetValue(registrySlot));
}

int32_t threadKeyCanSet(const ThreadKey* key) {
    if (key == nullptr) return 0;
    if (key->destructor == nullptr) return 1;
    return threadRegistry() != nullptr;
}

int32_t threadKeySet(ThreadKey* key, void* value) {
    if (threadKeyCanSet(key) == 0) return 0;
    if (key->destructor == nullptr || value == nullptr || platform::tlsGetValue(key->index) != nullptr) {
        return platform::tlsSetValue(key->index, value);
    }

    Vector* keys = &threadRegistry()->keys;
    auto address = reinterpret_cast<uintptr_t>(key);
    int32_t position = vectorSearch(keys, address, nullptr);
    bool listedNow = position < 0;
    if (listedNow) {
        position = -1 - position;
        addReference(key);
        if (vectorInsert(keys, position, address) == 0) {
            dropReference(key);  // cannot reach 0: the creator still holds one
            return 0;
        }
    }
    if (platform::tlsSetValue(key->index, value) == 0) {
        if (listedNow) {
            vectorRemoveAt(keys, position);
            dropReference(key);
        }
        return 0;
    }
    return 1;
}

int32_t threadRegistryAttach() {
    if (threadModuleCount <= 0 || registrySlot == TLS_OUT_OF_INDEXES) return 0;
    if (threadRegistry() != nullptr) return 1;
    auto* registry = static_cast<ThreadRegistry*>(memAlloc(sizeof(ThreadRegistry)));
    if (registry == nullptr) return 0;
    registry->keys = {};
    if (platform::tlsSetValue(registrySlot, registry) == 0) {
        memFree(registry);
        return 0;
    }
    return 1;
}

void threadRegistryDetach() {
    ThreadRegistry* registry = threadRegistry();
    if (registry == nullptr) return;
    // Unhooked first: a destructor that stores a value now finds no registry.
    platform::tlsSetValue(registrySlot, nullptr);
    tearDown(registry);
}

}  // namespace plinth
