/*
 * A byte ring over one block of storage. Puts copy in at writePos and gets take from readPos, and
 * both wrap at size. RING_FULL tells a full ring from an empty one when the positions meet.
 * ringReserve grows the storage into a new owned block, laid out from index 0; storage without
 * RING_OWNED is never freed by this code. ringMakeContiguous turns wrapped content into one run,
 * for callers that need all the bytes behind one pointer.
 */
#include "plinth/streams/ring_buffer.h"

#include <cstring>

#include "plinth/core/memory.h"

namespace plinth {

namespace {

bool isFull(const RingBuffer* ring) { return (ring->flags & RING_FULL) != 0; }

// The content wraps when it is a tail at the end of the storage followed by a
// head at its start.
bool wraps(const RingBuffer* ring) {
    // Equal positions mean empty unless RING_FULL is set. A full ring with both positions at k
    // holds the tail [k, size) and the head [0, k).
    return ring->writePos < ring->readPos || (ring->writePos == ring->readPos && isFull(ring));
}

void copyBytes(uint8_t* to, const uint8_t* from, int32_t count) {
    // memmove, because the rearrangements below copy between overlapping ranges of one block. A
    // count of 0 or less copies nothing, so a null pointer may come with it.
    if (count > 0) std::memmove(to, from, static_cast<size_t>(count));
}

// Copies the whole content, in order, to `destination` without taking it.
void copyContent(const RingBuffer* ring, uint8_t* destination) {
    if (wraps(ring)) {
        int32_t tail = ring->size - ring->readPos;
        copyBytes(destination, ring->data + ring->readPos, tail);
        copyBytes(destination + tail, ring->data, ring->writePos);
    } else {
        copyBytes(destination, ring->data + ring->readPos, ring->writePos - ring->readPos);
    }
}

int32_t minimum(int32_t a, int32_t b) { return a < b ? a : b; }

// Tail and head already side by side from index `start`: the content is one run.
void setOneRun(RingBuffer* ring, int32_t start, int32_t count) {
    ring->readPos = start;
    ring->writePos = start + count;
    ring->flags = static_cast<uint16_t>(ring->flags & ~RING_FULL);
}

// Owned storage: a block of exactly the content's size replaces the old one.
uint8_t* contiguousInNewBlock(RingBuffer* ring, int32_t count) {
    auto* block = static_cast<uint8_t*>(memAlloc(count));
    if (block == nullptr) return nullptr;
    copyContent(ring, block);
    memFree(ring->data);
    ring->data = block;
    ring->size = count;
    setOneRun(ring, 0, count);
    return block;
}

// Caller storage, tail longer than head: the tail moves down to the free gap,
// and only the part of the head that the tail lands on is saved aside.
uint8_t* contiguousTailFirst(RingBuffer* ring, int32_t tail, int32_t head) {
    // gap is the free space between the end of the head and readPos. The tail moving down to gap
    // covers the head bytes [gap, head), so those are saved. Example: size 10, head 3, tail 6, gap
    // 1: [1,3) is saved, the tail goes to [1,7), [0,1) goes to [7,8) and the saved bytes to
    // [8,10).
    int32_t gap = ring->size - tail - head;
    int32_t saved = head - gap;
    auto* temporary = static_cast<uint8_t*>(memAlloc(saved));
    if (temporary == nullptr) return nullptr;
    uint8_t* data = ring->data;
    copyBytes(temporary, data + gap, saved);
    copyBytes(data + gap, data + ring->readPos, tail);
    copyBytes(data + gap + tail, data, gap);
    copyBytes(data + gap + tail + gap, temporary, saved);
    memFree(temporary);
    setOneRun(ring, gap, tail + head);
    return data + gap;
}

// Caller storage, head at least as long as the tail: the head moves up behind
// where the tail will stand; only the tail bytes it lands on are saved aside.
uint8_t* contiguousHeadFirst(RingBuffer* ring, int32_t tail, int32_t head) {
    int32_t count = tail + head;
    // The head moves to [tail, count) and covers the first count - readPos tail bytes, which are
    // saved. Example: size 10, tail [6,10), head [0,5): [6,9) is saved, the head goes to [4,9),
    // byte 9 goes to 3 and the saved bytes to [0,3).
    int32_t saved = count > ring->readPos ? count - ring->readPos : 0;
    uint8_t* temporary = nullptr;
    if (saved > 0) {
        temporary = static_cast<uint8_t*>(memAlloc(saved));
        if (temporary == nullptr) return nullptr;
    }
    uint8_t* data = ring->data;
    copyBytes(temporary, data + ring->readPos, saved);
    copyBytes(data + tail, data, head);
    copyBytes(data + saved, data + ring->readPos + saved, tail - saved);
    copyBytes(data, temporary, saved);
    if (temporary != nullptr) memFree(temporary);
    setOneRun(ring, 0, count);
    return data;
}

}  // namespace

// --- Life cycle -----------------------------------------------------------

RingBuffer* ringCreate() {
    auto* ring = static_cast<RingBuffer*>(memAlloc(sizeof(RingBuffer)));
    if (ring != nullptr) ringInit(ring);
    return ring;
}

RingBuffer* ringCreateFull(uint8_t* bytes, int32_t count) {
    auto* ring = static_cast<RingBuffer*>(memAlloc(sizeof(RingBuffer)));
    if (ring != nullptr) ringInitFull(ring, bytes, count);
    return ring;
}

void ringDestroy(RingBuffer* ring) {
    if (ring == nullptr) return;
    ringRelease(ring);
    memFree(ring);
}

void ringInit(RingBuffer* ring) {
    *ring = {.data = nullptr,
             .size = 0,
             .maxSize = -1,
             .readPos = 0,
             .writePos = 0,
             .byteOrder = BYTE_ORDER_LITTLE,
             .flags = 0};
}

void ringInitFull(RingBuffer* ring, uint8_t* bytes, int32_t count) {
    ringInit(ring);
    ring->data = bytes;
    ring->size = count;
    ring->writePos = count;
    if (bytes != nullptr) ring->flags = RING_OWNED;
}

void ringInitEmpty(RingBuffer* ring, uint8_t* storage, int32_t size, int32_t takeOwnership) {
    ringInit(ring);
    ring->data = storage;
    ring->size = size;
    if (storage != nullptr && takeOwnership != 0) ring->flags = RING_OWNED;
}

void ringRelease(RingBuffer* ring) {
    // Storage the ring does not own is left in place, positions included. Only an owned block is
    // freed, and the ring is then reset to no storage.
    if ((ring->flags & RING_OWNED) == 0) return;
    ring->flags = static_cast<uint16_t>(ring->flags & ~RING_OWNED);
    memFree(ring->data);
    ring->data = nullptr;
    ring->size = 0;
    ring->readPos = 0;
    ring->writePos = 0;
}

// --- Content --------------------------------------------------------------

int32_t ringCount(const RingBuffer* ring) {
    int32_t count = ring->writePos - ring->readPos;
    // A negative difference means the content wraps, so size is added back. With size 8, readPos 6
    // and writePos 2, -4 + 8 gives 6.
    if (count < 0) return count + ring->size;
    if (count == 0 && isFull(ring)) return ring->size;
    return count;
}

void ringClear(RingBuffer* ring) {
    ring->readPos = 0;
    ring->writePos = 0;
    ring->flags = static_cast<uint16_t>(ring->flags & ~RING_FULL);
}

int32_t ringReserve(RingBuffer* ring, int32_t needed, int32_t allowPartial) {
    if (needed <= ring->size) return 1;
    bool limited = ring->maxSize >= 0;
    int64_t newSize;
    if (limited && needed > ring->maxSize) {
        if (allowPartial == 0) return 0;
        // A partial request on a ring already at its limit succeeds without growing, and ringPut
        // then finds room for fewer bytes than asked, or none.
        if (ring->maxSize <= ring->size) return 1;
        newSize = ring->maxSize;
    } else {
        // Doubling is computed wide and stops at the largest signed 32-bit
        // size, so it can never wrap.
        newSize = static_cast<int64_t>(ring->size) * 2;
        if (newSize > INT32_MAX) newSize = INT32_MAX;
        // Example: size 8 needing 9 doubles to 16, or stops at 12 when maxSize is 12. An empty
        // ring needing 5 gets exactly 5.
        if (newSize < needed) newSize = needed;
        if (limited && newSize > ring->maxSize) newSize = ring->maxSize;
    }
    auto* storage = static_cast<uint8_t*>(memAlloc(static_cast<int32_t>(newSize)));
    if (storage == nullptr) return 0;
    int32_t count = ringCount(ring);
    copyContent(ring, storage);
    // The content sits in the new block as one run from 0, so the positions reset. The new block
    // is always owned, and old storage without RING_OWNED is left unfreed.
    if ((ring->flags & RING_OWNED) != 0) memFree(ring->data);
    ring->data = storage;
    ring->size = static_cast<int32_t>(newSize);
    ring->readPos = 0;
    ring->writePos = count;
    ring->flags = static_cast<uint16_t>((ring->flags & ~RING_FULL) | RING_OWNED);
    return 1;
}

int32_t ringPut(RingBuffer* ring, const void* source, int32_t count, int32_t allowPartial) {
    if (count <= 0 || (ring->flags & RING_READ_ONLY) != 0) return 0;
    int32_t held = ringCount(ring);
    int64_t needed = static_cast<int64_t>(held) + count;
    if (needed > INT32_MAX) {
        if (allowPartial == 0) return 0;
        needed = INT32_MAX;
    }
    if (!ringReserve(ring, static_cast<int32_t>(needed), allowPartial)) return 0;
    int32_t n = minimum(count, ring->size - held);
    // n is 0 or less only when a limited ring is already full. Nothing is then stored and 0 is
    // returned.
    if (n <= 0) return 0;

    const auto* bytes = static_cast<const uint8_t*>(source);
    // The first piece fills up to readPos when the free space lies between the positions, and
    // otherwise up to the end of storage. Only in that second case does the rest go to index 0, up
    // to readPos.
    int32_t firstRoom = ring->readPos > ring->writePos ? ring->readPos - ring->writePos
                                                       : ring->size - ring->writePos;
    int32_t first = minimum(firstRoom, n);
    copyBytes(ring->data + ring->writePos, bytes, first);
    int32_t second = 0;
    if (ring->readPos <= ring->writePos) {
        second = minimum(ring->readPos, n - first);
        copyBytes(ring->data, bytes + first, second);
    }
    int32_t copied = first + second;
    ring->writePos += copied;
    // writePos may stay equal to size, marking the end of storage. Example: size 8, readPos 3,
    // writePos 6, put 5: 2 bytes go at 6 and 3 at 0, and writePos becomes 11 - 8 = 3, equal to
    // readPos, so the ring is full.
    if (ring->writePos > ring->size) ring->writePos -= ring->size;
    if (ring->writePos == ring->readPos) ring->flags |= RING_FULL;
    return copied;
}

int32_t ringGet(RingBuffer* ring, void* destination, int32_t count) {
    if (count <= 0) return 0;
    int32_t held = ringCount(ring);
    if (held <= 0) return 0;
    int32_t firstPiece, secondPiece;
    // Content with writePos after readPos is one run. Otherwise, including a full ring with equal
    // positions, the tail up to the end of storage comes first, then the head from 0.
    if (ring->writePos > ring->readPos) {
        firstPiece = ring->writePos - ring->readPos;
        secondPiece = 0;
    } else {
        firstPiece = ring->size - ring->readPos;
        secondPiece = ring->writePos;
    }
    int32_t first = minimum(minimum(firstPiece, count), held);
    int32_t second = minimum(minimum(secondPiece, count - first), held - first);
    if (destination != nullptr) {
        auto* bytes = static_cast<uint8_t*>(destination);
        copyBytes(bytes, ring->data + ring->readPos, first);
        copyBytes(bytes + first, ring->data, second);
    }
    ring->readPos += first + second;
    if (ring->readPos == ring->writePos) {
        // readPos meets writePos only when the ring is now empty. Resetting both to 0 lets the
        // next put use the whole storage as one run.
        ring->readPos = 0;
        ring->writePos = 0;
    } else if (ring->readPos >= ring->size) {
        ring->readPos -= ring->size;
    }
    ring->flags = static_cast<uint16_t>(ring->flags & ~RING_FULL);
    return first + second;
}

int32_t ringUnput(RingBuffer* ring, int32_t count) {
    if (count <= 0) return 0;
    int32_t held = ringCount(ring);
    // Bytes are taken back from the write end. Asking for all of them or more empties the ring and
    // returns the number it held.
    if (count >= held) {
        ringClear(ring);
        return held;
    }
    int32_t fromHead = count;
    // Example: size 8, readPos 5, writePos 2 (5 bytes), unput 3. The 2 head bytes go, writePos
    // moves to 8 and then down 1 to 7, which leaves bytes 5 and 6.
    if (ring->readPos >= ring->writePos && count >= ring->writePos) {
        // The head at the start of the storage goes first, then the tail shrinks.
        fromHead = count - ring->writePos;
        ring->writePos = ring->size;
    }
    ring->writePos -= fromHead;
    ring->flags = static_cast<uint16_t>(ring->flags & ~RING_FULL);
    return count;
}

uint8_t* ringMakeContiguous(RingBuffer* ring) {
    if (ring->data == nullptr) return nullptr;
    if (!wraps(ring)) return ring->data + ring->readPos;
    int32_t tail = ring->size - ring->readPos;
    int32_t head = ring->writePos;
    // Here the tail fits at [head, head+tail) and the head right behind it, with neither move
    // landing on bytes still to be copied. Example: size 10, tail [7,10), head 2: the tail goes to
    // [2,5) and the head to [5,7).
    if (static_cast<int64_t>(tail) + 2 * static_cast<int64_t>(head) <= ring->size) {
        copyBytes(ring->data + head, ring->data + ring->readPos, tail);
        copyBytes(ring->data + head + tail, ring->data, head);
        setOneRun(ring, head, tail + head);
        return ring->data + head;
    }
    // An owned ring just takes a new block. Storage it does not own is rearranged in place, moving
    // the longer part first and saving the overlapped bytes aside; that fails with null when
    // memAlloc fails.
    if ((ring->flags & RING_OWNED) != 0) return contiguousInNewBlock(ring, tail + head);
    if (tail > head) return contiguousTailFirst(ring, tail, head);
    return contiguousHeadFirst(ring, tail, head);
}

int32_t ringPutByte(RingBuffer* ring, int32_t byte) {
    uint8_t value = static_cast<uint8_t>(byte);
    return ringPut(ring, &value, 1, 0) == 1 ? 1 : 0;
}

// The converted value is stored least significant byte first, so 1234 keeps
// that order and any other code stores the most significant byte first, on
// every host.
int32_t ringPutUint16(RingBuffer* ring, int32_t value) {
    uint16_t converted = convertOrder16(value, BYTE_ORDER_LITTLE, ring->byteOrder);
    uint8_t bytes[2] = {static_cast<uint8_t>(converted), static_cast<uint8_t>(converted >> 8)};
    return ringPut(ring, bytes, 2, 0) == 2 ? 1 : 0;
}

int32_t ringPutUint32(RingBuffer* ring, uint32_t value) {
    // As with 16 bits, the value is converted from little-endian order to the ring's byteOrder and
    // stored low byte first. Without a partial put, all four bytes are stored or none.
    uint32_t converted = convertOrder32(value, BYTE_ORDER_LITTLE, ring->byteOrder);
    uint8_t bytes[4] = {static_cast<uint8_t>(converted), static_cast<uint8_t>(converted >> 8),
                        static_cast<uint8_t>(converted >> 16), static_cast<uint8_t>(converted >> 24)};
    return ringPut(ring, bytes, 4, 0) == 4 ? 1 : 0;
}

}  // namespace plinth
