// Platform layer: thread-local slots and standard error.
// Part of plinth/platform/platform.h; include that header rather than this one.
#pragma once

#include <cstdint>

namespace plinth::platform {

// --- Thread-local slots ----------------------------------------------------
// A slot holds one pointer per thread, null until that thread stores one.
// Slots are numbered; TLS_OUT_OF_INDEXES (all bits set) is never a slot.

inline constexpr uint32_t TLS_OUT_OF_INDEXES = 0xFFFFFFFFu;

// A new slot, or TLS_OUT_OF_INDEXES when none is free.
uint32_t tlsAlloc();
// A new slot whose value, when not null as a thread ends, is handed to
// `cleanup` on that thread, before any other slot of the thread is cleared
// (the slot itself then reads null). The thread that calls exit counts as
// ending; freeing the slot calls nothing.
uint32_t tlsAllocWithCleanup(void (*cleanup)(void* value));
// 0 for a slot that is not allocated.
int32_t tlsFree(uint32_t slot);
// The calling thread's value; null when it stored none or the slot is invalid.
void* tlsGetValue(uint32_t slot);
// 0 when the slot is invalid or the system refuses.
int32_t tlsSetValue(uint32_t slot, void* value);

// --- Standard error ----------------------------------------------------------

// Whether the process has a standard error to write to.
bool standardErrorExists();
// Set-up: closes standard error, so that the process has none from now on.
void closeStandardError();

}  // namespace plinth::platform
