// Base32 text for arbitrary bytes, in the RFC 4648 alphabet and bit order, with
// '=' padding and a lower-case alphabet as options. Encoding yields a new C
// string or appends to a StringBuffer; decoding reads text from a stream (or a
// C string) into a RingBuffer and leaves that buffer as it was when it fails.
#pragma once

#include <cstdint>

#include "plinth/text/string_buffer.h"

namespace plinth {

struct RingBuffer;
struct Stream;

// Encoder flags; other bits are ignored.
inline constexpr int32_t BASE32_PAD = 1;        // complete the last group of 8 with '='
inline constexpr int32_t BASE32_LOWERCASE = 2;  // "abc...xyz234567" instead of upper case

// The encoding in a new memAlloc block of 8 * ceil(length / 5) + 1 bytes, which
// the caller frees with memFree. Null for a negative length, null data with a
// length above 0, a size that would not fit a signed 32-bit block, or when the
// block cannot be allocated.
char* base32Encode(const void* data, int32_t length, int32_t flags);

// Appends the encoding to the buffer's content and returns text(buffer). Null,
// with the buffer unchanged, when the buffer cannot be grown (or would exceed a
// signed 32-bit capacity) or the arguments are invalid as for base32Encode.
const char* base32EncodeAppend(const void* data, int32_t length, StringBuffer* buffer, int32_t flags);

// Decodes the C string into the ring buffer, after what it holds. Upper and
// lower case are accepted, white space is skipped, padding is optional, and
// decoding ends at the first group cut short by '=' or by the end of the text.
// A null ring only checks the text for bad bytes. 1 on success (a null or empty
// text succeeds); 0 on malformed text or lack of memory, with the ring buffer
// holding exactly what it held before.
int32_t base32Decode(const char* text, RingBuffer* ring);

// The same over a stream. `lengthHint` (the expected number of text bytes, 0
// or less when unknown) sizes the ring buffer ahead; when that reservation
// fails, nothing is read. The stream is read no further than the end of the
// last group decoded (on malformed text, no further than the failing group).
int32_t base32DecodeStream(Stream* stream, int32_t lengthHint, RingBuffer* ring);

}  // namespace plinth
