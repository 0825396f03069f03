/*
 * The generic stream functions check that a stream is open, that it has the needed access bit and
 * that its type supplies the operation, then call through the type's table. Reads take bytes from
 * the pushback stack before calling the type's read. Line reading is built from single-byte reads,
 * except for memory streams with nothing pushed back, which take a whole run at once.
 * streamReadLineBuffer grows a StringBuffer by doubling until a line feed arrives, and
 * streamReadIntoRing moves data into a RingBuffer through a 1024-byte stack chunk. Closing clears
 * the pushback and the open bit; freeing closes first.
 */
#include "plinth/streams/stream.h"

#include <cstring>

#include "plinth/streams/file_stream.h"
#include "plinth/streams/memory_stream.h"

namespace plinth {

namespace {

// Size of the stack chunk in streamReadIntoRing, and the most it asks of one read.
constexpr int32_t RING_CHUNK = 1024;

bool isOpen(const Stream* stream) { return stream != nullptr && (stream->flags & STREAM_OPEN) != 0; }

bool canRead(const Stream* stream) {
    return isOpen(stream) && (stream->flags & STREAM_READABLE) != 0 && stream->type->read != nullptr;
}

bool canWrite(const Stream* stream) {
    return isOpen(stream) && (stream->flags & STREAM_WRITABLE) != 0 && stream->type->write != nullptr;
}

// Moves pushed-back bytes, top of the stack first, into the buffer; the number moved.
int32_t takePushback(Stream* stream, uint8_t* buffer, int32_t count) {
    // streamUnget pushes bytes last-first, so popping from the top returns them in the order
    // given: ungetting "ab" stores [b, a], and this yields a, then b.
    int32_t taken = 0;
    while (taken < count && stream->pushbackCount > 0)
        buffer[taken++] = stream->pushback[--stream->pushbackCount];
    return taken;
}

}  // namespace

int32_t streamInit(Stream* stream, const char* name, int32_t filter, const StreamType* type) {
    stream->type = type;
    // The flags are set outright, replacing any bits already in the record.
    stream->flags = STREAM_READABLE | STREAM_WRITABLE | STREAM_OPEN;
    if (filter != 0) stream->flags |= STREAM_FILTER;
    stream->pushbackCount = 0;
    init(&stream->name);
    if (name == nullptr) return 1;
    return assign(&stream->name, name);
}

Stream* streamOpen(const char* name, const char* mode, const StreamType* type) {
    if (type == nullptr) type = &fileStreamType;
    if (type->open == nullptr) return nullptr;
    Stream* stream = type->open(name, mode);
    if (stream == nullptr) return nullptr;
    // The record came from the type's open, so a failure here is undone through the type's own
    // close and free.
    if (!streamInit(stream, name, 0, type)) {
        type->close(stream);
        type->free(stream);
        return nullptr;
    }
    return stream;
}

int32_t streamReopen(Stream* stream, const char* name, const char* mode) {
    if (!isOpen(stream) || stream->type->reopen == nullptr) return 0;
    if (!stream->type->reopen(stream, name, mode)) return 0;
    // The reopen has already succeeded, so closing the stream keeps it from staying open under its
    // old name.
    if (!assign(&stream->name, name)) {
        streamClose(stream);
        return 0;
    }
    return 1;
}

uint32_t streamMode(const Stream* stream) { return stream->flags & STREAM_ACCESS; }

// --- Reading --------------------------------------------------------------

int32_t streamRead(Stream* stream, void* buffer, int32_t count) {
    if (!canRead(stream) || count < 0) return -1;
    if (stream->pushbackCount == 0 || count == 0) return stream->type->read(stream, buffer, count);
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t taken = takePushback(stream, bytes, count);
    // With 2 bytes pushed back and a count of 5, the pushback supplies 2 and the type is asked for
    // 3. An error from that read returns just the 2, so the pushed-back bytes are not lost.
    if (taken == count || streamEof(stream)) return taken;
    int32_t read = stream->type->read(stream, bytes + taken, count - taken);
    return read < 0 ? taken : taken + read;
}

int32_t streamUnget(Stream* stream, const void* bytes, int32_t count) {
    if (!canRead(stream) || count <= 0) return 0;
    const auto* given = static_cast<const uint8_t*>(bytes);
    int32_t pushed = 0;
    // Walks from the last byte back and stops when the stack is full. With 6 bytes and an empty
    // stack, bytes 5 down to 2 are kept and the first two are dropped.
    for (int32_t i = count - 1; i >= 0 && stream->pushbackCount < STREAM_PUSHBACK_SIZE; --i) {
        stream->pushback[stream->pushbackCount++] = given[i];
        ++pushed;
    }
    return pushed;
}

int32_t streamGetByte(Stream* stream) {
    uint8_t byte;
    if (streamRead(stream, &byte, 1) != 1) return -1;
    return byte;
}

int32_t streamUngetByte(Stream* stream, int32_t byte) {
    uint8_t value = static_cast<uint8_t>(byte);
    return streamUnget(stream, &value, 1) == 1 ? 1 : 0;
}

int32_t streamReadLine(Stream* stream, char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0 || !canRead(stream)) return 0;
    int32_t stored = 0;
    // Any pushed-back bytes must come out first, so the run-at-a-time path is taken only when none
    // are held.
    if (stream->type == &memoryStreamType && stream->pushbackCount == 0) {
        // The same bytes as the loop below, taken a run at a time.
        stored = memStreamTakeLine(stream, buffer, size - 1);
    } else {
        while (stored < size - 1) {
            int32_t byte = streamGetByte(stream);
            if (byte < 0) break;
            if (byte == 0) {
                // The 0 byte cannot be part of a C string: it stays for the caller to see.
                streamUngetByte(stream, 0);
                break;
            }
            buffer[stored++] = static_cast<char>(byte);
            if (byte == '\n') break;
        }
    }
    buffer[stored] = '\0';
    // A size of 1 leaves room only for the terminator, and that still counts as success.
    return stored > 0 || size == 1 ? 1 : 0;
}

