/*
 * Implements the "memin" and "memout" streams over a RingBuffer. Reads take bytes from the ring's
 * read end, and writes append at its write end. memoryFlags decides which operations a stream
 * allows, and it records the end of input and a failed write. Every entry point first checks the
 * stream's type pointer, so another stream gets a failure value. The opener builds the ring and
 * hands it to memoryOpen, and memoryFree destroys it with the record.
 */
#include "plinth/streams/memory_stream.h"

#include <cstddef>
#include <cstring>

#include "plinth/core/memory.h"

namespace plinth {

// memoryOf's reinterpret_cast depends on this: the Stream pointer that memoryOpen hands out is the
// record's own address.
static_assert(offsetof(MemoryStream, stream) == 0, "a MemoryStream must start with its Stream");

namespace {

// The record of a memory stream; null for any other stream.
MemoryStream* memoryOf(Stream* stream) {
    if (stream == nullptr || stream->type != &memoryStreamType) return nullptr;
    return reinterpret_cast<MemoryStream*>(stream);
}

bool has(const MemoryStream* memory, uint32_t flag) { return (memory->memoryFlags & flag) != 0; }

int32_t memoryRead(Stream* stream, void* buffer, int32_t count) {
    MemoryStream* memory = memoryOf(stream);
    if (memory == nullptr || !has(memory, MEMORY_INPUT) || has(memory, MEMORY_ENDED)) return -1;
    int32_t taken = ringGet(memory->buffer, buffer, count);
    // The end is marked only when the ring is really empty. A request for 0 bytes takes nothing
    // from a non-empty ring and must not end the stream.
    if (taken == 0 && ringCount(memory->buffer) == 0) memory->memoryFlags |= MEMORY_ENDED;
    return taken;
}

int32_t memoryWrite(Stream* stream, const void* bytes, int32_t count) {
    MemoryStream* memory = memoryOf(stream);
    if (memory == nullptr || !has(memory, MEMORY_OUTPUT) || has(memory, MEMORY_WRITE_FAILED))
        return -1;
    // With allowPartial 1, ringPut stores what still fits at the size limit, so the write that
    // reaches maxSize returns a short count instead of failing.
    int32_t stored = ringPut(memory->buffer, bytes, count, 1);
    // Storing nothing for a real request means the limit was already reached or memory ran out.
    // The flag then makes every later write fail at once.
    if (stored == 0 && count > 0) {
        memory->memoryFlags |= MEMORY_WRITE_FAILED;
        return -1;
    }
    memory->memoryFlags &= ~MEMORY_ENDED;
    return stored;
}

// Nothing is held outside the ring buffer, so there is nothing to pass on.
int32_t memoryFlush(Stream* stream) {
    MemoryStream* memory = memoryOf(stream);
    return memory != nullptr && has(memory, MEMORY_OUTPUT) ? 1 : 0;
}

int32_t memoryEof(Stream* stream) {
    MemoryStream* memory = memoryOf(stream);
    if (memory == nullptr) return 0;
    return !has(memory, MEMORY_INPUT) || has(memory, MEMORY_ENDED) ? 1 : 0;
}

// The bytes stay after a close so that the caller can still take them.
void memoryClose(Stream*) {}

void memoryFree(Stream* stream) {
    MemoryStream* memory = memoryOf(stream);
    if (memory == nullptr) return;
    // ringDestroy frees the bytes only when the ring's own RING_OWNED flag is set, and memInOpen
    // clears that flag, so a "memin" stream frees only the ring record.
    if (has(memory, MEMORY_OWNS_BUFFER)) ringDestroy(memory->buffer);
    memFree(memory);
}

// A zeroed record around `buffer`, set up as a memory stream; on failure the
// buffer is destroyed with it.
Stream* memoryOpen(RingBuffer* buffer, uint32_t memoryFlags, const char* name) {
    auto* memory = static_cast<MemoryStream*>(memAlloc(sizeof(MemoryStream)));
    if (memory == nullptr) {
        ringDestroy(buffer);
        return nullptr;
    }
    std::memset(memory, 0, sizeof *memory);
    memory->buffer = buffer;
    memory->memoryFlags = memoryFlags;
    // On every failure the ring is destroyed here, because the openers return this result directly
    // and keep no other hold on the ring.
    if (!streamInit(&memory->stream, name, 0, &memoryStreamType)) {
        ringDestroy(buffer);
        memFree(memory);
        return nullptr;
    }
    return &memory->stream;
}

}  // namespace

const StreamType memoryStreamType = {
    .open = nullptr,
    .reopen = nullptr,
    .read = memoryRead,
    .write = memoryWrite,
    .flush = memoryFlush,
    .eof = memoryEof,
    .inner = nullptr,
    .detach = nullptr,
    .close = memoryClose,
    .free = memoryFree,
};

Stream* memInOpen(const void* bytes, int32_t count) {
    if (count < 0 || (bytes == nullptr && count > 0)) return nullptr;
    // The caller's bytes are only ever read: a "memin" stream refuses writes
    // and its content never wraps, so nothing is moved within them.
    RingBuffer* buffer = ringCreateFull(static_cast<uint8_t*>(const_cast<void*>(bytes)), count);
    if (buffer == nullptr) return nullptr;
    // ringInitFull marks non-null bytes as owned. Clearing the flag keeps ringRelease and
    // ringDestroy from freeing the caller's block.
    buffer->flags = static_cast<uint16_t>(buffer->flags & ~RING_OWNED);
    return memoryOpen(buffer, MEMORY_INPUT | MEMORY_OWNS_BUFFER, "memin");
}

Stream* memOutOpen(int32_t maxSize) {
    RingBuffer* buffer = ringCreate();
    if (buffer == nullptr) return nullptr;
    // A negative maxSize lets ringReserve grow without limit. The ring starts with no storage and
    // gets some on the first write.
    buffer->maxSize = maxSize;
    return memoryOpen(buffer, MEMORY_OUTPUT | MEMORY_OWNS_BUFFER, "memout");
}

uint8_t* memStreamData(Stream* stream) {
    MemoryStream* memory = memoryOf(stream);
    if (memory == nullptr) return nullptr;
    return ringMakeContiguous(memory->buffer);
}

int32_t memStreamTakeLine(Stream* stream, char* buffer, int32_t room) {
    MemoryStream* memory = memoryOf(stream);
    if (memory == nullptr || !has(memory, MEMORY_INPUT) || has(memory, MEMORY_ENDED)) return 0;
    RingBuffer* ring = memory->buffer;
    int32_t stored = 0;
    // Each pass copies one contiguous run: first the tail up to the end of storage, then the head
    // once ringGet has wrapped readPos to 0. With room 10, "ab" at the storage's end and "c\nd" at
    // its start, the first pass takes 2 bytes and the second takes "c\n", returning 4.
    while (stored < room) {
        if (ringCount(ring) == 0) {
            memory->memoryFlags |= MEMORY_ENDED;  // the read that finds nothing
            break;
        }
        const uint8_t* run = ring->data + ring->readPos;
        int32_t runLength = ring->writePos > ring->readPos ? ring->writePos - ring->readPos
                                                           : ring->size - ring->readPos;
        auto length = static_cast<size_t>(runLength < room - stored ? runLength : room - stored);
        const void* lineFeed = std::memchr(run, '\n', length);
        if (lineFeed != nullptr) length = static_cast<size_t>(static_cast<const uint8_t*>(lineFeed) - run) + 1;
        const void* zero = std::memchr(run, 0, length);
        if (zero != nullptr) {
            auto before = static_cast<int32_t>(static_cast<const uint8_t*>(zero) - run);
            stored += ringGet(ring, buffer + stored, before);
            // A null destination drops the 0 byte from the ring. It is then pushed back onto the
            // stream, so this call stores only the bytes before it.
            ringGet(ring, nullptr, 1);
            streamUngetByte(stream, 0);
            break;
        }
        stored += ringGet(ring, buffer + stored, static_cast<int32_t>(length));
        if (lineFeed != nullptr) break;
    }
    return stored;
}

int32_t memStreamLength(Stream* stream) {
    MemoryStream* memory = memoryOf(stream);
    if (memory == nullptr) return -1;
    return ringCount(memory->buffer);
}

}  // namespace plinth
