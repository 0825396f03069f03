/*
 * Implements the StringBuffer operations, the free-standing string helpers and the hash table key
 * callbacks declared in the header. Content lives either in caller storage or in an owned memAlloc
 * block; owns tells the two apart, and reserve is where growth happens, copying out of caller
 * storage on first growth and reallocating after that. Appends that outgrow the capacity go
 * through appendGrowing, which records where a source sits inside the buffer before reserve can
 * move the content. replaceAll picks one of three strategies by comparing the pattern and
 * replacement lengths. Hashing, formatting and the callbacks share no state with buffers.
 */
#include "plinth/text/string_buffer.h"

#include <cstdio>
#include <cstring>

#include "plinth/core/memory.h"

namespace plinth {

namespace {

// What text() returns for a buffer without content. Callers must not write it.
const char SHARED_EMPTY[1] = "";

// The storage field keeps the caller's array after growth, so any non-null data that differs from
// it is a memAlloc block that may be reallocated or freed.
bool owns(const StringBuffer* buffer) {
    return buffer->data != nullptr && buffer->data != buffer->storage;
}

// Moves the bytes from `index` to the end, terminator included, by `shift`.
void shiftTail(StringBuffer* buffer, uint32_t index, uint32_t shift) {
    // The +1 carries the terminator along; memmove is needed because source and destination
    // overlap, and the caller must already have reserved room for the shifted tail.
    std::memmove(buffer->data + index + shift, buffer->data + index, buffer->length - index + 1);
}

// The new capacity for `needed` bytes: half again plus one, at least `needed`,
// computed wide so that it cannot wrap.
int32_t grownCapacity(int32_t capacity, int32_t needed) {
    // Example: capacity 10 and needed 12 give 16; capacity 0 and needed 5 give 1, raised to 5. The
    // 64-bit product cannot wrap, and the result is clamped to INT32_MAX.
    int64_t grown = static_cast<int64_t>(capacity) * 3 / 2 + 1;
    if (grown < needed) grown = needed;
    return grown > INT32_MAX ? INT32_MAX : static_cast<int32_t>(grown);
}

// The length of the source up to `count` bytes or its first 0 byte.
uint32_t boundedLength(const char* source, uint32_t count) {
    // memchr looks at no more than count bytes, so the source need not be terminated within them.
    const void* end = std::memchr(source, '\0', count);
    return end == nullptr ? count : static_cast<uint32_t>(static_cast<const char*>(end) - source);
}

// Reserves room for `extra` more content bytes; 0 when the total would not fit
// a signed 32-bit capacity.
int32_t reserveMore(StringBuffer* buffer, uint64_t extra) {
    uint64_t wanted = buffer->length + extra;
    // INT32_MAX itself is refused because reserve adds 1 for the terminator.
    if (wanted >= INT32_MAX) return 0;
    return reserve(buffer, static_cast<int32_t>(wanted));
}

// The offset of `source` within the buffer's content, so that it can be found
// again after growth moves the content; -1 when it lies elsewhere.
int64_t offsetWithin(const StringBuffer* buffer, const char* source) {
    auto address = reinterpret_cast<uintptr_t>(source);
    auto start = reinterpret_cast<uintptr_t>(buffer->data);
    // The end is inclusive, so a pointer to the terminator still counts as inside the content.
    if (buffer->data == nullptr || address < start || address > start + buffer->length) return -1;
    return static_cast<int64_t>(address - start);
}

}  // namespace

namespace detail {

// Appends `count` bytes of `source`, which may lie within the buffer itself.
int32_t appendGrowing(StringBuffer* buffer, const char* source, size_t count) {
    // The offset is taken before reserve because realloc may move the content; the source pointer
    // is rebuilt from it afterwards, and memmove tolerates overlap.
    int64_t offset = offsetWithin(buffer, source);
    if (!reserveMore(buffer, count)) return 0;
    if (offset >= 0) source = buffer->data + offset;
    std::memmove(buffer->data + buffer->length, source, count);
    buffer->length += static_cast<uint32_t>(count);
    buffer->data[buffer->length] = '\0';
    return 1;
}

// Called by release only when data is neither null storage nor the caller's array.
void freeOwned(StringBuffer* buffer) { memFree(buffer->data); }

}  // namespace detail

// --- Life cycle and access ------------------------------------------------

uint32_t length(const StringBuffer* buffer) { return buffer == nullptr ? 0 : buffer->length; }

const char* text(const StringBuffer* buffer) {
    // An initialised buffer may have null data; returning the read-only shared string keeps the
    // result a valid C string.
    if (buffer == nullptr || buffer->length == 0 || buffer->data == nullptr) return SHARED_EMPTY;
    return buffer->data;
}

char charAt(const StringBuffer* buffer, uint32_t index) {
    // index == length returns the terminator; anything past it returns 0 without reading.
    if (buffer == nullptr || buffer->data == nullptr || index > buffer->length) return '\0';
    return buffer->data[index];
}

int32_t equals(const StringBuffer* buffer, const char* string) {
    if (buffer == nullptr || string == nullptr) return 0;
    // An empty buffer may have null data, so only the string's first byte is checked instead of
    // calling strcmp.
    if (buffer->length == 0) return string[0] == '\0';
    if (buffer->data == string) return 1;
    return std::strcmp(buffer->data, string) == 0;
}

// --- Searching --------------------------------------------------------------

int32_t indexOfChar(const StringBuffer* buffer, int32_t ch) {
    // The empty check also covers null data. strchr stops at the first 0 byte, so a search for 0
    // returns length, and content after an embedded 0 byte is never searched.
    if (buffer == nullptr || buffer->length == 0) return -1;
    const char* found = std::strchr(buffer->data, static_cast<char>(ch));
    return found == nullptr ? -1 : static_cast<int32_t>(found - buffer->data);
}

int32_t indexOf(const StringBuffer* buffer, uint32_t start, const char* pattern) {
    // The buffer must not be null. strstr stops at the first 0 byte in the content.
    if (buffer->length == 0 || start >= buffer->length || pattern == nullptr) return -1;
    if (pattern[0] == '\0') return 0;
    const char* found = std::strstr(buffer->data + start, pattern);
    return found == nullptr ? -1 : static_cast<int32_t>(found - buffer->data);
}

int32_t lastIndexOf(const StringBuffer* buffer, const char* pattern) {
    if (buffer->length == 0 || pattern == nullptr || pattern[0] == '\0') return -1;
    size_t patternLength = std::strlen(pattern);
    if (patternLength > buffer->length) return -1;
    // Descending from length - patternLength down to 0; testing position-- > 0 avoids unsigned
    // wrap. Example: length 5 and pattern length 2 try 3, 2, 1, 0. memcmp compares across embedded
    // 0 bytes.
    for (size_t position = buffer->length - patternLength + 1; position-- > 0;) {
        if (std::memcmp(buffer->data + position, pattern, patternLength) == 0)
            return static_cast<int32_t>(position);
    }
    return -1;
}

// --- Modification -------------------------------------------------------------

void clear(StringBuffer* buffer) {
    if (buffer == nullptr) return;
    buffer->length = 0;
    // Capacity 0 means there is no data to write a terminator into.
    if (buffer->capacity != 0) buffer->data[0] = '\0';
}

void truncate(StringBuffer* buffer, uint32_t newLength) {
    // A newLength at or past length is ignored, so the text never grows here.
    if (buffer == nullptr || newLength >= buffer->length) return;
    buffer->length = newLength;
    buffer->data[newLength] = '\0';
}

int32_t reserve(StringBuffer* buffer, int32_t contentLength) {
    // Refusing INT32_MAX keeps needed = contentLength + 1 from overflowing.
    if (contentLength < 0 || contentLength == INT32_MAX) return 0;
    int32_t needed = contentLength + 1;
    if (needed <= buffer->capacity) return 1;
    int32_t capacity = grownCapacity(buffer->capacity, needed);
    char* data;
    // Caller storage can neither be reallocated nor freed, so the first growth copies into a fresh
    // block; an empty buffer may have null data, hence the explicit terminator instead of a copy.
    if (owns(buffer)) {
        data = static_cast<char*>(memRealloc(buffer->data, capacity));
        if (data == nullptr) return 0;
    } else {
        data = static_cast<char*>(memAlloc(capacity));
        if (data == nullptr) return 0;
        if (buffer->length > 0)
            std::memcpy(data, buffer->data, buffer->length + 1);
        else
            data[0] = '\0';
    }
    // Fields change only after the allocation succeeds, so a failure leaves the buffer as it was.
    buffer->data = data;
    buffer->capacity = capacity;
    return 1;
}

// The assignments reserve before they clear, so that a failed growth leaves
// the old text in place.
int32_t assign(StringBuffer* buffer, const char* string) {
    if (string == nullptr) return 0;
    size_t stringLength = std::strlen(string);
    // After this reservation the append that follows clear fits the capacity and takes the inline
    // path.
    if (stringLength >= INT32_MAX || !reserve(buffer, static_cast<int32_t>(stringLength))) return 0;
    clear(buffer);
    return append(buffer, string);
}

int32_t assignN(StringBuffer* buffer, const char* source, uint32_t count) {
    if (source == nullptr) return 0;
    // Bounding first makes the reservation match the bytes actually copied.
    uint32_t taken = boundedLength(source, count);
    if (taken >= INT32_MAX || !reserve(buffer, static_cast<int32_t>(taken))) return 0;
    clear(buffer);
    return appendN(buffer, source, taken);
}

int32_t appendN(StringBuffer* buffer, const char* source, uint32_t count) {
    // A zero count succeeds even with a null source.
    if (count == 0) return 1;
    if (source == nullptr) return 0;
    uint32_t taken = boundedLength(source, count);
    return detail::appendGrowing(buffer, source, taken);
}

int32_t appendBuffer(StringBuffer* buffer, const StringBuffer* other) {
    if (other == nullptr) return 0;
    // An empty other may have null data, so it returns before touching it; other may be the buffer
    // itself, which appendGrowing handles through the offset.
    if (other->length == 0) return 1;
    return detail::appendGrowing(buffer, other->data, other->length);
}

int32_t insertBytes(StringBuffer* buffer, uint32_t index, const char* source, uint32_t count) {
    // The buffer must not be null. No terminator is written: shiftTail has already moved it to the
    // new end.
    if (index > buffer->length) return 0;
    if (source == nullptr || count == 0) return 1;
    if (!reserveMore(buffer, count)) return 0;
    shiftTail(buffer, index, count);
    std::memcpy(buffer->data + index, source, count);
    buffer->length += count;
    return 1;
}

int32_t insert(StringBuffer* buffer, const char* string, uint32_t index) {
    // The string must not be null, since its length comes from strlen.
    return insertBytes(buffer, index, string, static_cast<uint32_t>(std::strlen(string)));
}

int32_t insertChar(StringBuffer* buffer, int32_t ch, uint32_t index) {
    char byte = static_cast<char>(ch);
    return insertBytes(buffer, index, &byte, 1);
}

void erase(StringBuffer* buffer, uint32_t from, uint32_t to) {
    if (buffer == nullptr) return;
    // Clamping to length and returning when from >= to also covers a from beyond the content.
    if (to > buffer->length) to = buffer->length;
    if (from >= to) return;
    std::memmove(buffer->data + from, buffer->data + to, buffer->length - to + 1);
    buffer->length -= to - from;
}

int32_t trim(StringBuffer* buffer) {
    // Trailing space goes first, so the leading erase moves fewer bytes. Example: "  ab \n" ends
    // at 4, becomes "  ab", then loses 2 leading bytes to give "ab" and returns 1.
    uint32_t end = buffer->length;
    while (end > 0 && isWhiteSpace(buffer->data[end - 1])) --end;
    bool removed = end < buffer->length;
    erase(buffer, end, buffer->length);
    uint32_t start = 0;
    while (start < buffer->length && isWhiteSpace(buffer->data[start])) ++start;
    if (start > 0) {
        erase(buffer, 0, start);
        removed = true;
    }
    return removed;
}

namespace {

// The text shrinks: scan backwards so that each search covers only the text
// before the last match, which the replacement can no longer overlap.
int32_t replaceShrinking(StringBuffer* buffer, const char* pattern, uint32_t patternLength,
                         const char* replacement, uint32_t replacementLength) {
    int32_t count = 0;
    uint32_t limit = buffer->length;
    for (;;) {
        // A view with capacity 0 and no storage: lastIndexOf reads only its length and data, so
        // the search ignores the already-replaced tail.
        StringBuffer prefix = {.length = limit, .capacity = 0, .data = buffer->data, .storage = nullptr};
        int32_t match = lastIndexOf(&prefix, pattern);
        if (match < 0) break;
        auto position = static_cast<uint32_t>(match);
        // Erase cannot fail, so no step here can stop the scan. Example: "aXXbXX" with "XX" to "Y"
        // matches at 4, giving "aXXbY", then at 1, giving "aYbY"; the result is 2.
        erase(buffer, position + replacementLength, position + patternLength);
        std::memcpy(buffer->data + position, replacement, replacementLength);
        ++count;
        // Nothing lies before position 0 to search.
        if (position == 0) break;
        limit = position;
    }
    return count;
}

// The text grows: scan forwards, inserting what the replacement has beyond the
// pattern's length after each match and overwriting the match with the rest.
int32_t replaceGrowing(StringBuffer* buffer, const char* pattern, uint32_t patternLength,
                       const char* replacement, uint32_t replacementLength) {
    int32_t count = 0;
    uint32_t start = 0;
    for (;;) {
        int32_t match = indexOf(buffer, start, pattern);
        if (match < 0) break;
        auto position = static_cast<uint32_t>(match);
        // Example: "ab" with "a" to "xyz" inserts "yz" at 1 for "ayzb", then writes "x" at 0 for
        // "xyzb". The replacement must not lie within the buffer, as insertBytes requires.
        if (!insertBytes(buffer, position + patternLength, replacement + patternLength,
                         replacementLength - patternLength))
            break;
        std::memcpy(buffer->data + position, replacement, patternLength);
        ++count;
        // Resuming after the replacement keeps matches inside it from being replaced again.
        start = position + replacementLength;
    }
    return count;
}

// Same length: overwrite each match in place.
int32_t replaceInPlace(StringBuffer* buffer, const char* pattern, uint32_t patternLength,
                       const char* replacement) {
    // The empty check also keeps strstr off null data.
    if (buffer->length == 0) return 0;
    int32_t count = 0;
    char* cursor = buffer->data;
    char* end = buffer->data + buffer->length;
    // Stops once too few bytes remain for a match; strstr cannot see past an embedded 0 byte.
    while (cursor + patternLength <= end) {
        char* found = std::strstr(cursor, pattern);
        if (found == nullptr) break;
        std::memcpy(found, replacement, patternLength);
        ++count;
        cursor = found + patternLength;
    }
    return count;
}

}  // namespace

int32_t replaceAll(StringBuffer* buffer, const char* pattern, const char* replacement) {
    // Neither argument may be null; an empty pattern yields 0 replacements.
    auto patternLength = static_cast<uint32_t>(std::strlen(pattern));
    auto replacementLength = static_cast<uint32_t>(std::strlen(replacement));
    if (patternLength == 0) return 0;
    if (patternLength > replacementLength)
        return replaceShrinking(buffer, pattern, patternLength, replacement, replacementLength);
    if (patternLength < replacementLength)
        return replaceGrowing(buffer, pattern, patternLength, replacement, replacementLength);
    return replaceInPlace(buffer, pattern, patternLength, replacement);
}

// --- String functions -----------------------------------------------------------

namespace {

// Sign-extends the byte whatever the signedness of char: 0xFF contributes 0xFFFFFFFF, that is -1
// modulo 2^32.
uint32_t signedByte(char ch) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(ch))); }

}  // namespace

