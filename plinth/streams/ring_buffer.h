// Ring buffer: a circular byte store that grows up to an optional limit, with
// a byte-order code for its 16- and 32-bit puts. Bytes are put at the back
// and taken from the front; the storage is owned (memAlloc) or the caller's.
#pragma once

#include <cstdint>

namespace plinth {

// Byte-order codes: 1234 is least significant byte first, 4321 most
// significant first. Converting between two equal codes changes nothing;
// between different codes the bytes are reversed.
inline constexpr int32_t BYTE_ORDER_LITTLE = 1234;
inline constexpr int32_t BYTE_ORDER_BIG = 4321;

// The low 16 bits of the value, swapped when the codes differ.
constexpr uint16_t convertOrder16(int32_t value, int32_t orderA, int32_t orderB) {
    uint16_t low = static_cast<uint16_t>(value);
    if (orderA == orderB) return low;
    return static_cast<uint16_t>((low >> 8) | (low << 8));
}

// The value with its four bytes reversed when the codes differ.
constexpr uint32_t convertOrder32(uint32_t value, int32_t orderA, int32_t orderB) {
    if (orderA == orderB) return value;
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

// 32-bit values in a byte array of a fixed order, whatever the host's: the
// formats the library reads and writes (digests, gzip trailers) fix theirs.
constexpr uint32_t loadLittle32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

constexpr uint32_t loadBig32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

constexpr void storeLittle32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr void storeBig32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Bits of RingBuffer::flags.
inline constexpr uint16_t RING_OWNED = 1;      // data came from memAlloc and is freed by the buffer
inline constexpr uint16_t RING_READ_ONLY = 2;  // every put is refused
inline constexpr uint16_t RING_FULL = 4;       // readPos == writePos means size bytes, not none

// The content runs from readPos, wrapping at size to index 0, up to writePos.
// writePos may equal size; the next put then continues at 0 when there is room.
struct RingBuffer {
    uint8_t* data;      // the storage, or null
    int32_t size;       // bytes of storage
    int32_t maxSize;    // growth limit; negative for none. Set before the first growth.
    int32_t readPos;    // index of the next byte to take
    int32_t writePos;   // index at which the next byte is stored
    int16_t byteOrder;  // order of ringPutUint16 / ringPutUint32: 1234 or another code
    uint16_t flags;     // RING_OWNED | RING_READ_ONLY | RING_FULL
};

// --- Life cycle -----------------------------------------------------------

// A new record in the initial state without storage; null when memory runs out.
RingBuffer* ringCreate();
// A new record set up by ringInitFull; null when memory runs out.
RingBuffer* ringCreateFull(uint8_t* bytes, int32_t count);
// ringRelease, then frees the record. Only for records from ringCreate...;
// accepts null.
void ringDestroy(RingBuffer* ring);
// The initial state: no storage, maxSize -1, byteOrder 1234. The previous
// storage is forgotten, not freed.
void ringInit(RingBuffer* ring);
// The content becomes the whole array of count bytes. A non-null array is
// taken over: it must be a memAlloc block, and the buffer frees it.
void ringInitFull(RingBuffer* ring, uint8_t* bytes, int32_t count);
// Empty content in the given storage, owned only when storage is not null and
// takeOwnership is nonzero.
void ringInitEmpty(RingBuffer* ring, uint8_t* storage, int32_t size, int32_t takeOwnership);
// Frees owned storage and leaves the buffer without storage; a buffer over
// caller storage is left exactly as it is.
void ringRelease(RingBuffer* ring);

// --- Content --------------------------------------------------------------

int32_t ringCount(const RingBuffer* ring);
// Empties the buffer; the storage stays.
void ringClear(RingBuffer* ring);
// Room for `needed` bytes in total, doubling the storage. With allowPartial, a
// limit below `needed` grows the storage to the limit and still succeeds.
// 1, or 0 with the buffer unchanged.
int32_t ringReserve(RingBuffer* ring, int32_t needed, int32_t allowPartial);
// Appends at the back; the number stored: count, fewer when allowPartial is
// set and the limit leaves less room, or 0 (read-only, no memory, no room).
int32_t ringPut(RingBuffer* ring, const void* source, int32_t count, int32_t allowPartial);
// Takes up to count bytes from the front; a null destination discards them.
int32_t ringGet(RingBuffer* ring, void* destination, int32_t count);
// Drops the count most recently put bytes; returns how many were dropped.
int32_t ringUnput(RingBuffer* ring, int32_t count);
// Rearranges the content into one run and returns its first byte. Allocates
// nothing when the free gap allows a move in place, else exactly the count
// (owned storage) or only the bytes a move would overwrite (caller storage).
// Null without storage, or when memory runs out (buffer unchanged).
uint8_t* ringMakeContiguous(RingBuffer* ring);

// ringPut of one byte, all or nothing: 1 or 0.
int32_t ringPutByte(RingBuffer* ring, int32_t byte);
// The low 16 bits in the buffer's byte order, both bytes or none: 1 or 0.
int32_t ringPutUint16(RingBuffer* ring, int32_t value);
// The four bytes in the buffer's byte order, all or none: 1 or 0.
int32_t ringPutUint32(RingBuffer* ring, uint32_t value);

}  // namespace plinth
