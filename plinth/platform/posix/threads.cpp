// Thread-local slots are pthread keys; a key's number is the slot index.
//
// Slots with a cleanup are run down by a thread_local object's destructor,
// not by the pthread key destructor alone: the C library clears every key's
// value as it runs the key destructors in key order, so a cleanup that reads
// other slots (as a thread's registry does) could find some already cleared.
// thread_local destructors run first, with every slot still intact; the key
// destructor stays as the fallback.
#include "plinth/platform/platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace plinth::platform {

namespace {

using Cleanup = void (*)(void*);

// The slots that carry a cleanup; the library needs one, a few are allowed.
constexpr int32_t MAX_CLEANUP_SLOTS = 8;
std::atomic<uint32_t> cleanupSlots[MAX_CLEANUP_SLOTS] = {
    TLS_OUT_OF_INDEXES, TLS_OUT_OF_INDEXES, TLS_OUT_OF_INDEXES, TLS_OUT_OF_INDEXES,
    TLS_OUT_OF_INDEXES, TLS_OUT_OF_INDEXES, TLS_OUT_OF_INDEXES, TLS_OUT_OF_INDEXES,
};
std::atomic<Cleanup> cleanups[MAX_CLEANUP_SLOTS] = {};

int32_t cleanupIndexOf(uint32_t slot) {
    for (int32_t i = 0; i < MAX_CLEANUP_SLOTS; ++i) {
        if (cleanupSlots[i].load(std::memory_order_acquire) == slot) return i;
    }
    return -1;
}

// Runs the cleanups of the thread that owns it when that thread ends.
struct ThreadEndWatch {
    bool armed = false;
    ~ThreadEndWatch() {
        for (int32_t i = 0; i < MAX_CLEANUP_SLOTS; ++i) {
            uint32_t slot = cleanupSlots[i].load(std::memory_order_acquire);
            if (slot == TLS_OUT_OF_INDEXES) continue;
            auto key = static_cast<pthread_key_t>(slot);
            void* value = pthread_getspecific(key);
            if (value == nullptr) continue;
            pthread_setspecific(key, nullptr);
            cleanups[i].load(std::memory_order_acquire)(value);
        }
    }
};

thread_local ThreadEndWatch threadEndWatch;

uint32_t allocateKey(Cleanup cleanup) {
    pthread_key_t key;
    if (pthread_key_create(&key, cleanup) != 0) return TLS_OUT_OF_INDEXES;
    static_assert(sizeof(pthread_key_t) <= sizeof(uint32_t), "a key number must fit a slot index");
    return static_cast<uint32_t>(key);
}

}  // namespace

uint32_t tlsAlloc() { return allocateKey(nullptr); }

uint32_t tlsAllocWithCleanup(void (*cleanup)(void* value)) {
    int32_t free = cleanupIndexOf(TLS_OUT_OF_INDEXES);
    if (free < 0) return TLS_OUT_OF_INDEXES;
    uint32_t slot = allocateKey(cleanup);
    if (slot == TLS_OUT_OF_INDEXES) return slot;
    cleanups[free].store(cleanup, std::memory_order_release);
    cleanupSlots[free].store(slot, std::memory_order_release);
    return slot;
}

int32_t tlsFree(uint32_t slot) {
    if (slot == TLS_OUT_OF_INDEXES) return 0;
    int32_t index = cleanupIndexOf(slot);
    if (index >= 0) cleanupSlots[index].store(TLS_OUT_OF_INDEXES, std::memory_order_release);
    return pthread_key_delete(static_cast<pthread_key_t>(slot)) == 0;
}

void* tlsGetValue(uint32_t slot) {
    if (slot == TLS_OUT_OF_INDEXES) return nullptr;
    return pthread_getspecific(static_cast<pthread_key_t>(slot));
}

int32_t tlsSetValue(uint32_t slot, void* value) {
    if (slot == TLS_OUT_OF_INDEXES) return 0;
    // A thread storing into a cleanup slot must be watched for its end.
    if (value != nullptr && cleanupIndexOf(slot) >= 0) threadEndWatch.armed = true;
    return pthread_setspecific(static_cast<pthread_key_t>(slot), value) == 0;
}

bool standardErrorExists() { return fcntl(STDERR_FILENO, F_GETFD) != -1; }

void closeStandardError() { close(STDERR_FILENO); }

}  // namespace plinth::platform
