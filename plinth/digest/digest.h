// Message digests behind one interface: a constant DigestAlgorithm record per
// algorithm names it and holds its operations, and a DigestContext in the
// caller's storage carries one running computation. Use it as
// alg->init(&ctx); alg->update(&ctx, bytes, n) any number of times;
// alg->final(&ctx, out) with digestSize bytes of room. Nothing here allocates
// or fails; null pointers and negative lengths are caller errors.
#pragma once

#include <cstdint>

namespace plinth {

struct DigestAlgorithm;

// The context layout every algorithm shares. A context in local storage needs
// no release; one allocated with memAlloc is released with the record's free.
struct DigestContext {
    const DigestAlgorithm* algorithm;  // set by init
    // Message bits fed so far, modulo 2^64, low word first. The bytes waiting
    // in `block` number (bitCount[0] / 8) mod 64.
    uint32_t bitCount[2];
    uint32_t state[5];  // chaining values: four for MD5, five for SHA-1
    uint8_t block[64];  // the current, incomplete block
};

struct DigestAlgorithm {
    const char* name;    // "MD-5", "SHA-1"
    int32_t digestSize;  // bytes written by final
    // Starts a computation in the caller's storage; returns the context.
    DigestContext* (*init)(DigestContext* context);
    void (*update)(DigestContext* context, const void* bytes, int32_t length);
    // Writes digestSize bytes to out and wipes the state and block; only init
    // makes the context usable again.
    void (*final)(DigestContext* context, uint8_t* out);
    // Releases a context allocated with memAlloc.
    void (*free)(DigestContext* context);
};

// The free slot of every algorithm: memFree of the context, as container
// iterators are released by iteratorDefaultFree.
void digestDefaultFree(DigestContext* context);

}  // namespace plinth
