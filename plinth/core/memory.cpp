#include "plinth/core/memory.h"

#include <cstdlib>

namespace plinth {

namespace {

void* crtAlloc(void*, int32_t size) { return std::malloc(static_cast<size_t>(size)); }

void* crtRealloc(void*, void* block, int32_t size) {
    return std::realloc(block, static_cast<size_t>(size));
}

void crtFree(void*, void* block) { std::free(block); }

// Walks to the first record of the chain that has the hook; its context is the
// one the hook must receive.
template <typename Hook>
const MemAllocator* supplierOf(const MemAllocator* allocator, Hook MemAllocator::*hook) {
    while (allocator->*hook == nullptr) allocator = allocator->parent;
    return allocator;
}

}  // namespace

const MemAllocator defaultAllocator = {
    .allocHook = crtAlloc,
    .reallocHook = crtRealloc,
    .freeHook = crtFree,
    .context = nullptr,
    .parent = nullptr,
};

const MemAllocator* currentAllocator = &defaultAllocator;

void* allocatorAlloc(const MemAllocator* allocator, int32_t size) {
    const MemAllocator* supplier = supplierOf(allocator, &MemAllocator::allocHook);
    return supplier->allocHook(supplier->context, size);
}

void* allocatorRealloc(const MemAllocator* allocator, void* block, int32_t size) {
    const MemAllocator* supplier = supplierOf(allocator, &MemAllocator::reallocHook);
    return supplier->reallocHook(supplier->context, block, size);
}

void allocatorFree(const MemAllocator* allocator, void* block) {
    const MemAllocator* supplier = supplierOf(allocator, &MemAllocator::freeHook);
    supplier->freeHook(supplier->context, block);
}

// The default allocator, which a program rarely replaces, is called directly:
// its hooks are known, so the walk along the chain and the indirect call can
// be spared on every block.
void* memAlloc(int32_t size) {
    if (currentAllocator == &defaultAllocator) return crtAlloc(nullptr, size);
    return allocatorAlloc(currentAllocator, size);
}

void* memRealloc(void* block, int32_t size) {
    if (currentAllocator == &defaultAllocator) return crtRealloc(nullptr, block, size);
    return allocatorRealloc(currentAllocator, block, size);
}

void memFree(void* block) {
    if (currentAllocator == &defaultAllocator) {
        crtFree(nullptr, block);
        return;
    }
    allocatorFree(currentAllocator, block);
}

}  // namespace plinth
