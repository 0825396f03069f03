// Internal to the digest folder: the block buffering that MD5 and SHA-1
// share. A block that arrives in pieces is gathered in the context's 64-byte
// block; whole blocks of the input are compressed where they lie, since the
// compressions only read them and accept any alignment. The caller's bytes
// are never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "plinth/digest/digest.h"

namespace plinth::digest {

// Bytes waiting in the block, from the bit count.
inline uint32_t bufferedBytes(const DigestContext* context) { return (context->bitCount[0] >> 3) & 63u; }

inline void addBits(DigestContext* context, int32_t length) {
    uint64_t bits = (static_cast<uint64_t>(context->bitCount[1]) << 32) | context->bitCount[0];
    bits += static_cast<uint64_t>(static_cast<uint32_t>(length)) * 8u;
    context->bitCount[0] = static_cast<uint32_t>(bits);
    context->bitCount[1] = static_cast<uint32_t>(bits >> 32);
}

// Feeds `length` bytes: tops up a partial block, compresses every full one
// and keeps the tail for later. `compress` is called as
// compress(state, blocks, count) and handles count consecutive blocks.
template <typename Compress>
void feed(DigestContext* context, const void* bytes, int32_t length, Compress compress) {
    const uint8_t* input = static_cast<const uint8_t*>(bytes);
    uint32_t remaining = static_cast<uint32_t>(length);
    uint32_t index = bufferedBytes(context);
    addBits(context, length);
    if (index > 0) {
        uint32_t room = 64 - index;
        if (remaining < room) {
            std::memcpy(context->block + index, input, remaining);
            return;
        }
        std::memcpy(context->block + index, input, room);
        compress(context->state, context->block, 1);
        input += room;
        remaining -= room;
    }
    if (remaining >= 64) {
        compress(context->state, input, remaining / 64);
        input += remaining & ~63u;
        remaining &= 63u;
    }
    std::memcpy(context->block, input, remaining);
}

// Appends the 0x80 marker and the zero fill, compressing an extra block when
// the 8 length bytes do not fit after the marker. Leaves block[56..63] for
// the caller's length encoding.
template <typename Compress>
void pad(DigestContext* context, Compress compress) {
    uint32_t index = bufferedBytes(context);
    context->block[index] = 0x80;
    uint32_t rest = 63 - index;
    if (rest < 8) {
        std::memset(context->block + index + 1, 0, rest);
        compress(context->state, context->block, 1);
        std::memset(context->block, 0, 56);
    } else {
        std::memset(context->block + index + 1, 0, rest - 8);
    }
}

// Zeroes the chaining values and the block; the bit count and algorithm stay.
// Written so that the compiler cannot drop it as a store to dead memory.
inline void wipe(DigestContext* context) {
    volatile uint32_t* state = context->state;
    for (int i = 0; i < 5; ++i) state[i] = 0;
    volatile uint8_t* block = context->block;
    for (int i = 0; i < 64; ++i) block[i] = 0;
}

}  // namespace plinth::digest
