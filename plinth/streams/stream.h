// Stream: the library's byte stream. Every stream type's record starts with a
// Stream whose first field points at the type's constant table of operations;
// callers go through the generic functions below, which check the stream's
// state and hand the work to the table. Reads give up to four bytes back.
#pragma once

#include <cstdint>

#include "plinth/streams/ring_buffer.h"
#include "plinth/text/string_buffer.h"

namespace plinth {

struct Stream;

// The operations of one stream type, in this order; a type leaves null what it
// cannot do. Each takes the stream as its first argument.
struct StreamType {
    // A new record with the type's own fields set and the Stream part zeroed,
    // or null. Used only by streamOpen.
    Stream* (*open)(const char* name, const char* mode);
    // Reattaches to another name and mode; nonzero on success.
    int32_t (*reopen)(Stream* stream, const char* name, const char* mode);
    // Bytes read, 0 at the end of the data, -1 on error.
    int32_t (*read)(Stream* stream, void* buffer, int32_t count);
    // Bytes written, or -1 on error.
    int32_t (*write)(Stream* stream, const void* bytes, int32_t count);
    // Passes buffered output on; nonzero on success.
    int32_t (*flush)(Stream* stream);
    // Nonzero at the end.
    int32_t (*eof)(Stream* stream);
    // The inner stream of a filter.
    Stream* (*inner)(Stream* stream);
    // For a filter: releases its own state and forgets the inner stream
    // without closing it.
    void (*detach)(Stream* stream);
    // Closes the underlying resource; the record stays.
    void (*close)(Stream* stream);
    // Releases the type's record and what the type owns.
    void (*free)(Stream* stream);
};

// Bits of Stream::flags.
inline constexpr uint32_t STREAM_READABLE = 1;
inline constexpr uint32_t STREAM_WRITABLE = 2;
inline constexpr uint32_t STREAM_ACCESS = 0xFFFF;  // the access bits
inline constexpr uint32_t STREAM_OPEN = 0x10000;
inline constexpr uint32_t STREAM_FILTER = 0x20000;  // works on an inner stream

inline constexpr int32_t STREAM_PUSHBACK_SIZE = 4;

struct Stream {
    const StreamType* type;
    StringBuffer name;  // the file name, or the type's name ("memin", ...)
    // Bytes given back by streamUnget; pushback[pushbackCount - 1] is read first.
    uint8_t pushback[STREAM_PUSHBACK_SIZE];
    int32_t pushbackCount;
    uint32_t flags;
};

// Sets up the Stream part of a zeroed record: readable, writable, open, and a
// filter when `filter` is nonzero. 1, or 0 when the name cannot be stored.
int32_t streamInit(Stream* stream, const char* name, int32_t filter, const StreamType* type);
// Opens a stream of the type (the file stream, fileStreamType, when null) by name and mode;
// null when the type cannot open or memory runs out.
Stream* streamOpen(const char* name, const char* mode, const StreamType* type);
// Reattaches an open stream and takes the new name. 0 when the type cannot
// reopen or fails to; a stream whose new name cannot be stored is closed.
int32_t streamReopen(Stream* stream, const char* name, const char* mode);
// The access bits; the stream must not be null.
uint32_t streamMode(const Stream* stream);

// --- Reading --------------------------------------------------------------

// Bytes read (pushed-back bytes first), 0 at the end, -1 for a stream that is
// not open and readable, or a negative count.
int32_t streamRead(Stream* stream, void* buffer, int32_t count);
// Gives bytes back so that the next reads return them in the order given; at
// most four are held, the last ones given. The number pushed; 0 for an
// unreadable stream or a count of 0 or less.
int32_t streamUnget(Stream* stream, const void* bytes, int32_t count);
// The next byte (0..255), or -1 at the end or on error.
int32_t streamGetByte(Stream* stream);
// 1 when the byte was pushed back, else 0.
int32_t streamUngetByte(Stream* stream, int32_t byte);
// One line, line feed included, of at most size - 1 bytes plus a 0 byte. A
// 0 byte in the input ends the line and stays in the stream. 1 when a byte
// was stored (or size is 1), 0 at the end or on error.
int32_t streamReadLine(Stream* stream, char* buffer, int32_t size);
// One whole line of any length without its line feed or CR LF: the buffer's
// text, the shared empty string for an empty line, null at the end of the
// input or when memory runs out (the buffer then holds the part read so far).
const char* streamReadLineBuffer(Stream* stream, StringBuffer* line);
// Appends up to `count` bytes (all, when negative) to the ring buffer in
// chunks of at most 1024; stops at the end, on error or at the ring's limit.
// The number appended.
int32_t streamReadIntoRing(Stream* stream, RingBuffer* ring, int32_t count);

// --- Writing --------------------------------------------------------------

// Bytes written, or -1 for a stream that is not open and writable, or an error.
int32_t streamWrite(Stream* stream, const void* bytes, int32_t count);
// Writes the string without its terminator in one write: 1 when all was
// written (an empty string writes nothing), 2 when only part, 0 when nothing
// (or for a null string).
int32_t streamWriteString(Stream* stream, const char* string);
// streamWriteString of the one character (low 8 bits); 0 writes nothing and gives 1.
int32_t streamPutChar(Stream* stream, int32_t ch);
// Nonzero on success; 0 for a stream that is not open or cannot flush.
int32_t streamFlush(Stream* stream);

// --- State ----------------------------------------------------------------

// 1 for a null or closed stream; otherwise the type's end test.
int32_t streamEof(Stream* stream);
// Filters only: releases the filter's state and forgets its inner stream,
// which stays open. The stream then counts as closed.
void streamDetach(Stream* stream);
// Closes an open stream once; pushed-back bytes are dropped. The record stays.
void streamClose(Stream* stream);
// Closes the stream, releases its name and frees the record; a filter still
// attached takes its inner stream with it. Accepts null.
void streamFree(Stream* stream);

}  // namespace plinth