// Four bytes per step: h * 31^4 + b0 * 31^3 + b1 * 31^2 + b2 * 31 + b3 is the
// same value modulo 2^32 as four single steps, but the chain of dependent
// multiplications is a quarter as long. No byte past the terminator is read.
int32_t hashString(const char* string) {
    // 961, 29791 and 923521 are 31 squared, cubed and to the fourth. Example: "ab" stops at p[2]
    // with 0 * 961 + 97 * 31 + 98 = 3105. Each p[k] is read only after p[k - 1] was found
    // non-zero.
    if (string == nullptr) return 0;
    uint32_t hash = 0;
    const char* p = string;
    for (;;) {
        if (p[0] == '\0') break;
        if (p[1] == '\0') return static_cast<int32_t>(hash * 31u + signedByte(p[0]));
        if (p[2] == '\0') return static_cast<int32_t>(hash * 961u + signedByte(p[0]) * 31u + signedByte(p[1]));
        if (p[3] == '\0') {
            return static_cast<int32_t>(hash * 29791u + signedByte(p[0]) * 961u + signedByte(p[1]) * 31u +
                                        signedByte(p[2]));
        }
        hash = hash * 923521u +
               (signedByte(p[0]) * 29791u + signedByte(p[1]) * 961u + signedByte(p[2]) * 31u + signedByte(p[3]));
        p += 4;
    }
    return static_cast<int32_t>(hash);
}

