// Mutex: a thin lock over an OS mutex for callers that need one. The owner
// creates the OS mutex with platform::createMutex and stores the handle; the
// mutex is recursive, and one abandoned by a thread that ended while holding
// it passes to the next locker as owned.
#pragma once

#include <cstdint>

#include "plinth/platform/platform.h"

namespace plinth {

struct Mutex {
    platform::MutexHandle handle;
};

// Waits without a time limit. 1 when the calling thread now owns the mutex,
// also when its previous owner ended without releasing it; 0 when the wait
// failed (a null handle, say), and the caller then must not unlock.
int32_t mutexLock(Mutex* mutex);
// The platform's release result: non-zero on success, 0 when the caller does
// not own the mutex.
int32_t mutexUnlock(Mutex* mutex);
// The platform's close result: non-zero on success, 0 on failure.
int32_t mutexClose(Mutex* mutex);

}  // namespace plinth
