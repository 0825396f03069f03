// The "zip" stream: a filter that compresses what is written to it with zlib's
// deflate before it reaches the inner stream, and expands what is read from it
// with inflate. The data is a zlib stream by default or raw deflate on
// request, either optionally wrapped as a gzip member (header and trailer).
// Each direction can be left off, and then bytes pass through unchanged.
//
// Reads deliver the expanded bytes, 0 once at the end of the compressed data
// and -1 after that or on an error; only the first compressed stream of the
// inner stream is read. For a gzip member the trailer after the compressed
// data is checked: a wrong CRC-32 or length, or a cut trailer, is a read
// error, while data that ends without a trailer is accepted. Writes return the
// number of bytes taken, or -1 once writing the compressed data has failed.
//
// To keep the inner stream: zipFinish, streamDetach, streamFree on the zip
// stream, then free the inner stream yourself. streamFree on an attached zip
// stream completes the compressed data and frees the inner stream with it.
#pragma once

#include <cstdint>

#include "plinth/streams/stream.h"

namespace plinth {

// Options of zipOpen.
inline constexpr int32_t ZIP_DECOMPRESS = 1;  // reads expand compressed data
inline constexpr int32_t ZIP_COMPRESS = 2;    // writes are compressed
inline constexpr int32_t ZIP_RAW = 4;         // raw deflate: no zlib header and checksum
inline constexpr int32_t ZIP_GZIP = 8;        // a gzip member: 10-byte header, 8-byte trailer

extern const StreamType zipStreamType;

// A new zip stream over `inner`; zlib state is set up only on the first read
// or write of each direction. Null when `inner` is null or memory runs out.
Stream* zipOpen(Stream* inner, int32_t options);

// Completes the compressed data: the rest of it (and the gzip trailer) reaches
// the inner stream, which is flushed. 1 also when writing those bytes failed
// (the stream then records a write error and later writes return -1); 0 when
// the stream is not a zip stream or was finished already. A stream to which
// nothing was written produces no bytes at all.
int32_t zipFinish(Stream* stream);

}  // namespace plinth
