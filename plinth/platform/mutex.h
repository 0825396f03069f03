// Platform layer: OS mutexes. A mutex is recursive (its owner may wait on it
// again and releases it as often), and a mutex whose owner thread ended while
// holding it goes to the next waiter, whose wait reports it as abandoned.
// Part of plinth/platform/platform.h; include that header rather than this one.
#pragma once

#include <cstdint>

namespace plinth::platform {

// An opaque mutex; null is no mutex. A closed handle must not be used again.
using MutexHandle = void*;

// Wait outcomes and the unlimited timeout, with the values the Win32 wait
// functions use.
inline constexpr uint32_t MUTEX_WAIT_FOREVER = 0xFFFFFFFFu;
inline constexpr uint32_t MUTEX_SIGNALED = 0;        // the caller owns the mutex
inline constexpr uint32_t MUTEX_ABANDONED = 0x80;    // the caller owns it; its last owner ended holding it
inline constexpr uint32_t MUTEX_TIMEOUT = 0x102;     // not owned within the time limit
inline constexpr uint32_t MUTEX_WAIT_FAILED = 0xFFFFFFFFu;  // a null handle or an OS failure

// A new mutex that nobody owns; null when the OS refuses one.
MutexHandle createMutex();
// Waits up to timeoutMillis (MUTEX_WAIT_FOREVER for no limit; 0 only tries)
// and returns one of the outcomes above.
uint32_t waitForMutex(MutexHandle mutex, uint32_t timeoutMillis);
// Gives up one level of ownership; 0 when the caller does not own the mutex.
int32_t releaseMutex(MutexHandle mutex);
// Ends the mutex, and with it any ownership the caller still holds; 0 when
// the handle is null or another thread owns the mutex (the handle then stays
// valid).
int32_t closeMutex(MutexHandle mutex);

}  // namespace plinth::platform