char* duplicateString(const char* string) {
    if (string == nullptr) return nullptr;
    size_t size = std::strlen(string) + 1;
    // The size counts the terminator and must fit the signed size that memAlloc takes.
    if (size > INT32_MAX) return nullptr;
    auto* copy = static_cast<char*>(memAlloc(static_cast<int32_t>(size)));
    if (copy != nullptr) std::memcpy(copy, string, size);
    return copy;
}

char* formatStringV(char* buffer, int32_t size, const char* format, va_list arguments) {
    char* block = buffer;
    if (block == nullptr) {
        // Only a block allocated here gets the 100-byte minimum; a caller's buffer is used with
        // the size given.
        if (size < 100) size = 100;
        block = static_cast<char*>(memAlloc(size));
        if (block == nullptr) return nullptr;
    }
    for (;;) {
        va_list attempt;
        // vsnprintf consumes the list it is given, so each attempt works on a fresh copy.
        va_copy(attempt, arguments);
        int written = std::vsnprintf(block, static_cast<size_t>(size), format, attempt);
        va_end(attempt);
        if (written >= 0 && written < size) return block;
        // A non-negative result is the exact length needed (size 100 and written 150 give 151); a
        // negative one gives no length, so the size doubles.
        int64_t next = written >= 0 ? static_cast<int64_t>(written) + 1 : static_cast<int64_t>(size) * 2;
        if (next > INT32_MAX) return block;
        auto* larger = static_cast<char*>(memAlloc(static_cast<int32_t>(next)));
        // Out of memory: the current block holds the text cut to its size.
        if (larger == nullptr) return block;
        // Only blocks allocated here are freed, never the caller's buffer.
        if (block != buffer) memFree(block);
        block = larger;
        size = static_cast<int32_t>(next);
    }
}

char* formatString(char* buffer, int32_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char* result = formatStringV(buffer, size, format, arguments);
    va_end(arguments);
    return result;
}

// --- Key callbacks ----------------------------------------------------------------

int32_t pointerHash(uintptr_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key)); }

int32_t pointerEquals(uintptr_t a, uintptr_t b) { return a == b; }

void releaseNothing(uintptr_t, uintptr_t) {}

int32_t stringHash(uintptr_t key) { return hashString(reinterpret_cast<const char*>(key)); }

int32_t stringEquals(uintptr_t a, uintptr_t b) {
    // Identical pointers return 1 without calling strcmp.
    return a == b || std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) == 0;
}

}  // namespace plinth
