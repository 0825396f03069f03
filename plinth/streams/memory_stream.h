// Memory streams: "memin" reads a caller's block of bytes without copying it;
// "memout" collects what is written in a ring buffer, from which the caller
// takes the bytes back as one block (memStreamData / memStreamLength).
#pragma once

#include <cstdint>

#include "plinth/streams/ring_buffer.h"
#include "plinth/streams/stream.h"

namespace plinth {

// Bits of MemoryStream::memoryFlags.
inline constexpr uint32_t MEMORY_ENDED = 1;         // a read found no bytes left
inline constexpr uint32_t MEMORY_WRITE_FAILED = 2;  // a write could store nothing
inline constexpr uint32_t MEMORY_INPUT = 4;         // reads are allowed
inline constexpr uint32_t MEMORY_OUTPUT = 8;        // writes are allowed
inline constexpr uint32_t MEMORY_OWNS_BUFFER = 0x10;

struct MemoryStream {
    Stream stream;  // must be first: a MemoryStream* is a Stream*
    // The bytes not yet read ("memin") or written so far ("memout").
    RingBuffer* buffer;
    uint32_t memoryFlags;
};

// read, write, flush, eof, close (does nothing) and free; memory streams are
// made only by memInOpen and memOutOpen.
extern const StreamType memoryStreamType;

// A "memin" stream over `count` bytes, which must stay valid and unchanged
// until the stream is freed; they are never copied, written or freed. Null
// when memory runs out, for a negative count, or for null bytes with a count.
Stream* memInOpen(const void* bytes, int32_t count);
// An empty "memout" stream that grows up to maxSize bytes (no limit when
// negative); null when memory runs out. The write that reaches the limit
// stores what fits, and every later write fails with -1.
Stream* memOutOpen(int32_t maxSize);
// The bytes a memory stream holds, as one run; valid until the next operation
// on the stream. Null for another stream, before anything was written, or
// when the rearrangement cannot get memory. Works on closed streams too.
uint8_t* memStreamData(Stream* stream);
// The number of bytes a memory stream holds; -1 for another stream or null.
int32_t memStreamLength(Stream* stream);

// For the stream core's line input: stores up to `room` bytes of a memory
// stream with no pushed-back bytes, up to and including a line feed, exactly
// as reading them one at a time would: a 0 byte stops the line and is pushed
// back, and running out of bytes marks the end. Copies whole runs at once.
// The number stored.
int32_t memStreamTakeLine(Stream* stream, char* buffer, int32_t room);

}  // namespace plinth
