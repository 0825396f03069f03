// OS mutexes over pthread mutexes that are recursive (the owner may lock
// again) and robust (the death of an owning thread is reported to the next
// locker), which together give the semantics of a Win32 mutex.
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>

#include "plinth/platform/platform.h"

namespace plinth::platform {

namespace {

// The handle points at one of these; the memory is the OS layer's own, as a
// kernel object's would be, and not the library allocator's. The owner and
// its depth of locking are kept here too, so that a release by a thread that
// does not own the mutex is refused before it reaches pthread, and close
// knows how often to unlock.
struct PosixMutex {
    pthread_mutex_t mutex;
    std::atomic<pthread_t> owner;  // meaningful while owned
    std::atomic<bool> owned;
    uint32_t depth;  // touched only by the owner
};

PosixMutex* posix(MutexHandle handle) { return static_cast<PosixMutex*>(handle); }

bool ownedByCaller(PosixMutex* mutex) {
    return mutex->owned.load(std::memory_order_relaxed) &&
           pthread_equal(mutex->owner.load(std::memory_order_relaxed), pthread_self());
}

// Records a successful lock; an abandoned mutex comes with one level.
void recordLock(PosixMutex* mutex, bool abandoned) {
    if (!abandoned && ownedByCaller(mutex)) {
        ++mutex->depth;
        return;
    }
    mutex->depth = 1;
    mutex->owner.store(pthread_self(), std::memory_order_relaxed);
    mutex->owned.store(true, std::memory_order_relaxed);
}

bool initRecursiveRobust(pthread_mutex_t* mutex) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return false;
    bool ok = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
              pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
              pthread_mutex_init(mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return ok;
}

timespec deadlineAfter(uint32_t millis) {
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += static_cast<time_t>(millis / 1000);
    deadline.tv_nsec += static_cast<long>(millis % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

int lockWithin(pthread_mutex_t* mutex, uint32_t timeoutMillis) {
    if (timeoutMillis == MUTEX_WAIT_FOREVER) return pthread_mutex_lock(mutex);
    if (timeoutMillis == 0) return pthread_mutex_trylock(mutex);
    timespec deadline = deadlineAfter(timeoutMillis);
    return pthread_mutex_timedlock(mutex, &deadline);
}

}  // namespace

MutexHandle createMutex() {
    auto* mutex = static_cast<PosixMutex*>(std::malloc(sizeof(PosixMutex)));
    if (mutex == nullptr) return nullptr;
    new (&mutex->owner) std::atomic<pthread_t>();
    new (&mutex->owned) std::atomic<bool>(false);
    mutex->depth = 0;
    if (!initRecursiveRobust(&mutex->mutex)) {
        std::free(mutex);
        return nullptr;
    }
    return mutex;
}

uint32_t waitForMutex(MutexHandle mutex, uint32_t timeoutMillis) {
    if (mutex == nullptr) return MUTEX_WAIT_FAILED;
    switch (lockWithin(&posix(mutex)->mutex, timeoutMillis)) {
    case 0:
        recordLock(posix(mutex), false);
        return MUTEX_SIGNALED;
    case EOWNERDEAD:
        // We own it now; marking it consistent keeps it usable after we
        // release it, as an abandoned Win32 mutex is.
        pthread_mutex_consistent(&posix(mutex)->mutex);
        recordLock(posix(mutex), true);
        return MUTEX_ABANDONED;
    case EBUSY:
    case ETIMEDOUT:
        return MUTEX_TIMEOUT;
    default:
        return MUTEX_WAIT_FAILED;
    }
}

int32_t releaseMutex(MutexHandle mutex) {
    if (mutex == nullptr || !ownedByCaller(posix(mutex))) return 0;
    if (--posix(mutex)->depth == 0) posix(mutex)->owned.store(false, std::memory_order_relaxed);
    return pthread_mutex_unlock(&posix(mutex)->mutex) == 0 ? 1 : 0;
}

int32_t closeMutex(MutexHandle mutex) {
    if (mutex == nullptr) return 0;
    // A robust mutex must not be freed while locked, since its owner's list
    // of robust mutexes still links to it. Take it (refused when another
    // thread owns it), then give up every level of our ownership.
    uint32_t outcome = waitForMutex(mutex, 0);
    if (outcome != MUTEX_SIGNALED && outcome != MUTEX_ABANDONED) return 0;
    while (posix(mutex)->owned.load(std::memory_order_relaxed)) releaseMutex(mutex);
    if (pthread_mutex_destroy(&posix(mutex)->mutex) != 0) return 0;
    posix(mutex)->owner.~atomic();
    posix(mutex)->owned.~atomic();
    std::free(mutex);
    return 1;
}

}  // namespace plinth::platform
