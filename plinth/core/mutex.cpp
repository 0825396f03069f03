/*
 * Each call passes the stored handle to the platform mutex call of the same kind. Lock is the only
 * one that turns a wait outcome into 1 or 0.
 */
#include "plinth/core/mutex.h"

namespace plinth {

int32_t mutexLock(Mutex* mutex) {
    uint32_t outcome = platform::waitForMutex(mutex->handle, platform::MUTEX_WAIT_FOREVER);
    // A signaled and an abandoned wait both leave the caller owning the mutex, so both count as
    // success; any other outcome gives 0.
    return outcome == platform::MUTEX_SIGNALED || outcome == platform::MUTEX_ABANDONED ? 1 : 0;
}

int32_t mutexUnlock(Mutex* mutex) { return platform::releaseMutex(mutex->handle); }

int32_t mutexClose(Mutex* mutex) { return platform::closeMutex(mutex->handle); }

}  // namespace plinth
