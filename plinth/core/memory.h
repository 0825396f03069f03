// Memory allocation: every block the library allocates, grows or frees goes
// through memAlloc / memRealloc / memFree, which hand the request to the
// current allocator. Allocators form chains: a missing hook is taken from the
// parent, and the hook runs with the context of the record that supplied it.
#pragma once

#include <cstdint>

namespace plinth {

struct MemAllocator {
    void* (*allocHook)(void* context, int32_t size);
    // Resizes a block; null means failure and the old block stays valid.
    void* (*reallocHook)(void* context, void* block, int32_t size);
    void (*freeHook)(void* context, void* block);
    void* context;
    // Where a missing hook is looked up; null only when all three hooks are set.
    const MemAllocator* parent;
};

// The C run-time's malloc, realloc and free; context 0, no parent.
extern const MemAllocator defaultAllocator;

// The allocator behind memAlloc / memRealloc / memFree. The library never
// writes it: it is defaultAllocator for the life of the process unless the
// program itself points it elsewhere before any allocation (tests do).
extern const MemAllocator* currentAllocator;

// Null when the resolved hook fails.
void* allocatorAlloc(const MemAllocator* allocator, int32_t size);
// Null on failure, and the old block is left valid and owned by the caller.
void* allocatorRealloc(const MemAllocator* allocator, void* block, int32_t size);
void allocatorFree(const MemAllocator* allocator, void* block);

// Uninitialised memory, or null.
void* memAlloc(int32_t size);
// A null block allocates afresh; null on failure with the old block untouched.
void* memRealloc(void* block, int32_t size);
// Freeing null is harmless with the default allocator.
void memFree(void* block);

}  // namespace plinth
