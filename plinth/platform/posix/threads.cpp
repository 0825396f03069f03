// Thread-local slots are pthread keys; a key's number is the slot index.
#include "plinth/platform/platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace plinth::platform {

namespace {

uint32_t allocateKey(void (*cleanup)(void*)) {
    pthread_key_t key;
    if (pthread_key_create(&key, cleanup) != 0) return TLS_OUT_OF_INDEXES;
    static_assert(sizeof(pthread_key_t) <= sizeof(uint32_t), "a key number must fit a slot index");
    return static_cast<uint32_t>(key);
}

}  // namespace

uint32_t tlsAlloc() { return allocateKey(nullptr); }

uint32_t tlsAllocWithCleanup(void (*cleanup)(void* value)) { return allocateKey(cleanup); }

int32_t tlsFree(uint32_t slot) {
    if (slot == TLS_OUT_OF_INDEXES) return 0;
    return pthread_key_delete(static_cast<pthread_key_t>(slot)) == 0;
}

void* tlsGetValue(uint32_t slot) {
    if (slot == TLS_OUT_OF_INDEXES) return nullptr;
    return pthread_getspecific(static_cast<pthread_key_t>(slot));
}

int32_t tlsSetValue(uint32_t slot, void* value) {
    if (slot == TLS_OUT_OF_INDEXES) return 0;
    return pthread_setspecific(static_cast<pthread_key_t>(slot), value) == 0;
}

bool standardErrorExists() { return fcntl(STDERR_FILENO, F_GETFD) != -1; }

void closeStandardError() { close(STDERR_FILENO); }

}  // namespace plinth::platform