const char* streamReadLineBuffer(Stream* stream, StringBuffer* line) {
    clear(line);
    // A capacity of 1 or less leaves no room for a byte plus its terminator.
    if (line->capacity <= 1 && !reserve(line, 63)) return nullptr;
    for (;;) {
        uint32_t room = static_cast<uint32_t>(line->capacity) - line->length;
        char* rest = line->data + line->length;
        if (!streamReadLine(stream, rest, static_cast<int32_t>(room)))
            return line->length > 0 ? line->data : nullptr;
        // streamReadLine reports only 1 or 0, so the bytes added are counted with strlen.
        line->length += static_cast<uint32_t>(std::strlen(rest));
        if (line->length == 0) return text(line);
        if (line->data[line->length - 1] == '\n') break;
        // The next reserve asks for twice the length, which must still fit in int32_t.
        if (line->length > INT32_MAX / 2 - 1) return nullptr;
        if (!reserve(line, static_cast<int32_t>(2 * line->length))) return nullptr;
    }
    uint32_t end = line->length - 1;
    // The end > 0 test keeps a line that is only "\n" from looking before the buffer.
    if (end > 0 && line->data[end - 1] == '\r') --end;
    truncate(line, end);
    return line->length > 0 ? line->data : text(line);
}

int32_t streamReadIntoRing(Stream* stream, RingBuffer* ring, int32_t count) {
    uint8_t chunk[RING_CHUNK];
    // held mirrors the ring's count as bytes are added; start lets the result be only the bytes
    // appended.
    int32_t held = ringCount(ring);
    int32_t start = held;
    int32_t want = count < 0 || count > RING_CHUNK ? RING_CHUNK : count;
    for (;;) {
        // The sum is taken in 64 bits and clamped, because held + want could pass INT32_MAX.
        int64_t needed = static_cast<int64_t>(held) + want;
        // allowPartial lets a limit below the request still grow the ring; a refusal means no room
        // at all.
        if (!ringReserve(ring, needed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(needed), 1))
            break;
        int32_t room = ring->size - held;
        // The read is capped at the free room, so ringPut can store every byte read.
        int32_t read = streamRead(stream, chunk, room < want ? room : want);
        if (read <= 0) break;
        held += ringPut(ring, chunk, read, 1);
        // A negative count means read everything and is never reduced.
        if (count >= 0) {
            count -= read;
            if (count == 0) break;
            want = count < RING_CHUNK ? count : RING_CHUNK;
        }
    }
    return held - start;
}

// --- Writing --------------------------------------------------------------

int32_t streamWrite(Stream* stream, const void* bytes, int32_t count) {
    if (!canWrite(stream)) return -1;
    return stream->type->write(stream, bytes, count);
}

int32_t streamWriteString(Stream* stream, const char* string) {
    if (!canWrite(stream) || string == nullptr) return 0;
    size_t length = std::strlen(string);
    if (length == 0) return 1;
    // The type's write takes an int32_t count.
    if (length > INT32_MAX) return 0;
    int32_t written = stream->type->write(stream, string, static_cast<int32_t>(length));
    if (written <= 0) return 0;
    return static_cast<size_t>(written) == length ? 1 : 2;
}

int32_t streamPutChar(Stream* stream, int32_t ch) {
    char string[2] = {static_cast<char>(ch), '\0'};
    return streamWriteString(stream, string);
}

int32_t streamFlush(Stream* stream) {
    if (!isOpen(stream) || stream->type->flush == nullptr) return 0;
    return stream->type->flush(stream);
}

// --- State ----------------------------------------------------------------

int32_t streamEof(Stream* stream) {
    if (!isOpen(stream)) return 1;
    return stream->type->eof(stream);
}

void streamDetach(Stream* stream) {
    if (stream == nullptr || (stream->flags & STREAM_FILTER) == 0) return;
    // Clearing STREAM_FILTER makes a second detach return early. Clearing STREAM_OPEN makes
    // streamClose skip the type's close, so the inner stream is left alone.
    stream->type->detach(stream);
    stream->pushbackCount = 0;
    stream->flags &= ~(STREAM_OPEN | STREAM_FILTER);
}

void streamClose(Stream* stream) {
    if (!isOpen(stream)) return;
    stream->type->close(stream);
    stream->pushbackCount = 0;
    stream->flags &= ~STREAM_OPEN;
}

void streamFree(Stream* stream) {
    if (stream == nullptr) return;
    // The type's free releases the record itself, so the name is released before it.
    void (*freeRecord)(Stream*) = stream->type->free;
    streamClose(stream);
    release(&stream->name);
    freeRecord(stream);
}

}  // namespace plinth
